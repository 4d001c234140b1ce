#include "base/RunLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace irvo::base;

namespace {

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
    auto timer = Timer::schedule(loop, seconds(1), true, [&] { ++ticks; });
    loop.advance(seconds(3.5));
    EXPECT_EQ(ticks, 3);
    timer.invalidate();
    loop.advance(seconds(3));
    EXPECT_EQ(ticks, 3);
}

// Work slower than its timer's interval (an animation frame on a slow build)
// is due again as soon as it ends: settling the loop must still return.
TEST_F(RunLoopTest, RunUntilIdleRunsOnlyWhatWasDueWhenCalled)
{
    int frames = 0;
    auto timer = Timer::schedule(loop, seconds(1.0 / 60), true, [&] {
        ++frames;
        clock.setUptime(clock.uptime() + seconds(0.05));
    });
    clock.setUptime(seconds(0.02));
    loop.runUntilIdle();
    EXPECT_EQ(frames, 1);
}

TEST_F(RunLoopTest, StopEndsARunWhoseTimerIsAlwaysDue)
{
    int frames = 0;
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
        auto owned = Timer::schedule(loop, seconds(1), true, [&] { ++ticks; });
    }
    auto oneShot = std::make_unique<Timer>(Timer::schedule(loop, seconds(1), false, [&] { ++ticks; }));
    oneShot.reset();
    loop.advance(seconds(5));
    EXPECT_EQ(ticks, 0);
}

TEST_F(RunLoopTest, TimerMayInvalidateItselfFromItsCallback)
{
    int ticks = 0;
    Timer timer;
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
    loop.postAfter(seconds(30), [] {});
    std::thread other([&] {
        std::unique_lock lock(wait.mutex);
        wait.changed.wait(lock, [&] { return wait.entered > 0; });
        lock.unlock();
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    other.join();
    loop.setIdleWait(nullptr);
    ASSERT_TRUE(wait.firstTimeout);
    EXPECT_GT(*wait.firstTimeout, seconds(20));
    EXPECT_LE(*wait.firstTimeout, seconds(30));
    EXPECT_LT(clock.uptime(), seconds(20)) << "the post ended the wait";
}

} // namespace
