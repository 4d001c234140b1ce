/*
 * Exercises the scroll event tap's per-event callback and the thread that hosts it, on a simulated
 * Mac. The fixture sends events straight to scrollTapCallback along with a ScrollTapState. The
 * state's flags choose which device axes are inverted, which mouse buttons are remapped, and
 * whether wheel steps are smoothed. The callback returns the event to pass on, or nothing to
 * swallow it. It reports button actions and swipe navigations through the two callbacks recorded
 * here. A gesture's device is judged from the multitouch monitor's recent frames, so tests deliver
 * finger frames and move the clock first. Smoothing posts marked pixel events on a timer, which
 * glided() reads back.
 */
#include "app/AppContext.h"
#include "input/MultitouchMonitor.h"
#include "input/ScrollTapState.h"
#include "input/ScrollTapThread.h"
#include "input/SmoothScrolling.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <future>

namespace irvo::test {
namespace {

    using platform::Event;
    using platform::EventType;
    using sim::SimScrolling;
    namespace Field = platform::EventField;

    class ScrollTapTest : public MacFixture {
    protected:
        ScrollTapTest()
        {
            // Scanning before any test runs makes the built-in trackpad known before
            // fingersOnTrackpad() delivers frames to it.
            mac->privacy().setTrusted(true);
            monitor->scan();
            state->onButton = [this](ButtonAction a) { buttons.push_back(a); };
            state->onNavigate = [this](NavigationDirection d) { navigations.push_back(d); };
        }

        std::optional<Event> call(Event event, EventType type = EventType::scrollWheel)
        {
            // The type is written into the event as well as passed separately, so the argument and
            // the returned copy agree. An empty result means the event was swallowed.
            event.type = type;
            return scrollTapCallback(state.get(), type, event);
        }
        static Event button(int number)
        {
            Event e;
            e.setIntegerField(Field::mouseEventButtonNumber, number);
            return e;
        }
        void fingersOnTrackpad(int n)
        {
            // Places n fingers in a row across the middle of the surface, at x = 0.4, 0.5, 0.6 and
            // so on. With n of 0 the frame is empty, which the device tests treat as no fingers
            // resting.
            SimMultitouch::Frame frame;
            for (int i = 0; i < n; ++i)
                frame.push_back({0.4f + 0.1f * float(i), 0.5f});
            mac->multitouch().deliver(mac->multitouch().builtInTrackpad(), {frame});
        }
        // The app's smoothed pixel events posted so far: (vertical, horizontal).
        std::vector<std::pair<int64_t, int64_t>> glided() const
        {
            // Only scrollWheel events are kept, so other posted events don't affect the counts.
            std::vector<std::pair<int64_t, int64_t>> out;
            for (const auto& e : mac->events().posted())
                if (e.type == EventType::scrollWheel)
                    out.emplace_back(
                        e.integerField(Field::scrollWheelEventPointDeltaAxis1),
                        e.integerField(Field::scrollWheelEventPointDeltaAxis2));
            return out;
        }

        using SimMultitouch = sim::SimMultitouch;
        AppContext::Installation context {mac->platform()};
        MultitouchMonitor* monitor = MultitouchMonitor::shared();
        // The state is shared because ScrollTapThread takes the same pointer. Tests then read
        // fields the thread writes.
        std::shared_ptr<ScrollTapState> state
            = std::make_shared<ScrollTapState>(mac->platform().events, mac->clock(), monitor);
        std::vector<ButtonAction> buttons;
        std::vector<NavigationDirection> navigations;
    };

    TEST_F(ScrollTapTest, TheAppsOwnEventsAndUnmappedButtonsPassUntouched)
    {
        state->invertMouseVertical = state->invertTrackpadVertical = true;
        state->invertMouseHorizontal = state->invertTrackpadHorizontal = true;
        state->smoothScrolling = true;
        state->middleAction = state->backAction = state->forwardAction = ButtonAction::missionControl;

        // An event carrying the marker in its user data is one of the app's own posted glide
        // steps. It comes back with every field unchanged, even with all inversions, smoothing and
        // remaps switched on.
        Event marked = SimScrolling::wheelEvent(1);
        marked.setIntegerField(Field::eventSourceUserData, ScrollTapState::marker);
        auto out = call(marked);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->integerFields, marked.integerFields);
        EXPECT_EQ(out->doubleFields, marked.doubleFields);

