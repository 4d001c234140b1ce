/*
 * Drives the Support page and its code-entry sheet on a simulated Mac. VendorFixture supplies a
 * scripted fake service. The fixture builds a window that hosts the page, bound to a
 * SupportSession whose client talks to that service. Key presses go through the platform event
 * system to the key window. After every action, settle() runs the run loop until idle and then
 * updates the page and, while one is attached, the sheet, so queries see the current view tree.
 * The tests cover typing, deleting, pasting and cancelling in the code boxes, a rejected and an
 * accepted code, the active page's countdown and activity list, and turning verbose logging off;
 * some also write screenshots in light and dark.
 */
#include "VendorFixture.h"

#include "app/SupportLog.h"
#include "appkit/Window.h"
#include "base/Defaults.h"
#include "platform/EventSystem.h"
#include "sim/SupportCommands.h"
#include "support/SupportCodeSheet.h"
#include "support/SupportSession.h"
#include "support/SupportView.h"
#include "support/VendorService.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace irvo::test {
namespace {

    using ui::Query;

    // The Support page in a window of its own, as the settings window shows it,
    // with the code sheet over that window while it is open.
    class SupportSheetTest : public VendorFixture {
    protected:
        ~SupportSheetTest() override { window.reset(); }

        void openPage()
        {
            window = std::make_unique<ui::Window>(
                mac->platform(), ui::WindowOptions {.title = "Irvo", .contentSize = {640, 760}});
            SupportView page;
            page.supportID = "UVL-PNK-4RZ";
            // The page reads the session from the environment, not from a field of its own.
            window->setContent(ui::View(page).environmentObject(session));
            window->makeKeyAndOrderFront();
            settle();
        }
        void settle()
        {
            // Run loop first, then the hosts, so timer and network results reach the views before
            // a test queries them.
            mac->runUntilIdle();
            window->host()->update();
            // The sheet is a window of its own with its own host, so it needs its own update.
            if (sheet())
                sheet()->update();
        }
        ui::Host& page() { return *window->host(); }
        ui::Host* sheet()
        {
            ui::Window* attached = window->attachedSheet();
            return attached ? attached->host() : nullptr;
        }
        void openSheet()
        {
            page().find(Query::text("Destek Modunu Aç…")).tap();
            settle();
            ASSERT_TRUE(sheet());
        }
        // A key press through the event system to the key window.
        void key(uint16_t keyCode, std::string characters = {}, uint64_t flags = 0)
        {
            // Key down, then key up, each carrying the same characters with and without modifiers,
            // like a real keystroke.
            auto down = platform::Event::keyboard(keyCode, true);
            down.characters = characters;
            down.charactersIgnoringModifiers = characters;
            down.flags = flags;
            auto up = down;
            up.type = platform::EventType::keyUp;
            mac->events().inject(down);
            mac->events().inject(up);
            settle();
        }
        void typeText(const std::string& text)
        {
            // Every character goes with key code 0, so the boxes act on the characters, not on the
            // code.
            for (char c : text)
                key(0, std::string(1, c));
        }
        ui::NodeRef boxesNode() { return sheet()->find(Query::type<CodeBoxes>()); }
        const CodeBoxes& boxes() { return *boxesNode().component<CodeBoxes>(); }
        bool boxesFocused()
        {
            // True when the focused node or any ancestor carries the supportCodeBoxes id, since
            // focus may rest on an inner box.
            auto focused = sheet()->focused();
            for (auto n = focused; n; n = n.parent())
                if (n.id() == ui::Tag(std::string("supportCodeBoxes")))
                    return true;
            return false;
        }
        static std::filesystem::path outputDir()
        {
            // Screenshots go to a folder under gtest's temporary directory, created on demand.
            auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-support";
            std::filesystem::create_directories(dir);
            return dir;
        }

        VendorService vendor {mac->platform()};
        // The session uses the fake service's client, so its join requests reach the scripted
        // service.
        SupportSession session {mac->platform(), vendor.client(), {.version = "1.6"}};
        std::unique_ptr<ui::Window> window;
    };

