/*
 * Checks KeyboardLayout's lookups between characters and key codes under the simulated input
 * sources, and SyntheticEvent's posting. Each post sends a key down then up with exact flags and a
 * marker in the event-source user data field. It also carries the characters the key types under
 * the current layout and the pointer location, and mouse clicks use the given point or the
 * pointer. Nothing is posted until accessibility trust is granted.
 */
#include "app/SyntheticEvent.h"
#include "app/KeyboardLayout.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::platform;
using sim::SimInputSources;

namespace {

struct SyntheticEventTest : test::MacFixture { };

TEST_F(SyntheticEventTest, KeyCodesFollowTheCurrentLayout)
{
    struct Case {
        const char* layout;
        const char* character;
        uint16_t expected;
    };
    // The third keyCode argument (77) is the fallback. It is returned for "€", which the U.S.
    // layout lacks, and for every lookup on a layout without data. "V" finds the same key as "v",
    // and Turkish F swaps the U.S. v and c keys (8 and 9).
    for (auto c :
         {Case {SimInputSources::us, "v", 9}, Case {SimInputSources::us, "V", 9},
          Case {SimInputSources::turkishF, "v", 8}, Case {SimInputSources::turkishF, "c", 9},
          Case {SimInputSources::turkishQ, "ş", 41}, Case {SimInputSources::turkishQ, "i", 39},
          Case {SimInputSources::turkishQ, "ı", 34}, Case {SimInputSources::us, "€", 77},
          Case {SimInputSources::noLayoutData, "v", 77}}) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.character);
        ASSERT_TRUE(mac->inputSources().select(c.layout));
        EXPECT_EQ(KeyboardLayout::keyCode(mac->inputSources(), c.character, 77), c.expected);
    }
    mac->inputSources().select(SimInputSources::turkishQ);
    // The reverse lookup on Turkish Q gives "ç" for key 47.
    EXPECT_EQ(KeyboardLayout::character(mac->inputSources(), 47), "ç");
    mac->inputSources().select(SimInputSources::noLayoutData);
    // Without layout data the reverse lookup yields nullopt rather than a guess.
    EXPECT_EQ(KeyboardLayout::character(mac->inputSources(), 9), std::nullopt);
}

TEST_F(SyntheticEventTest, PostKeySendsDownThenUpWithExactFlagsAndTheMarker)
{
    // Posting requires trust; the last test shows that nothing is delivered without it.
    mac->privacy().setTrusted(true);
    std::vector<Event> seen;
    auto tap = mac->events().createTap(
        TapLocation::session, TapPlacement::headInsert, TapOptions::listenOnly, ~0ull, [&](EventType, Event& e) {
            seen.push_back(e);
            return std::optional<Event>(e);
        });
    tap->addToRunLoop(loop());
    SyntheticEvent::postKey(mac->events(), 9, EventFlags::command);
    // seen is checked right after postKey without running the loop, so both events must reach the
    // tap during the call.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, EventType::keyDown);
    EXPECT_EQ(seen[1].type, EventType::keyUp);
    for (const auto& e : seen) {
        EXPECT_EQ(e.keyCode(), 9);
        EXPECT_EQ(e.flags, EventFlags::command);
        // Both events carry the same marker value in the user data field; the mouse test compares
        // it with SyntheticEvent::marker.
        EXPECT_EQ(e.integerField(EventField::eventSourceUserData), 0x4952564F);
    }
}

TEST_F(SyntheticEventTest, PostedKeysCarryWhatTheirKeyTypesAndWhereThePointerIs)
{
    mac->privacy().setTrusted(true);
    mac->events().setPointerLocation({320, 240});
    struct Case {
        const char* layout;
        uint16_t keyCode;
        uint64_t flags;
        const char* characters;
        const char* ignoringModifiers;
    };
    // Characters come from the current layout and the flags. Shift on key 0 gives "A" in both
    // fields, Command-Shift on Turkish Q key 34 gives "I", Command leaves "v" lower case, and key
    // 36 gives "\r".
    for (auto c :
         {Case {SimInputSources::us, 9, EventFlags::command, "v", "v"},
          Case {SimInputSources::us, 0, EventFlags::shift, "A", "A"},
          Case {SimInputSources::turkishQ, 34, EventFlags::command | EventFlags::shift, "I", "I"},
          Case {SimInputSources::turkishF, 8, EventFlags::command, "v", "v"},
          Case {SimInputSources::us, 36, 0, "\r", "\r"}}) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.keyCode));
        mac->inputSources().select(c.layout);
        // Clearing the records leaves posted() with only this case's down and up events.
        mac->events().clearRecords();
        SyntheticEvent::postKey(mac->events(), c.keyCode, c.flags);
        auto posted = mac->events().posted();
        ASSERT_EQ(posted.size(), 2u);
        for (const auto& e : posted) {
            EXPECT_EQ(e.characters, c.characters);
            EXPECT_EQ(e.charactersIgnoringModifiers, c.ignoringModifiers);
            EXPECT_EQ(e.location, (Point {320, 240}));
            EXPECT_EQ(e.flags, c.flags);
        }
    }
}

TEST_F(SyntheticEventTest, PostMouseButtonClicksWhereThePointerIs)
{
    mac->privacy().setTrusted(true);
    mac->events().setPointerLocation({320, 240});
    SyntheticEvent::postMouseButton(mac->events(), 3);
    // The first click has no point, so it uses the pointer location. The second gives {10, 20}
    // explicitly, which overrides the pointer.
    SyntheticEvent::postMouseButton(mac->events(), 4, Point {10, 20});
    auto posted = mac->events().posted();
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].type, EventType::otherMouseDown);
    EXPECT_EQ(posted[1].type, EventType::otherMouseUp);
    EXPECT_EQ(posted[0].location, (Point {320, 240}));
    EXPECT_EQ(posted[1].integerField(EventField::mouseEventButtonNumber), 3);
    EXPECT_EQ(posted[2].location, (Point {10, 20}));
    EXPECT_EQ(posted[3].integerField(EventField::eventSourceUserData), SyntheticEvent::marker);
}

TEST_F(SyntheticEventTest, WithoutAccessibilityNothingIsPosted)
{
    SyntheticEvent::postKey(mac->events(), 9, EventFlags::command);
    EXPECT_TRUE(mac->events().delivered().empty());
}

} // namespace