        // Only buttons 3 and 4 (back and forward) map to actions. Button 5 passes even with both
        // set.
        for (EventType type : {EventType::otherMouseDown, EventType::otherMouseUp})
            EXPECT_TRUE(call(button(5), type)) << "button 5 is never remapped";
        EXPECT_TRUE(buttons.empty());
        EXPECT_FALSE(state->smoothTimer) << "nothing was smoothed";
    }

    TEST_F(ScrollTapTest, ARemappedButtonIsSwallowedAndReportedOnItsDownEventOnly)
    {
        // With only back remapped, both of button 3's events are swallowed but only the down
        // reports an action. Button 4 still reaches the system.
        state->backAction = ButtonAction::showDesktop;
        EXPECT_FALSE(call(button(3), EventType::otherMouseDown));
        EXPECT_FALSE(call(button(3), EventType::otherMouseUp));
        EXPECT_EQ(buttons, std::vector {ButtonAction::showDesktop});
        EXPECT_TRUE(call(button(4), EventType::otherMouseDown)) << "forward left to the system";
    }

    TEST_F(ScrollTapTest, InvertingAnAxisNegatesItsFiveFieldsAndNoOther)
    {
        state->invertTrackpadVertical = true;
        fingersOnTrackpad(2);
        // The arguments run phase, momentum, horizontal, vertical: here 7 sideways and 5 vertical.
        // Inverting the vertical axis negates axis 1's point delta and three fixed-point fields,
        // while axis 2 keeps 7.
        Event e = SimScrolling::gestureEvent(1, 0, 7, 5);
        auto out = call(e);
        ASSERT_TRUE(out);
        for (int f : {Field::scrollWheelEventPointDeltaAxis1})
            EXPECT_EQ(out->integerField(f), -5);
        EXPECT_EQ(out->integerField(Field::scrollWheelEventPointDeltaAxis2), 7);
        EXPECT_EQ(out->integerField(Field::scrollWheelEventDeltaAxis2), 0);
        for (int f : {Field::scrollWheelEventFixedPtDeltaAxis1, 176, 178})
            EXPECT_EQ(out->doubleField(f), -5.0) << f;
        for (int f : {Field::scrollWheelEventFixedPtDeltaAxis2, 175, 177})
            EXPECT_EQ(out->doubleField(f), 7.0) << f;
        Event wheel = SimScrolling::wheelEvent(-1);
        // A plain wheel step of -1 line comes back as +1 line and +10 points, so a line carries 10
        // points here.
        invert(ScrollAxis::vertical, wheel);
        EXPECT_EQ(wheel.integerField(Field::scrollWheelEventDeltaAxis1), 1);
        EXPECT_EQ(wheel.integerField(Field::scrollWheelEventPointDeltaAxis1), 10);
    }

    TEST_F(ScrollTapTest, AGestureIsATrackpadsWhenFingersRestedOnOneJustBefore)
    {
        // Only the mouse is inverted, so the output tells the device apart.
        state->invertMouseVertical = true;
        // Only the mouse is inverted, so an output of +10 means the event took the trackpad path
        // and -10 means the mouse path. lastSource must agree: 1 for the trackpad, 2 for the
        // mouse.
        auto deviceOf = [this](int64_t phase, int64_t momentum) {
            auto out = call(SimScrolling::gestureEvent(phase, momentum, 0, 10));
            EXPECT_EQ(state->lastSource.load(), out->integerField(Field::scrollWheelEventPointDeltaAxis1) > 0 ? 1 : 2);
            return out->integerField(Field::scrollWheelEventPointDeltaAxis1) > 0 ? "trackpad" : "mouse";
        };
        fingersOnTrackpad(2);
        // Fingers seen 0.2 s before a gesture starts make it the trackpad's. The choice then holds
        // for its later phase and its momentum events, even after the fingers lift.
        advance(0.2);
        EXPECT_STREQ(deviceOf(1, 0), "trackpad");
        fingersOnTrackpad(0);
        advance(1);
        EXPECT_STREQ(deviceOf(2, 0), "trackpad") << "decided at the start of the gesture";
        EXPECT_STREQ(deviceOf(0, 1), "trackpad") << "momentum too";

        fingersOnTrackpad(2);
        // A frame 0.3 s old, or a latest frame with no fingers, leaves the gesture to the mouse. A
        // plain wheel event also records the mouse.
        advance(0.3);
        EXPECT_STREQ(deviceOf(1, 0), "mouse") << "the frame is too old";
        fingersOnTrackpad(0);
        EXPECT_STREQ(deviceOf(128, 0), "mouse") << "no fingers in the last frame";
        EXPECT_STREQ(deviceOf(2, 0), "mouse");
        call(SimScrolling::wheelEvent(1));
        EXPECT_EQ(state->lastSource.load(), ScrollTapState::mouse);
    }

