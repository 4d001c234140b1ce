/*
 * Tests the support page pieces: key handling in the six-character code entry, the flow after a
 * rejected code, the session clock text, and the copy label's reset timer. The fixture builds a
 * SupportSession on the simulated vendor's client and passes it to handleKey, so a Return key can
 * start a join. Rejection and reset timing are driven through the fixture's pump and loop clock.
 */
#include "VendorFixture.h"

#include "support/SupportCodeEntry.h"
#include "support/SupportSession.h"
#include "support/SupportView.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>

namespace irvo {

namespace {
    class SupportPageTest : public test::VendorFixture {
    protected:
        // Declared before session, whose initializer calls vendor.client(); members are built in
        // declaration order.
        VendorService vendor {mac->platform()};
        SupportSession session {mac->platform(), vendor.client(), {.version = "1.6"}};
        std::shared_ptr<SupportCodeEntry> entry = std::make_shared<SupportCodeEntry>();
    };
    using Key = SupportCodeEntry::Key;
    using Press = SupportCodeEntry::KeyPress;
}

TEST_F(SupportPageTest, KeysTypeFilterAndPassOn)
{
    // One row per starting code, key press, whether handleKey claims the press, and the code that
    // follows.
    struct Case {
        const char* name;
        std::string before;
        Press press;
        bool handled;
        std::string after;
    };
    // Letters are upper-cased, and characters that do not become A–Z are dropped. Both ı and i
    // become I, and ß becomes SS. Input stops at six characters. In the ⌘V row the last field is
    // the pasted text, which is filtered down to ABCDEF. Other ⌘ presses, Escape and Tab are
    // passed on untouched.
    for (const Case& c : {
             Case {"letters upper-cased", "", {Key::other, "abc"}, true, "ABC"},
             Case {"Turkish dotless and dotted i", "", {Key::other, "ıi"}, true, "II"},
             Case {"ç is dropped", "AB", {Key::other, "ç"}, true, "AB"},
             Case {"a hyphen is dropped", "AB", {Key::other, "-"}, true, "AB"},
             Case {"ß upper-cases to SS", "", {Key::other, "ß"}, true, "SS"},
             Case {"paste keeps six", "", {Key::other, "v", true, "abc-def-ghi"}, true, "ABCDEF"},
             Case {"a seventh is dropped", "ABCDEF", {Key::other, "g"}, true, "ABCDEF"},
             Case {"Delete", "ABC", {Key::deleteBackward, ""}, true, "AB"},
             Case {"DEL character", "ABC", {Key::other, "\x7f"}, true, "AB"},
             Case {"Delete when empty", "", {Key::deleteBackward, ""}, true, ""},
             Case {"Return with five", "ABCDE", {Key::returnKey, "\r"}, true, "ABCDE"},
             Case {"⌘C passes on", "AB", {Key::other, "c", true, "XY"}, false, "AB"},
             Case {"⌘W passes on", "AB", {Key::other, "w", true}, false, "AB"},
             Case {"⌘Q passes on", "AB", {Key::other, "q", true}, false, "AB"},
             Case {"Escape passes on", "AB", {Key::escape, "\x1b"}, false, "AB"},
             Case {"Tab passes on", "AB", {Key::tab, "\t"}, false, "AB"},
         }) {
        SCOPED_TRACE(c.name);
        entry->code = c.before;
        EXPECT_EQ(entry->handleKey(c.press, session), c.handled);
        EXPECT_EQ(entry->code.peek(), c.after);
        // No row starts a join, Return with five characters included.
        EXPECT_FALSE(entry->working.peek());
    }
    // Confirms that no join request left during the rows above.
    EXPECT_TRUE(service->requests(SupportSession::path).empty()) << "five characters never join";
}

TEST_F(SupportPageTest, ARejectedCodeEmptiesTheBoxesAndShakesOnce)
{
    // Every join in this test gets a 403.
    service->script(SupportSession::path, {403, "{}"});
    int rejected = 0;
    entry->onRejected = [&] { ++rejected; };
    // Typed in lowercase; the request body checked at the end carries ABC123.
    entry->type("abc123");
    EXPECT_TRUE(entry->handleKey({Key::returnKey, "\r"}, session));
    EXPECT_TRUE(entry->working.peek());
    entry->type("x"); // ignored while joining
    ASSERT_TRUE(pump([&] { return !entry->working.peek(); }));
    // After the rejection the code is empty, so the "x" typed during the join was not kept.
    EXPECT_EQ(entry->code.peek(), "");
    EXPECT_EQ(entry->error.peek(), "Kod geçersiz ya da süresi dolmuş. Irvo Destek'ten yeni bir kod iste.");
    EXPECT_EQ(entry->shakes.peek(), 1);
    EXPECT_EQ(rejected, 1);
    // Deleting on an empty code still claims the key.
    EXPECT_TRUE(entry->handleKey({Key::deleteBackward, ""}, session));
    EXPECT_TRUE(entry->error.peek()) << "deleting keeps the error";
    entry->type("a");
    EXPECT_FALSE(entry->error.peek()) << "typing clears it";
    auto sent = service->requests(SupportSession::path);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("\"code\":\"ABC123\""), std::string::npos) << sent[0].body;
}

TEST(SupportView, Clock)
{
    // The value is rounded to whole seconds before it is split, so 59.4 gives 00:59 and 59.5 gives
    // 01:00. Minutes are not wrapped into hours, so 6005 gives 100:05. Even 1e300 yields a bounded
    // text.
    for (auto [seconds, text] : std::initializer_list<std::pair<double, const char*>> {
             {0, "00:00"},
             {59.4, "00:59"},
             {59.5, "01:00"},
             {6005, "100:05"},
             {1800, "30:00"},
             {1e300, "150000000000000:00"}}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(SupportView::clock(seconds), text);
    }
}

TEST_F(SupportPageTest, EachCopyClickResetsItsOwnLabelTwoSecondsLater)
{
    auto label = std::make_shared<CopyLabel>();
    // The copy writes the text to the simulated pasteboard and sets copied.
    label->copy(mac->platform(), "UVL-PNK-4RZ");
    EXPECT_EQ(mac->platform().pasteboard.string(), "UVL-PNK-4RZ");
    EXPECT_TRUE(label->copied.peek());
    loop().advance(base::seconds(1.5));
    // A second click at 1.5 s leaves the first click's timer in place.
    label->copy(mac->platform(), "UVL-PNK-4RZ");
    loop().advance(base::seconds(0.499));
    EXPECT_TRUE(label->copied.peek());
    loop().advance(base::seconds(0.001));
    // At 2.0 s the first click's reset fires and clears the flag, although the second click came
    // only 0.5 s earlier.
    EXPECT_FALSE(label->copied.peek()) << "the first click's reset is never moved";
}

} // namespace irvo
