/*
 * Tests that host::HardwareInput turns clicks, drags, scrolls, key combos, media keys and typed
 * text into the simulated Mac's event stream with the expected types, order, fields and flags, and
 * that host::KeyCodes::parseCombo parses combos or reports what is wrong. Each test acts through
 * the fixture's `input` and then calls `take`, which drains the delivered events, so each
 * assertion sees only the events of the actions since the last drain. The last HardwareInput test
 * compares an input built with no loop against one given the loop, by the order in which a
 * window's handler and its posted work run.
 */
#include "host/HardwareInput.h"
#include "host/KeyCodes.h"
#include "platform/SystemDefinedEvent.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::platform;

namespace {

// `input` uses `mac` from the MacFixture base, which is constructed before this member, so it can
// wire itself to the simulated events and input sources.
struct HardwareInputTest : test::MacFixture {
    host::HardwareInput input {mac->events(), mac->inputSources()};

    // Clearing the records after reading them keeps earlier events out of the next call, so each
    // call returns only the events since the previous one.
    std::vector<Event> take()
    {
        auto events = mac->events().delivered();
        mac->events().clearRecords();
        return events;
    }
};

std::vector<EventType> types(const std::vector<Event>& events)
{
    std::vector<EventType> out;
    for (const auto& e : events)
        out.push_back(e.type);
    return out;
}

// A click count of 2 gives one move to the point, then two down/up pairs whose click state counts
// 1 and then 2.
TEST_F(HardwareInputTest, ClicksCarryClickStatesAndButtonsAndMovesWithAButtonDownAreDrags)
{
    input.click({300, 400}, MouseButton::left, 2);
    auto events = take();
    ASSERT_EQ(
        types(events),
        (std::vector {
            EventType::mouseMoved, EventType::leftMouseDown, EventType::leftMouseUp, EventType::leftMouseDown,
            EventType::leftMouseUp}));
    EXPECT_EQ(events[0].location, (Point {300, 400}));
    EXPECT_EQ(events[1].integerField(EventField::mouseEventClickState), 1);
    EXPECT_EQ(events[3].integerField(EventField::mouseEventClickState), 2);
    EXPECT_EQ(mac->events().pointerLocation(), (Point {300, 400}));

    // The pointer is already at (300, 400), so the expected list has no mouseMoved; the right
    // button reports button number 1.
    input.click({300, 400}, MouseButton::right);
    events = take();
    ASSERT_EQ(types(events), (std::vector {EventType::rightMouseDown, EventType::rightMouseUp}));
    EXPECT_EQ(events[0].integerField(EventField::mouseEventButtonNumber), 1);

    // Four steps from (100, 100) to (200, 140) advance (25, 10) each, so the second dragged event,
    // events[3], lands at (150, 120) with a delta X of 25.
    input.drag({100, 100}, {200, 140}, 4);
    events = take();
    ASSERT_EQ(
        types(events),
        (std::vector {
            EventType::mouseMoved, EventType::leftMouseDown, EventType::leftMouseDragged, EventType::leftMouseDragged,
            EventType::leftMouseDragged, EventType::leftMouseDragged, EventType::leftMouseUp}));
    EXPECT_EQ(events[3].location, (Point {150, 120}));
    EXPECT_EQ(events[3].integerField(EventField::mouseEventDeltaX), 25);
    EXPECT_EQ(events.back().location, (Point {200, 140}));

    // Button 3 yields "other" mouse events, and moving while it is held is reported as
    // otherMouseDragged.
    input.press(MouseButton(3));
    input.moveTo({210, 150});
    input.release(MouseButton(3));
    events = take();
    ASSERT_EQ(
        types(events),
        (std::vector {EventType::otherMouseDown, EventType::otherMouseDragged, EventType::otherMouseUp}));
    EXPECT_EQ(events[0].integerField(EventField::mouseEventButtonNumber), 3);
}

TEST_F(HardwareInputTest, ScrollWheelReportsLinesAndPoints)
{
    input.moveTo({50, 60});
    // Discards the move so that only the two scroll events are counted.
    take();
    // The second argument lands on axis 1 and the first on axis 2; the -3 lines are expected as
    // -30 points on axis 1, and the continuous scroll reports its 12 points directly.
    input.scrollWheel(0, -3);
    input.scrollContinuous(12, 0);
    auto events = take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::scrollWheel);
    EXPECT_EQ(events[0].location, (Point {50, 60}));
    EXPECT_EQ(events[0].integerField(EventField::scrollWheelEventDeltaAxis1), -3);
    EXPECT_EQ(events[0].integerField(EventField::scrollWheelEventPointDeltaAxis1), -30);
    EXPECT_EQ(events[0].integerField(EventField::scrollWheelEventIsContinuous), 0);
    EXPECT_EQ(events[1].integerField(EventField::scrollWheelEventPointDeltaAxis2), 12);
    EXPECT_EQ(events[1].integerField(EventField::scrollWheelEventIsContinuous), 1);
}

