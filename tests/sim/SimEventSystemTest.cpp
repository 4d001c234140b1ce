/*
 * Exercises event taps: the order in which they see an event, how they change or drop it,
 * disabling by timeout, events posted from inside a tap, the accessibility trust check, and taps
 * on another thread's run loop. Each tap is created through createTap and attached to a run loop,
 * and events enter either by inject, as user input, or by post at a chosen location. delivered()
 * returns what came out past every tap. Creating taps and posting only work while the privacy
 * trust flag is set.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace irvo;
using namespace irvo::platform;

namespace {

// Trust is on by default so taps can be created; the accessibility test turns it off again.
struct EventSystemTest : test::MacFixture {
    EventSystemTest() { mac->privacy().setTrusted(true); }
    sim::SimEventSystem& events() { return mac->events(); }

    // Taps key-down and key-up events and logs its name on each call, with ":disabled" added on a
    // timeout notice. With no body the event passes through unchanged. log is captured by
    // reference and must outlive the tap; name is copied.
    std::unique_ptr<EventTap>
    tap(TapLocation location, TapPlacement placement, std::string name, std::vector<std::string>& log,
        std::function<std::optional<Event>(Event&)> body = nullptr, TapOptions options = TapOptions::defaultTap)
    {
        auto t = events().createTap(
            location, placement, options, eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp),
            [&log, name, body](EventType type, Event& e) -> std::optional<Event> {
                log.push_back(name + (type == EventType::tapDisabledByTimeout ? ":disabled" : ""));
                return body ? body(e) : std::optional<Event>(e);
            });
        // The tap's callback runs on the run loop it is added to.
        t->addToRunLoop(loop());
        return t;
    }
};

TEST_F(EventSystemTest, TapsRunInLocationAndPlacementOrder)
{
    std::vector<std::string> log;
    auto a = tap(TapLocation::session, TapPlacement::tailAppend, "session-tail-1", log);
    auto b = tap(TapLocation::session, TapPlacement::headInsert, "session-head-1", log);
    auto c = tap(TapLocation::hid, TapPlacement::tailAppend, "hid", log);
    auto d = tap(TapLocation::session, TapPlacement::tailAppend, "session-tail-2", log);
    auto e = tap(TapLocation::session, TapPlacement::headInsert, "session-head-2", log);
    auto f = tap(TapLocation::annotatedSession, TapPlacement::headInsert, "annotated", log);
    // An injected event reaches HID taps first, then session taps: head inserts newest first, tail
    // appends oldest first, then annotated-session taps, giving hid, head-2, head-1, tail-1,
    // tail-2, annotated.
    events().inject(Event::keyboard(9, true));
    EXPECT_EQ(
        log,
        (std::vector<std::string> {
            "hid", "session-head-2", "session-head-1", "session-tail-1", "session-tail-2", "annotated"}));
    log.clear();
    // Posting at the session location enters below the HID taps, so the newest head-inserted
    // session tap is first.
    events().post(TapLocation::session, Event::keyboard(9, true)); // posted at the session level skips HID taps
    EXPECT_EQ(log.front(), "session-head-2");
}

TEST_F(EventSystemTest, TapsChangeOrDropEventsAndListenOnlyTapsCannot)
{
    std::vector<std::string> log;
    // This tap returns nullopt, yet the event still goes on, because a listen-only tap's result is
    // ignored.
    auto listener = tap(
        TapLocation::hid, TapPlacement::tailAppend, "listener", log, [](Event&) { return std::nullopt; },
        TapOptions::listenOnly);
    auto changer = tap(TapLocation::session, TapPlacement::tailAppend, "changer", log, [](Event& e) {
        e.flags |= EventFlags::command;
        return std::optional<Event>(e);
    });
    auto dropper
        = tap(TapLocation::session, TapPlacement::tailAppend, "dropper", log, [](Event& e) -> std::optional<Event> {
              if (e.keyCode() == 53)
                  return std::nullopt;
              return e;
          });
    events().inject(Event::keyboard(9, true));
    events().inject(Event::keyboard(53, true));
    auto out = events().delivered();
    // Key 53 was dropped and key 9 came through with the command flag; the exact flag comparison
    // also shows the event started with none.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].keyCode(), 9);
    EXPECT_EQ(out[0].flags, EventFlags::command);
}

TEST_F(EventSystemTest, DisabledTapIsToldAndSkippedUntilReenabled)
{
    std::vector<std::string> log;
    auto t = tap(TapLocation::session, TapPlacement::tailAppend, "keyboard", log);
    // After the timeout the tap is only told, through the disabled notice, and is not given the
    // injected event until it is enabled again.
    events().disableTapByTimeout(0);
    EXPECT_FALSE(t->isEnabled());
    events().inject(Event::keyboard(9, true));
    EXPECT_EQ(log, (std::vector<std::string> {"keyboard:disabled"}));
    t->setEnabled(true);
    events().inject(Event::keyboard(9, true));
    EXPECT_EQ(log.back(), "keyboard");
    // Destroying the tap removes it from the event system.
    t.reset();
    EXPECT_EQ(events().tapCount(), 0u);
}

TEST_F(EventSystemTest, EventsPostedFromATapAreQueuedAfterTheCurrentOne)
{
    std::vector<int> seen;
    auto t = events().createTap(
        TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, eventMaskBit(EventType::keyDown),
        [&](EventType, Event& e) -> std::optional<Event> {
            seen.push_back(e.keyCode());
            if (e.keyCode() == 1)
                events().post(TapLocation::hid, Event::keyboard(2, true));
            return e;
        });
    t->addToRunLoop(loop());
    events().inject(Event::keyboard(1, true));
    EXPECT_EQ(seen, (std::vector<int> {1, 2}));
    auto out = events().delivered();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].keyCode(), 1);
}

TEST_F(EventSystemTest, WithoutAccessibilityNoTapsAndPostsAreDropped)
{
    // Without trust, createTap returns nullptr and posted events are dropped, but injected input
    // is still delivered.
    mac->privacy().setTrusted(false);
    EXPECT_EQ(
        events().createTap(
            TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, ~0ull,
            [](EventType, Event& e) { return std::optional<Event>(e); }),
        nullptr);
    events().post(TapLocation::hid, Event::keyboard(9, true));
    EXPECT_TRUE(events().delivered().empty());
    events().inject(Event::keyboard(9, true)); // the user's own typing still arrives
    EXPECT_EQ(events().delivered().size(), 1u);
}

TEST_F(EventSystemTest, TapOnAnotherThreadsLoopIsCalledThere)
{
    base::RealClock clock;
    base::RunLoop threadLoop(clock);
    std::thread::id calledOn;
    auto t = events().createTap(
        TapLocation::session, TapPlacement::tailAppend, TapOptions::defaultTap, eventMaskBit(EventType::scrollWheel),
        [&](EventType, Event& e) -> std::optional<Event> {
            calledOn = std::this_thread::get_id();
            e.setIntegerField(
                EventField::scrollWheelEventDeltaAxis1, -e.integerField(EventField::scrollWheelEventDeltaAxis1));
            return e;
        });
    // The tap is attached to the worker's loop, so its callback must run on that thread rather
    // than the test's.
    t->addToRunLoop(threadLoop);
    std::thread worker([&] { threadLoop.run(); });
    const auto workerId = worker.get_id();
    Event scroll;
    scroll.type = EventType::scrollWheel;
    scroll.setIntegerField(EventField::scrollWheelEventDeltaAxis1, 3);
    events().inject(scroll);
    // After inject the loop is stopped and joined; the checks then expect the callback to have run
    // on the worker and the delivered delta to be negated, 3 becoming -3.
    threadLoop.stop();
    worker.join();
    EXPECT_EQ(calledOn, workerId);
    EXPECT_EQ(events().delivered().at(0).integerField(EventField::scrollWheelEventDeltaAxis1), -3);
}

} // namespace
