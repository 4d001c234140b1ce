/*
 * Tests run coroutine Tasks on a RunLoop driven by a ManualClock. launch starts a task, sleepFor
 * suspends until virtual time passes or the task is cancelled, awaitCallback resumes a task on the
 * loop from a callback, and TaskSlot restarts its task only when the id changes. They also check
 * that destroying a loop destroys tasks still suspended in it, and that a slot's task keeps its
 * captured values alive until it ends.
 */
#include "base/Task.h"

#include <gtest/gtest.h>

#include <thread>

using namespace irvo::base;

namespace {

struct TaskTest : ::testing::Test {
    ManualClock clock;
    RunLoop loop {clock};
    std::vector<std::string> log;
};

// sleepFor yields true after the full delay and false when the task is cancelled, so each run
// appends exactly one of name:slept or name:cancelled.
Task<void> sleeper(std::vector<std::string>& log, Duration d, std::string name)
{
    bool slept = co_await sleepFor(d);
    log.push_back(name + (slept ? ":slept" : ":cancelled"));
}

TEST_F(TaskTest, SleepEndsAfterVirtualTime)
{
    // With a 0.12 s sleep nothing is logged at 0.1 s; at 0.12 s the entry appears and the handle
    // reports finished.
    auto handle = launch(loop, sleeper(log, seconds(0.12), "reveal"));
    loop.advance(seconds(0.1));
    EXPECT_TRUE(log.empty());
    loop.advance(seconds(0.02));
    EXPECT_EQ(log, (std::vector<std::string> {"reveal:slept"}));
    EXPECT_TRUE(handle.isFinished());
}

TEST_F(TaskTest, CancellationEndsASleepAtOnce)
{
    auto handle = launch(loop, sleeper(log, seconds(8), "crash check"));
    loop.advance(seconds(1));
    // Cancelling at 1 s resumes the sleeper on the next turn without moving the clock, so uptime
    // stays 1.0 and the later 10 s adds no second entry.
    handle.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string> {"crash check:cancelled"}));
    EXPECT_DOUBLE_EQ(toSeconds(clock.uptime()), 1.0);
    loop.advance(seconds(10));
    EXPECT_EQ(log.size(), 1u);
}

Task<int> twice(int v)
{
    co_await sleepFor(seconds(0.5));
    co_return v * 2;
}

Task<void> chain(std::vector<std::string>& log)
{
    // Each twice call sleeps 0.5 s, so the chain takes 1 s: 2 doubles to 4, then 4 to 8, and at
    // 0.9 s nothing is logged yet.
    int a = co_await twice(2);
    int b = co_await twice(a);
    log.push_back(std::to_string(b));
}

TEST_F(TaskTest, NestedTasksReturnValuesInOrder)
{
    launch(loop, chain(log));
    loop.advance(seconds(0.9));
    EXPECT_TRUE(log.empty());
    loop.advance(seconds(0.1));
    EXPECT_EQ(log, (std::vector<std::string> {"8"}));
}

Task<void> waitForCallback(std::vector<std::string>& log, std::function<void(std::function<void(std::string)>)> start)
{
    auto answer = co_await awaitCallback<std::string>(std::move(start));
    log.push_back(answer);
}

TEST_F(TaskTest, AwaitedCallbackResumesOnceOnTheLoopEvenFromAnotherThread)
{
    std::thread worker;
    // The worker calls done twice; the task resumes once, with the first value, and only on the
    // loop, which the second runUntilIdle turns after the join.
    launch(loop, waitForCallback(log, [&](std::function<void(std::string)> done) {
               worker = std::thread([done] {
                   done("granted");
                   done("again");
               });
           }));
    loop.runUntilIdle();
    worker.join();
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string> {"granted"}));
}

TEST_F(TaskTest, TaskSlotRestartsOnlyForANewId)
{
    TaskSlot<int> slot;
    // make returns a factory that captures log by reference and name by value, building a new
    // sleeper each time it is called.
    auto make = [&](std::string name) { return [&log = log, name] { return sleeper(log, seconds(1), name); }; };
    slot.restart(loop, 1, make("first"));
    loop.advance(seconds(0.5));
    // The same id 1 leaves the running task alone; id 2 at 0.7 s cancels it, so first logs
    // cancelled and second completes its full second.
    slot.restart(loop, 1, make("same id"));
    loop.advance(seconds(0.2));
    slot.restart(loop, 2, make("second"));
    loop.advance(seconds(2));
    EXPECT_EQ(log, (std::vector<std::string> {"first:cancelled", "second:slept"}));
}

TEST_F(TaskTest, LoopDestroysTasksStillSuspended)
{
    auto alive = std::make_shared<int>(1);
    std::weak_ptr<int> watch = alive;
    {
        ManualClock c;
        RunLoop inner(c);
        // The coroutine takes the last shared_ptr as its parameter; while it sleeps for 100 s the
        // int stays alive, and destroying inner must destroy the suspended frame and release it.
        launch(inner, [](std::shared_ptr<int> held) -> Task<void> {
            co_await sleepFor(seconds(100));
            (void)held;
        }(std::move(alive)));
        inner.runUntilIdle();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST_F(TaskTest, ASlotsTaskOwnsWhatItRunsAfterTheCallerLetsGo)
{
    auto capture = std::make_shared<std::string>("kept");
    std::weak_ptr<std::string> watch = capture;
    TaskSlot<int> slot;
    {
        // The local make and capture are gone before the sleep ends, yet the task still reads
        // capture, so the slot's task must keep these captures until it finishes.
        std::function<Task<void>()> make = [capture, this]() -> Task<void> {
            co_await sleepFor(seconds(1));
            log.push_back(*capture);
        };
        slot.restart(loop, 1, make);
    }
    capture.reset();
    loop.advance(seconds(0.5));
    ASSERT_FALSE(watch.expired()) << "the sleeping task still needs its captures";
    loop.advance(seconds(0.5));
    EXPECT_EQ(log, (std::vector<std::string> {"kept"}));
    loop.runUntilIdle();
    EXPECT_TRUE(watch.expired()) << "and lets them go when it ends";
}

} // namespace