TEST_F(HardwareInputTest, CombosHoldTheirModifiersAroundTheKey)
{
    // The system's own switcher would take Command-Shift-Tab before anyone sees it.
    mac->symbolicHotKeys().setEnabled(2, false);
    // Modifiers go down in the combo's order before the key and come up in reverse after it: flags
    // run command, command|shift, then back to command and 0; 55 and 48 are the key codes the test
    // expects for Command and Tab.
    input.pressCombo(*host::KeyCodes::parseCombo("cmd+shift+tab"));
    auto events = take();
    ASSERT_EQ(
        types(events),
        (std::vector {
            EventType::flagsChanged, EventType::flagsChanged, EventType::keyDown, EventType::keyUp,
            EventType::flagsChanged, EventType::flagsChanged}));
    EXPECT_EQ(events[0].keyCode(), 55);
    EXPECT_EQ(events[0].flags, EventFlags::command);
    EXPECT_EQ(events[1].flags, EventFlags::command | EventFlags::shift);
    EXPECT_EQ(events[2].keyCode(), 48);
    EXPECT_EQ(events[2].flags, EventFlags::command | EventFlags::shift);
    EXPECT_EQ(events[2].characters, "\t");
    EXPECT_EQ(events[4].flags, EventFlags::command);
    EXPECT_EQ(events[5].flags, 0u);
    EXPECT_EQ(mac->events().currentModifierFlags(), 0u);

    // A click while Command is held carries it.
    input.modifier(host::KeyCodes::command, true);
    // events[0] is Command's flagsChanged and events[1] the move to (10, 10), so events[2] is the
    // mouse down.
    input.click({10, 10});
    input.modifier(host::KeyCodes::command, false);
    events = take();
    EXPECT_EQ(events[2].type, EventType::leftMouseDown);
    EXPECT_EQ(events[2].flags, EventFlags::command);

    // Shift changes what a key types; Caps Lock toggles on its presses.
    input.pressCombo(*host::KeyCodes::parseCombo("shift+a"));
    // shift+a gives events 0 to 3; the Caps Lock press is a single event, events[4], which turns
    // alphaShift on, and Escape's keyDown at events[5] still carries it.
    input.pressCombo(*host::KeyCodes::parseCombo("capslock"));
    input.pressCombo(*host::KeyCodes::parseCombo("escape"));
    events = take();
    EXPECT_EQ(events[1].characters, "A");
    EXPECT_EQ(events[1].charactersIgnoringModifiers, "A");
    EXPECT_EQ(events[4].flags, EventFlags::alphaShift);
    EXPECT_EQ(events[5].keyCode(), 53);
    EXPECT_EQ(events[5].characters, "\x1b");
    EXPECT_EQ(events[5].flags, EventFlags::alphaShift);
}

TEST_F(HardwareInputTest, MediaKeysComeAsSystemDefinedEventsWithTheHeldModifiers)
{
    // Six events: two flagsChanged, the system-defined down and up, and two flagsChanged.
    input.pressCombo(*host::KeyCodes::parseCombo("shift+opt+mute"));
    auto events = take();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[2].type, EventType::systemDefined);
    auto down = platform::SystemDefinedEvent::from(events[2]);
    auto up = platform::SystemDefinedEvent::from(events[3]);
    ASSERT_TRUE(down && up);
    EXPECT_EQ(down->subtype, 8);
    // The key number the test expects sits in the upper 16 bits; the lower bits differ between
    // down (0x0A00) and up (0x0B00).
    EXPECT_EQ(down->data1, (7 << 16) | 0x0A00);
    EXPECT_EQ(up->data1, (7 << 16) | 0x0B00);
    // Only the held bits are checked, so other bits may also be set.
    const uint64_t held = EventFlags::shift | EventFlags::alternate;
    EXPECT_EQ(down->modifierFlags & held, held);
}

