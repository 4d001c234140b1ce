/*
 * Drives the simulated hot-key service with injected keyboard events. A registered combination is
 * matched only after every event tap has run, is reported once to the installed handler, and is
 * kept from apps. Resetting the object that holds a registration unregisters it. The fixture marks
 * the process trusted before each test and counts only the key events delivered to apps. Further
 * tests cover refusal of a combination that is already held, and the media-key events built by
 * SystemDefinedEvent.
 */
#include "support/MacFixture.h"

#include "platform/HotKeys.h"
#include "platform/SystemDefinedEvent.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::platform;

namespace {

struct SimHotKeysTest : test::MacFixture {
    SimHotKeysTest() { mac->privacy().setTrusted(true); }
    sim::SimHotKeys& hotKeys() { return mac->hotKeys(); }

    // Injects a key-down and then a key-up with the same modifier flags, so each call adds two
    // events. A key that reaches apps therefore raises deliveredKeys by exactly two.
    void press(uint16_t keyCode, uint64_t flags)
    {
        for (bool down : {true, false}) {
            Event e = Event::keyboard(keyCode, down);
            e.flags = flags;
            mac->events().inject(e);
        }
    }
    // Each delivered event adds 1 when it is a key-down or key-up and 0 otherwise, so
    // system-defined and mouse events are not counted.
    size_t deliveredKeys() const
    {
        size_t n = 0;
        for (auto& e : mac->events().delivered())
            n += e.type == EventType::keyDown || e.type == EventType::keyUp;
        return n;
    }
};

TEST_F(SimHotKeysTest, ARegisteredCombinationIsTakenAfterTheTapsAndReported)
{
    std::vector<std::string> log;
    // A pass-through tap at the head of the session taps watches both key-down and key-up. It logs
    // every event it sees, so the log shows the order of tap calls relative to the hot-key report.
    auto tap = mac->events().createTap(
        TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap,
        eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp), [&log](EventType, Event& e) {
            log.push_back("tap");
            return std::optional<Event>(e);
        });
    tap->addToRunLoop(loop());
    // Logs the id field of the reported HotKeyID, which is 1 for the registration below.
    auto handler = hotKeys().installHotKeyPressedHandler([&log](HotKeyID id) {
        log.push_back("hot key " + std::to_string(id.id));
        return 0;
    });
    // Key code 126 with control and option. The result holds the registration object, and
    // resetting that object later unregisters the combination.
    auto key = hotKeys().registerHotKey(126, HotKeyModifiers::control | HotKeyModifiers::option, {0x4952564F, 1});
    ASSERT_TRUE(key);

    const uint64_t ctrlOpt = EventFlags::control | EventFlags::alternate;
    press(126, ctrlOpt);
    // The tap runs for both the down and the up event, while the handler fires once, between them,
    // for the down.
    EXPECT_EQ(log, (std::vector<std::string> {"tap", "hot key 1", "tap"})) << "the taps see both; one report";
    EXPECT_EQ(deliveredKeys(), 0u) << "no app receives the key";

    // Modifiers must match exactly (Caps Lock aside).
    log.clear();
    // Adding command or dropping option makes the modifiers differ from the registration, so both
    // presses reach apps: 2 presses × 2 events = 4.
    press(126, ctrlOpt | EventFlags::command);
    press(126, EventFlags::control);
    EXPECT_EQ(deliveredKeys(), 4u);
    // The alphaShift flag is ignored when matching, so this press is taken and reported exactly
    // once.
    press(126, ctrlOpt | EventFlags::alphaShift);
    EXPECT_EQ(std::ranges::count(log, std::string("hot key 1")), 1);

    // A tap that removes the key leaves nothing to match.
    log.clear();
    // This tap returns no event for key-down only, so the press is gone before any hot-key
    // matching takes place.
    auto swallow = mac->events().createTap(
        TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
        [](EventType, Event&) { return std::optional<Event>(); });
    swallow->addToRunLoop(loop());
    press(126, ctrlOpt);
    EXPECT_EQ(std::ranges::count(log, std::string("hot key 1")), 0);
    // The swallowing tap is dropped here so that it cannot affect the unregistration check below.
    swallow.reset();

    // Unregistered by destruction: the key reaches the app again.
    key->reset();
    EXPECT_TRUE(hotKeys().registered().empty());
    const size_t before = deliveredKeys();
    press(126, ctrlOpt);
    // Once the combination is unregistered, both of its events reach apps again.
    EXPECT_EQ(deliveredKeys(), before + 2);
}

TEST_F(SimHotKeysTest, ACombinationAlreadyHeldIsRefused)
{
    // holdByOtherApp marks the combination as taken before this process tries to register it.
    hotKeys().holdByOtherApp(9, HotKeyModifiers::command | HotKeyModifiers::shift);
    auto refused = hotKeys().registerHotKey(9, HotKeyModifiers::command | HotKeyModifiers::shift, {1, 6});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), sim::SimHotKeys::hotKeyExistsErr);
    auto first = hotKeys().registerHotKey(46, HotKeyModifiers::control, {1, 3});
    ASSERT_TRUE(first);
    // A second registration of an existing combination fails even though its ID differs, and the
    // registered list keeps only the first.
    EXPECT_FALSE(hotKeys().registerHotKey(46, HotKeyModifiers::control, {1, 9})) << "one owner per combination";
    EXPECT_EQ(hotKeys().registered().size(), 1u);
}

TEST_F(SimHotKeysTest, MediaKeyEventsCarryTheirTypeAndState)
{
    Event e = SystemDefinedEvent::mediaKey(MediaKeyType::soundUp, true, EventFlags::shift);
    EXPECT_EQ(e.type, EventType::systemDefined);
    auto app = SystemDefinedEvent::from(e);
    ASSERT_TRUE(app);
    // The test expects a press of soundUp to give subtype 8 and data1 0x0A00, from which keyType()
    // reads 0 and keyState() reads 0x0A. The modifier flags passed to mediaKey come back in
    // modifierFlags.
    EXPECT_EQ(app->subtype, 8);
    EXPECT_EQ(app->data1, 0x0A00);
    EXPECT_EQ(app->keyType(), 0);
    EXPECT_EQ(app->keyState(), 0x0A);
    EXPECT_TRUE(app->modifierFlags & EventFlags::shift);
    // A release of mute is expected to carry (7 << 16) | 0x0B00, so the key type sits above bit 16
    // and the press and release states differ in the second byte.
    auto up = SystemDefinedEvent::from(SystemDefinedEvent::mediaKey(MediaKeyType::mute, false));
    EXPECT_EQ(up->data1, (7 << 16) | 0x0B00);
    // from() gives an empty result for an event that is not system-defined, such as a keyboard
    // event.
    EXPECT_FALSE(SystemDefinedEvent::from(Event::keyboard(1, true)));
}

} // namespace