    TEST_F(SupportSheetTest, KeysOnTheBoxesTypeDeleteAndPaste)
    {
        openPage();
        openSheet();
        EXPECT_TRUE(window->attachedSheet()->isKeyWindow());
        EXPECT_TRUE(boxesFocused()) << "the sheet focuses the boxes when shown";
        EXPECT_TRUE(boxes().isActive(0));
        EXPECT_TRUE(boxesNode().find(Query::id(0)).find(Query::type<Caret>())) << "the caret waits in the first box";

        // Lower-case input fills the boxes in upper case, and the active box moves past the last
        // one typed.
        typeText("abc");
        EXPECT_EQ(boxes().code, "ABC");
        EXPECT_TRUE(boxes().isActive(3));
        // A letter outside the accepted set and a dash are both refused, leaving ABC.
        key(0, "ç");
        key(27, "-");
        EXPECT_EQ(boxes().code, "ABC");
        key(51); // Backspace
        key(117); // Forward Delete
        EXPECT_EQ(boxes().code, "A");
        // Paste drops the dashes and fills the five boxes left after A, so AABCDE, with the rest
        // of the text cut off at six.
        mac->pasteboard().copyText("abc-def-ghi");
        key(9, "v", platform::EventFlags::command);
        EXPECT_EQ(boxes().code, "AABCDE");
        key(8, "c", platform::EventFlags::command); // passes on; the boxes keep the code
        key(13, "w", platform::EventFlags::command); // a sheet closes only by its buttons
        ASSERT_TRUE(sheet());
        EXPECT_EQ(boxes().code, "AABCDE");
        // Once all six boxes are full, further typing is ignored.
        typeText("z");
        EXPECT_EQ(boxes().code, "AABCDE");
        EXPECT_TRUE(boxes().isActive(5)) << "with six characters the last box stays active";
        auto last = boxesNode().find(Query::id(5));
        EXPECT_DOUBLE_EQ(last.scale(), 1.04);
        EXPECT_TRUE(last.find(Query::text("E"))) << "it shows its character";
        EXPECT_FALSE(boxesNode().find(Query::type<Caret>())) << "and no caret";
        EXPECT_FALSE(sheet()->find(Query::text("Onayla")).isDisabled());

        key(53); // Escape: "Vazgeç"
        EXPECT_FALSE(sheet());
        // Escape closes the sheet without any request to the service.
        EXPECT_TRUE(service->requests(SupportSession::path).empty());
        openSheet();
        EXPECT_EQ(boxes().code, "") << "each opening starts afresh";
        EXPECT_TRUE(sheet()->find(Query::text("Onayla")).isDisabled());
    }

    TEST_F(SupportSheetTest, ARejectedCodeShakesTheEmptiedBoxesAndTakesTheFocusBack)
    {
        // The service answers the join with 403 after 200 ms, so the joining state can be seen
        // before the reply comes.
        service->script(SupportSession::path, {403, "{}", "application/json", std::chrono::milliseconds(200)});
        openPage();
        openSheet();
        typeText("abc12");
        key(36, "\r");
        EXPECT_TRUE(service->requests(SupportSession::path).empty()) << "five characters never join";
        typeText("3");
        key(36, "\r");
        auto codeBoxes = sheet()->find(Query::id(std::string("supportCodeBoxes")));
        // While joining, the boxes are dimmed to half, a progress indicator shows and confirm is
        // disabled.
        EXPECT_DOUBLE_EQ(codeBoxes.opacity(), 0.5);
        EXPECT_TRUE(sheet()->find(Query::role(ui::Role::progress)));
        EXPECT_TRUE(sheet()->find(Query::text("Onayla")).isDisabled());
        EXPECT_FALSE(boxesFocused()) << "the boxes take no focus during the join";

        // Keeps settling until the error text appears.
        ASSERT_TRUE(pump([&] {
            settle();
            return sheet() && sheet()->find(Query::textContaining("Kod geçersiz"));
        }));
        // The rejection empties the boxes and marks them invalid.
        EXPECT_EQ(boxes().code, "");
        EXPECT_TRUE(boxes().invalid);
        EXPECT_TRUE(boxesFocused()) << "the focus is back on the boxes";
        EXPECT_DOUBLE_EQ(sheet()->find(Query::id(std::string("supportCodeBoxes"))).opacity(), 1);
        auto error = sheet()->find(Query::text("Kod geçersiz ya da süresi dolmuş. Irvo Destek'ten yeni bir kod iste."));
        ASSERT_TRUE(error);
        EXPECT_EQ(error.foregroundColor(), ui::Color::red().resolved(ui::ColorScheme::light));

        // The swing: away from rest during 0.4 s, back at rest after it.
        double widest = 0;
        // The shake lasts 0.4 s: eight 0.05 s steps sample the offset, then one more 0.1 s step
        // must find it at rest.
        for (int i = 0; i < 8; ++i) {
            advance(0.05);
            settle();
            widest = std::max(widest, std::abs(boxesNode().offset().x));
        }
        EXPECT_GT(widest, 4);
        advance(0.1);
        settle();
        EXPECT_NEAR(boxesNode().offset().x, 0, 1e-9);

        // Red borders on all six boxes, in light and dark.
        for (bool dark : {false, true}) {
            mac->platform().appearance.setApplicationAppearance(
                dark ? platform::AppearanceName::darkAqua : platform::AppearanceName::aqua);
            settle();
            auto picture = sheet()->render(2);
            for (int i = 0; i < 6; ++i) {
                ui::Rect box = sheet()->find(Query::type<CodeBoxes>()).find(Query::id(i)).frame();
                // At scale 2, a point 0.75 in from each box's left edge and halfway down falls on
                // the border; red exceeding green by more than 0.3 shows the invalid colour.
                ui::Color edge = picture.colorAt({box.x + 0.75, box.y + box.height / 2});
                SCOPED_TRACE(i);
                EXPECT_GT(edge.r, edge.g + 0.3);
            }
            EXPECT_TRUE(picture.writePNG(
                outputDir() / (dark ? "code-sheet-rejected-dark.png" : "code-sheet-rejected-light.png")));
        }

        typeText("q");
        // Typing again clears both the error text and the invalid mark.
        EXPECT_FALSE(sheet()->find(Query::textContaining("Kod geçersiz"))) << "the next keystroke clears the error";
        EXPECT_FALSE(boxes().invalid);
    }

