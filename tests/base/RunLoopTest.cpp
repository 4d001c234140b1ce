/*
 * Tests drive RunLoop on a ManualClock, where advance moves virtual time and runs work in deadline
 * order, and twice on a RealClock. They cover ordering of posted and delayed work, cancellation,
 * Timer repetition, ownership and self-invalidation, shared ticks that line up polls of one
 * period, the end of runUntilIdle and run under an always-due timer, posting from other threads,
 * and an installed IdleWait that the loop blocks in and that a post from another thread ends.
 */
#include "base/RunLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace irvo::base;

namespace {

// Each test gets a fresh clock and loop; note returns a closure that appends its label, so order
// records the sequence the work actually ran in.
struct RunLoopTest : ::testing::Test {
    ManualClock clock;
    RunLoop loop {clock};
    std::vector<std::string> order;
    std::function<void()> note(std::string s)
    {
        return [this, s] { order.push_back(s); };
    }
};

TEST_F(RunLoopTest, DelayedItemsFireInDeadlineOrderAndFifoOnTies)
{
    loop.postAfter(seconds(0.5), note("b@0.5"));
    loop.postAfter(seconds(0.2), note("a@0.2"));
    loop.postAfter(seconds(0.5), note("c@0.5"));
    loop.post(note("now"));
    loop.advance(seconds(0.3));
    EXPECT_EQ(order, (std::vector<std::string> {"now", "a@0.2"}));
    loop.advance(seconds(0.3));
    EXPECT_EQ(order, (std::vector<std::string> {"now", "a@0.2", "b@0.5", "c@0.5"}));
}

TEST_F(RunLoopTest, ItemsSeeTheClockAtTheirOwnDeadline)
{
    std::vector<double> seen;
    // Posted out of deadline order; each item must read uptime equal to its own deadline, so
    // advance steps the clock to each deadline in turn before setting it to 2.0 at the end.
    for (double d : {0.15, 0.05, 1.2})
        loop.postAfter(seconds(d), [&] { seen.push_back(toSeconds(clock.uptime())); });
    loop.advance(seconds(2));
    EXPECT_EQ(seen, (std::vector<double> {0.05, 0.15, 1.2}));
    EXPECT_DOUBLE_EQ(toSeconds(clock.uptime()), 2.0);
}

TEST_F(RunLoopTest, CancelledWorkItemNeverRuns)
{
    auto posted = WorkItem::make(note("posted"));
    auto delayed = WorkItem::make(note("delayed"));
    loop.post(posted);
    loop.postAfter(seconds(1), delayed);
    // posted is cancelled before the loop turns and delayed halfway to its deadline; neither may
    // run, and delayed still reports itself cancelled afterwards.
    posted->cancel();
    loop.advance(seconds(0.5));
    delayed->cancel();
    loop.advance(seconds(1));
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(delayed->isCancelled());
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalUntilInvalidated)
{
    int ticks = 0;
    // A one-second repeating timer over 3.5 seconds fires at 1, 2 and 3; after invalidate, three
    // more seconds add no tick.
    auto timer = Timer::schedule(loop, seconds(1), true, [&] { ++ticks; });
    loop.advance(seconds(3.5));
    EXPECT_EQ(ticks, 3);
    timer.invalidate();
    loop.advance(seconds(3));
    EXPECT_EQ(ticks, 3);
}

// Polls of one period started at odd moments wake the loop once between them,
// and each keeps its own period; faster timers (animation frames) stay exact.
TEST_F(RunLoopTest, SharedTicksKeepEachPollsPeriodAndWakeTheLoopOnce)
{
    EXPECT_FALSE(loop.sharedTicks()); // tests see exact deadlines unless they ask
    loop.setSharedTicks(true);
    struct Poll {
        double start;
        double interval;
        std::vector<Duration> fires;
        Timer timer;
    };
    // Four polls start at 0.13, 0.2, 0.37 and 0.61 with periods 1, 0.5, 0.4 and 1; setting the
    // clock before each schedule gives each timer a different starting point.
    std::array<Poll, 4> polls {{{0.13, 1.0, {}, {}}, {0.2, 0.5, {}, {}}, {0.37, 0.4, {}, {}}, {0.61, 1.0, {}, {}}}};
    for (auto& poll : polls) {
        clock.setUptime(seconds(poll.start));
        poll.timer = Timer::schedule(loop, seconds(poll.interval), true, [&] { poll.fires.push_back(clock.uptime()); });
    }
    std::vector<Duration> frames;
    // With shared ticks on, a 1/60 s timer must still fire exactly one interval apart, as the last
    // check shows.
    auto frame = Timer::schedule(loop, seconds(1.0 / 60), true, [&] { frames.push_back(clock.uptime()); });
    loop.advance(seconds(10));

    std::set<Duration> wakes;
    for (const auto& poll : polls) {
        SCOPED_TRACE(poll.start);
        ASSERT_GE(poll.fires.size(), 8u);
        // The first fire keeps its delay, the second comes at most one
        // interval late, then every interval.
        EXPECT_NEAR(std::chrono::duration<double>(poll.fires[0]).count(), poll.start + poll.interval, 1e-6);
        // For the poll started at 0.13 with period 1, the first fire is at 1.13 and the second
        // falls at 2.13 or later but before 3.13.
        EXPECT_GE(poll.fires[1] - poll.fires[0], seconds(poll.interval));
        EXPECT_LT(poll.fires[1] - poll.fires[0], seconds(2 * poll.interval));
        for (size_t i = 2; i < poll.fires.size(); ++i)
            EXPECT_EQ(poll.fires[i] - poll.fires[i - 1], seconds(poll.interval));
        // A set keeps each fire time once, so fires shared by several polls count as one wake.
        wakes.insert(poll.fires.begin(), poll.fires.end());
    }
    // Both one-second polls fire together, on the half-second poll's ticks.
    EXPECT_EQ(
        std::vector(polls[0].fires.begin() + 1, polls[0].fires.end()),
        std::vector(polls[3].fires.begin() + 1, polls[3].fires.end()));
    // Every later fire of the first one-second poll is also a fire time of the half-second poll.
    for (auto fire : std::vector(polls[0].fires.begin() + 1, polls[0].fires.end()))
        EXPECT_TRUE(std::ranges::find(polls[1].fires, fire) != polls[1].fires.end());
    // Fewer distinct wakes than the half-second and 0.4-second polls fired in total shows that
    // some of their fires fell together.
    EXPECT_LT(wakes.size(), polls[1].fires.size() + polls[2].fires.size());
    ASSERT_GE(frames.size(), 2u);
    // The frame timer keeps its exact 1/60 s spacing while the polls share ticks.
    EXPECT_EQ(frames[1] - frames[0], seconds(1.0 / 60));
}

// Work slower than its timer's interval (an animation frame on a slow build)
// is due again as soon as it ends: settling the loop must still return.
TEST_F(RunLoopTest, RunUntilIdleRunsOnlyWhatWasDueWhenCalled)
{
    int frames = 0;
    // Each frame moves the clock on by 0.05 s, three times the 1/60 s interval, so the timer is
    // due again as soon as it returns.
    auto timer = Timer::schedule(loop, seconds(1.0 / 60), true, [&] {
        ++frames;
        clock.setUptime(clock.uptime() + seconds(0.05));
    });
    clock.setUptime(seconds(0.02));
    // runUntilIdle runs only what was due when it was called, so one frame runs and the call
    // returns instead of looping.
    loop.runUntilIdle();
    EXPECT_EQ(frames, 1);
}

TEST_F(RunLoopTest, StopEndsARunWhoseTimerIsAlwaysDue)
{
    int frames = 0;
    // The same always-due timer under run(): stop() from the third frame is the only way out, so
    // frames ends at exactly 3.
    auto timer = Timer::schedule(loop, seconds(1.0 / 60), true, [&] {
        clock.setUptime(clock.uptime() + seconds(0.05));
        if (++frames == 3)
            loop.stop();
    });
    clock.setUptime(seconds(0.02));
    loop.run();
    EXPECT_EQ(frames, 3);
}

TEST_F(RunLoopTest, TimerWhoseOwnerIsGoneDoesNothing)
{
    int ticks = 0;
    {
        // The timer is destroyed at the end of this block, and its repeating callback never fires.
        auto owned = Timer::schedule(loop, seconds(1), true, [&] { ++ticks; });
    }
    // The one-shot lives on the heap only so it can be destroyed before its deadline; five seconds
    // later neither timer has ticked.
    auto oneShot = std::make_unique<Timer>(Timer::schedule(loop, seconds(1), false, [&] { ++ticks; }));
    oneShot.reset();
    loop.advance(seconds(5));
    EXPECT_EQ(ticks, 0);
}

TEST_F(RunLoopTest, TimerMayInvalidateItselfFromItsCallback)
{
    int ticks = 0;
    Timer timer;
    // timer is declared before it is scheduled so the callback can capture it by reference and
    // invalidate itself on its second tick; ten seconds then give exactly 2.
    timer = Timer::schedule(loop, seconds(1), true, [&] {
        if (++ticks == 2)
            timer.invalidate();
    });
    loop.advance(seconds(10));
    EXPECT_EQ(ticks, 2);
}

TEST_F(RunLoopTest, PostIsSafeFromOtherThreads)
{
    std::atomic<int> count {0};
    std::vector<std::thread> threads;
    // Four threads post 1000 items each while the loop is not running; runUntilIdle then runs all
    // 4000 on this thread.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                loop.post([&] { ++count; });
        });
    for (auto& t : threads)
        t.join();
    loop.runUntilIdle();
    EXPECT_EQ(count.load(), 4000);
}