TEST_F(HardwareInputTest, TypingUsesTheLayoutsKeysOrKeyCodeZero)
{
    // Expected key code and flags for each of "a", "İ" and "ğ" under one layout.
    struct Case {
        const char* layout;
        std::vector<uint16_t> codes; // for "aİğ"
        std::vector<uint64_t> flags;
    };
    // US has no key for "İ" or "ğ", so both are expected with key code 0; the Turkish layouts give
    // "İ" a real key with Shift.
    for (const auto& c :
         {Case {sim::SimInputSources::us, {0, 0, 0}, {0, 0, 0}},
          Case {sim::SimInputSources::turkishQ, {0, 39, 33}, {0, EventFlags::shift, 0}},
          Case {sim::SimInputSources::turkishF, {3, 1, 14}, {0, EventFlags::shift, 0}}}) {
        SCOPED_TRACE(c.layout);
        ASSERT_TRUE(mac->inputSources().select(c.layout));
        input.type("aİğ");
        auto events = take();
        // One down/up pair per character: a needed Shift shows only in the keyDown's flags, with
        // no flagsChanged events.
        ASSERT_EQ(events.size(), 6u);
        const char* expected[] = {"a", "İ", "ğ"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(events[2 * i].type, EventType::keyDown);
            EXPECT_EQ(events[2 * i + 1].type, EventType::keyUp);
            EXPECT_EQ(events[2 * i].characters, expected[i]);
            EXPECT_EQ(events[2 * i].keyCode(), c.codes[i]) << i;
            EXPECT_EQ(events[2 * i].flags, c.flags[i]) << i;
        }
    }
    EXPECT_EQ(mac->events().currentModifierFlags(), 0u);
}

// The handler posts a follow-up for each event; with no loop given, all three events are handled
// before any follow-up runs.
TEST_F(HardwareInputTest, WithALoopEachEventIsHandledToTheEndBeforeTheNextComes)
{
    // An app window whose handling of an event posts the rest of its work.
    WindowSpec params;
    params.frame = Rect(100, 100, 200, 200);
    auto& server = mac->windowServer();
    const uint32_t number = server.createWindow(params);
    server.orderFront(number);
    std::vector<std::string> log;
    server.setEventHandler(number, [&](const Event& e) {
        const std::string name = e.type == EventType::leftMouseDown ? "down"
            : e.type == EventType::leftMouseUp                      ? "up"
                                                                    : "other";
        log.push_back("handled " + name);
        loop().post([&log, name] { log.push_back("finished " + name); });
    });

    input.click({150, 150});
    loop().runUntilIdle();
    EXPECT_EQ(
        log,
        (std::vector<std::string> {
            "handled other", "handled down", "handled up", "finished other", "finished down", "finished up"}));

    log.clear();
    // Given the loop, the input runs it after each event, so each event's follow-up finishes
    // before the next event arrives.
    host::HardwareInput settling(mac->events(), mac->inputSources(), &loop());
    settling.click({160, 150});
    EXPECT_EQ(
        log,
        (std::vector<std::string> {
            "handled other", "finished other", "handled down", "finished down", "handled up", "finished up"}));
}

TEST(KeyCodesTest, CombosParseOrSayWhatIsWrong)
{
    using host::KeyCodes::parseCombo;
    auto tab = parseCombo("cmd+tab");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->keyCode, 48);
    // modifierKeys lists the key codes pressed for the combo's modifiers, here Command's 55.
    EXPECT_EQ(tab->modifierKeys, (std::vector<uint16_t> {55}));
    EXPECT_EQ(tab->flags, EventFlags::command);
    auto all = parseCombo("Ctrl+Opt+Shift+Left");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->keyCode, 123);
    EXPECT_EQ(all->flags, EventFlags::control | EventFlags::alternate | EventFlags::shift);
    EXPECT_EQ(parseCombo("f5")->keyCode, 96);
    EXPECT_EQ(parseCombo("cmd+=")->keyCode, 24);
    auto volume = parseCombo("shift+opt+VolumeUp");
    ASSERT_TRUE(volume);
    // mediaKey is optional: VolumeUp has the value 0, while a plain key like "a" has none.
    EXPECT_EQ(volume->mediaKey, 0);
    EXPECT_EQ(volume->flags, EventFlags::shift | EventFlags::alternate);
    EXPECT_EQ(parseCombo("brightnessdown")->mediaKey, 3);
    EXPECT_FALSE(parseCombo("a")->mediaKey);

    struct Bad {
        const char* text;
        const char* message;
    };
    // Each bad combo fails with a message quoting the offending part; an empty string is reported
    // as an empty part.
    for (auto b :
         {Bad {"cmd+", "\"cmd+\" has an empty part"}, Bad {"hyper+a", "unknown key \"hyper\""},
          Bad {"a+b", "\"a\" is not a modifier (in \"a+b\")"}, Bad {"", "\"\" has an empty part"}}) {
        SCOPED_TRACE(b.text);
        auto r = parseCombo(b.text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, b.message);
    }
}

} // namespace