    TEST_F(SupportSheetTest, AnAcceptedCodeClosesTheSheetAndThePageCountsDown)
    {
        // The simulated command has the service accept K7Q2MX, which is then typed in lower case.
        auto accepted = sim::runSupportCommand({"support", "accept", "K7Q2MX"}, *mac);
        ASSERT_TRUE(accepted) << accepted.error().message;
        openPage();
        for (bool dark : {false, true}) {
            mac->platform().appearance.setApplicationAppearance(
                dark ? platform::AppearanceName::darkAqua : platform::AppearanceName::aqua);
            settle();
            EXPECT_TRUE(page().writePNG(outputDir() / (dark ? "support-off-dark.png" : "support-off-light.png"), 2));
        }
        EXPECT_TRUE(page().find(Query::text("Kapalı")));
        openSheet();
        typeText("k7q2mx");
        key(36, "\r");
        ASSERT_TRUE(pump([&] {
            settle();
            // Done once the session is active and the sheet has closed by itself.
            return session.isActive.peek() && !sheet();
        }));
        EXPECT_TRUE(page().find(Query::text("Destek modu açık")));
        // The countdown starts at 30:00 and shows 29:59 one second later.
        EXPECT_TRUE(page().find(Query::text("Kalan süre 30:00")));
        advance(1);
        settle();
        EXPECT_TRUE(page().find(Query::text("Kalan süre 29:59"))) << "the timeline redraws every second";

        std::vector<std::string> lines;
        for (int i = 0; i < 45; ++i)
            lines.push_back("İşlem " + std::to_string(i));
        // Of these 45 activity lines, the page shows only the first 30, İşlem 0 to İşlem 29.
        session.activity = lines;
        settle();
        EXPECT_TRUE(page().find(Query::text("İşlem 29")));
        EXPECT_FALSE(page().find(Query::text("İşlem 30"))) << "only the first 30 lines show";
        for (bool dark : {false, true}) {
            mac->platform().appearance.setApplicationAppearance(
                dark ? platform::AppearanceName::darkAqua : platform::AppearanceName::aqua);
            settle();
            EXPECT_TRUE(
                page().writePNG(outputDir() / (dark ? "support-active-dark.png" : "support-active-light.png"), 2));
        }
        // Ends the session before the fixture goes away.
        session.end();
    }

    TEST_F(SupportSheetTest, TurningTheVerboseLogOffRemovesTheSettingAndLogsOnce)
    {
        // Turns the verbose log on, which stores supportVerboseUntil in defaults, and copies its
        // end into the session so that the page shows the log section.
        SupportLog::setVerbose(true);
        session.verboseUntil = SupportLog::verboseUntil();
        ASSERT_TRUE(defaults().date("supportVerboseUntil"));
        openPage();
        ASSERT_TRUE(page().find(Query::text("Günlük")));
        page().find(Query::text("Şimdi Kapat")).tap();
        settle();
        EXPECT_FALSE(defaults().date("supportVerboseUntil"));
        EXPECT_FALSE(session.verboseUntil.peek());
        EXPECT_FALSE(page().find(Query::text("Günlük"))) << "the section goes";
        const std::string written = log();
        const std::string line = "Ayrıntılı günlük kapatıldı";
        // The line must appear exactly once: a search starting just past the first match must find
        // nothing.
        const auto first = written.find(line);
        ASSERT_NE(first, std::string::npos) << written;
        EXPECT_EQ(written.find(line, first + 1), std::string::npos) << "logged once";
    }

} // namespace
} // namespace irvo::test