TEST(RealRunLoopTest, RunsTimersInRealTimeUntilStopped)
{
    RealClock clock;
    RunLoop loop(clock);
    int fired = 0;
    // In real time, one item at 0.02 s and a stop at 0.04 s, plus one post from another thread:
    // run returns after the stop, having run both increments, and at least 0.04 s have passed.
    loop.postAfter(seconds(0.02), [&] { ++fired; });
    loop.postAfter(seconds(0.04), [&] { loop.stop(); });
    std::thread other([&] { loop.post([&] { ++fired; }); });
    loop.run();
    other.join();
    EXPECT_EQ(fired, 2);
    EXPECT_GE(clock.uptime(), seconds(0.04));
}

// A loop that waits through someone else's wait (a window system's) gets the
// timeout of its next timer, and work posted from another thread ends the wait.
TEST(RealRunLoopTest, WaitsThroughAnInstalledIdleWaitThatPostsFromOtherThreadsEnd)
{
    // Wait records the first timeout the loop hands it, notifies a watcher that it has entered,
    // then blocks until wake() sets woken or the timeout passes; woken is cleared after each wait.
    struct Wait final : IdleWait {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken = false;
        int entered = 0;
        std::optional<Duration> firstTimeout;
        void wait(std::optional<Duration> timeout) override
        {
            std::unique_lock lock(mutex);
            if (++entered == 1)
                firstTimeout = timeout;
            changed.notify_all();
            // With no timeout the wait is capped at 60 seconds.
            changed.wait_for(lock, timeout.value_or(seconds(60)), [&] { return woken; });
            woken = false;
        }
        void wake() override
        {
            std::lock_guard lock(mutex);
            woken = true;
            changed.notify_all();
        }
    } wait;

    RealClock clock;
    RunLoop loop(clock);
    loop.setIdleWait(&wait);
    // The only pending timer is 30 s away, so the first wait's timeout must lie above 20 and at
    // most 30 seconds.
    loop.postAfter(seconds(30), [] {});
    // The helper waits until the loop has entered the idle wait and only then posts the stop, so
    // it is that post that must end the 30-second wait.
    std::thread other([&] {
        std::unique_lock lock(wait.mutex);
        wait.changed.wait(lock, [&] { return wait.entered > 0; });
        lock.unlock();
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    other.join();
    // The loop holds a pointer to this local wait, so it is detached before the test ends.
    loop.setIdleWait(nullptr);
    ASSERT_TRUE(wait.firstTimeout);
    EXPECT_GT(*wait.firstTimeout, seconds(20));
    EXPECT_LE(*wait.firstTimeout, seconds(30));
    EXPECT_LT(clock.uptime(), seconds(20)) << "the post ended the wait";
}

} // namespace