    TEST_F(ScrollTapTest, ASwipeNavigatesOnceWhenItsHorizontalTravelDominates)
    {
        state->navigateMouse = true;
        struct Case {
            int64_t x, y;
            std::vector<NavigationDirection> expected;
        };
        // Travel of 81 with 32 vertical navigates forward, while 33 vertical does not. A flat 80
        // is not enough. Flat travel of -100 navigates back.
        const Case cases[] = {
            {81, 32, {NavigationDirection::forward}},
            {81, 33, {}},
            {80, 0, {}},
            {-100, 0, {NavigationDirection::back}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
            navigations.clear();
            // Each case opens a gesture, moves once, and ends it, so tracking starts fresh for the
            // next case.
            call(SimScrolling::gestureEvent(1, 0, 0, 0));
            call(SimScrolling::gestureEvent(2, 0, c.x, c.y));
            EXPECT_EQ(navigations, c.expected);
            call(SimScrolling::gestureEvent(4, 0, 0, 0));
        }
        // One gesture navigates at most once.
        navigations.clear();
        call(SimScrolling::gestureEvent(1, 0, 0, 0));
        // Three moves of 90 each pass the threshold, yet only the first one navigates.
        for (int i = 0; i < 3; ++i)
            call(SimScrolling::gestureEvent(2, 0, 90, 0));
        EXPECT_EQ(navigations.size(), 1u);
        // Tracking reads the deltas before the inversion of the same event.
        navigations.clear();
        // Inverting the mouse horizontally would turn +90 into -90 and navigate back. A forward
        // result shows the raw deltas were tracked before inversion.
        state->invertMouseHorizontal = true;
        call(SimScrolling::gestureEvent(1, 0, 0, 0));
        call(SimScrolling::gestureEvent(2, 0, 90, 0));
        EXPECT_EQ(navigations, std::vector {NavigationDirection::forward});
    }

    // The glide, on the main loop here (the thread test runs it on the tap thread).
    class SmoothScrollingTest : public ScrollTapTest {
    protected:
        SmoothScrollingTest()
        {
            // Pointing the state at the fixture's loop runs the glide timer on the manual clock,
            // so advance() drives the ticks.
            state->smoothScrolling = true;
            state->loop = &loop();
        }
        // One tick is 1/120 s.
        void tick() { advance(1.0 / 120); }
    };

    TEST_F(SmoothScrollingTest, AWheelStepGlidesOutAndTheLastFractionIsDropped)
    {
        // With smoothing on, wheel steps are swallowed and their distance is queued. Steps of -1
        // and -0.5 lines queue -72 pixels, which is 48 pixels per line.
        EXPECT_FALSE(call(SimScrolling::wheelEvent(-1)));
        EXPECT_TRUE(state->smoothTimer) << "started at once";
        EXPECT_FALSE(call(SimScrolling::wheelEvent(-0.5))) << "a second step joins the glide";
        mac->runUntilIdle();
        EXPECT_TRUE(glided().empty()) << "the first tick moves nothing";
        EXPECT_DOUBLE_EQ(state->pendingY, -72);
        tick();
        // −72 × (1 − e^(−1/18)) = −3.89: −3 posted, −0.89 carried.
        ASSERT_EQ(glided().size(), 1u);
        EXPECT_EQ(glided()[0], (std::pair<int64_t, int64_t>(-3, 0)));
        EXPECT_NEAR(state->carryY, -0.89, 0.01);
        for (const auto& e : mac->events().posted())
            EXPECT_EQ(e.integerField(Field::eventSourceUserData), ScrollTapState::marker);

        // A stalled loop moves only the share of 0.05 s.
        const double before = state->pendingY;
        mac->manualClock()->advance(base::seconds(1));
        mac->runUntilIdle();
        // The queue decays with a 0.15 s time constant, and a single tick counts at most 0.05 s.
        // After a stalled second, pending shrinks only by e^(-1/3), about 0.717.
        EXPECT_NEAR(state->pendingY, before * std::exp(-0.05 / 0.15), 1e-9);
        // Once the glide has run out, the timer stops and both pending and carry are zero. The
        // leftover fraction is dropped instead of posted.
        advance(5);
        EXPECT_FALSE(state->smoothTimer);
        EXPECT_FALSE(loop().nextDeadline()) << "no timer after the glide";
        EXPECT_EQ(state->pendingY, 0);
        EXPECT_EQ(state->carryY, 0);
    }

    TEST_F(ScrollTapTest, TheThreadRunsTheTapAndEndsWhenStoppedEvenBeforeItRuns)
    {
        // Stopped at once, over and over: never a thread or a tap left behind.
        for (int i = 0; i < 20; ++i) {
            // Starting and immediately stopping a thread 20 times must leave no live thread and no
            // installed tap.
            ScrollTapThread thread(state);
            thread.start();
            thread.stop();
        }
        EXPECT_EQ(ScrollTapThread::liveThreads(), 0);
        EXPECT_EQ(mac->events().tapCount(), 0u);

        mac->privacy().setTrusted(false);
        {
            ScrollTapThread thread(state);
            thread.start();
        }
        EXPECT_EQ(state->tapStatus.load(), ScrollTapState::failed);
    }

    // The tap on its own thread, its loop on the manual clock.
    class ScrollTapThreadTest : public ScrollTapTest {
    protected:
        ScrollTapThreadTest()
        {
            // Waits for the thread's loop so that step() and gliding() can post to it.
            thread.start();
            while (!thread.loop())
                std::this_thread::yield();
        }
        // Moves the clock and waits until the thread has run what fell due.
        void step(double seconds)
        {
            // Advancing the clock and then waiting on a zero-delay task gives the loop the chance
            // to run what fell due. The name returned proves the task ran on the tap thread.
            mac->manualClock()->advance(base::seconds(seconds));
            std::promise<std::string> done;
            thread.loop()->postAfter(
                base::Duration::zero(), [&done] { done.set_value(ScrollTapThread::currentName()); });
            EXPECT_EQ(done.get_future().get(), "app.irvo.scroll-tap");
        }
        bool gliding()
        {
            std::promise<bool> answer;
            // smoothTimer is read on the tap thread, which is where it is set.
            thread.loop()->post([&] { answer.set_value(state->smoothTimer.has_value()); });
            return answer.get_future().get();
        }

        ScrollTapThread thread {state};
    };

    TEST_F(ScrollTapThreadTest, AClassicMouseIsInvertedAgainstNaturalAndATrackpadGestureIsNot)
    {
        EXPECT_EQ(state->tapStatus.load(), ScrollTapState::running);
        state->invertMouseVertical = true;
        // With only the mouse vertical inverted, the wheel's +10 points come out as -10. The
        // swipe's events pass unchanged, so the last source seen is the trackpad.
        mac->scrolling().wheel(1, 0, platform::Point {600, 300});
        mac->scrolling().trackpadSwipe(0, 40, 2, platform::Point {600, 300});
        mac->runUntilIdle();
        std::vector<int64_t> seen;
        for (const auto& e : mac->events().delivered())
            if (e.type == EventType::scrollWheel)
                seen.push_back(e.integerField(Field::scrollWheelEventPointDeltaAxis1));
        EXPECT_EQ(seen, (std::vector<int64_t> {-10, 0, 20, 20, 0, 10, 0}));
        EXPECT_EQ(state->lastSource.load(), ScrollTapState::trackpad);
    }

    TEST_F(ScrollTapThreadTest, OneWheelLineGlidesOutInEightyFourTicks)
    {
        state->smoothScrolling = true;
        mac->scrolling().wheel(1);
        // One line queues 48 pixels, and the first tick moves nothing. The next tick owes 48 × (1
        // - e^(-1/18)) ≈ 2.59, so it posts 2 and carries 0.59. The one after reaches 3.04 and
        // posts 3. Whole pixels sum to 47 because the final fraction is dropped.
        step(0);
        EXPECT_TRUE(glided().empty());
        for (int t = 2; t <= 83; ++t)
            step(1.0 / 120);
        EXPECT_TRUE(gliding()) << "still gliding after the 83rd tick";
        step(1.0 / 120);
        EXPECT_FALSE(gliding()) << "ended on the 84th";
        auto moves = glided();
        ASSERT_GE(moves.size(), 4u);
        std::vector<int64_t> first;
        int64_t total = 0;
        for (const auto& [y, x] : moves) {
            if (first.size() < 4)
                first.push_back(y);
            total += y;
            EXPECT_EQ(x, 0);
        }
        EXPECT_EQ(first, (std::vector<int64_t> {2, 3, 2, 2}));
        EXPECT_EQ(total, 47);
    }

} // namespace
} // namespace irvo::test
