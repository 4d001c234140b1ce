/*
 * Tests change notification on Property values, read tracking with nested ObservationTracker
 * scopes, deferred observation callbacks on a RunLoop, Signal connection lifetime during and after
 * emission, and synchronous NotificationCenter delivery. Each test builds its own Model, signal or
 * center and checks what its handlers recorded, so the tests share no state.
 */
#include "base/Observation.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo::base;

namespace {

// Property starts volume at 50, so the first assignment in EqualAssignmentNotifiesNobody is equal
// to the current value and must not notify.
struct Model {
    Property<int> volume {50};
    Property<bool> muted {false};
    Property<std::string> name {"Music"};
};

TEST(PropertyTest, EqualAssignmentNotifiesNobody)
{
    Model m;
    int changes = 0;
    auto sub = m.volume.observe([&](const int&) { ++changes; });
    // 50 to 50 fires nothing, 50 to 60 fires once and a second 60 fires nothing again, so changes
    // goes 0, 1, 1.
    m.volume = 50;
    EXPECT_EQ(changes, 0);
    m.volume = 60;
    m.volume = 60;
    EXPECT_EQ(changes, 1);
    m.volume.assign(60); // setters that act on every assignment
    // assign() skips the equality check, so the count reaches 2 although the value stays 60.
    EXPECT_EQ(changes, 2);
}

TEST(PropertyTest, TrackerSeesOnlyThePropertiesItRead)
{
    Model m;
    ObservationTracker outer;
    (void)m.name.get();
    {
        // Trackers nest: reads made while inner exists are credited to inner alone, so outer still
        // holds only name once inner is destroyed.
        ObservationTracker inner;
        (void)m.volume.get();
        (void)m.volume.get();
        (void)m.muted.peek();
        // Two get() calls on volume count as one read, and peek() is not recorded, which leaves
        // exactly one entry.
        EXPECT_EQ(inner.reads().size(), 1u);
        EXPECT_TRUE(inner.didRead(m.volume));
        EXPECT_FALSE(inner.didRead(m.muted));
    }
    EXPECT_EQ(outer.reads().size(), 1u);
    EXPECT_TRUE(outer.didRead(m.name));
}

TEST(PropertyTest, ObservationTrackingFiresOnceOnTheNextTurnWithNewValues)
{
    ManualClock clock;
    RunLoop loop(clock);
    Model m;
    std::vector<int> seen;
    // The first closure reads volume to register interest; the second closure is the change
    // handler and uses peek so it registers nothing itself.
    auto token = withObservationTracking(
        loop, [&] { (void)m.volume.get(); }, [&] { seen.push_back(m.volume.peek()); });
    m.muted = true; // not read: no effect
    m.volume = 10;
    m.volume = 20;
    // Neither assignment runs the handler at once; it waits for the loop to turn.
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    // Two assignments before the loop turns give one call, and that call sees 20, not 10.
    EXPECT_EQ(seen, (std::vector<int> {20}));
}

TEST(SignalTest, UnsubscribingDuringEmissionIsSafe)
{
    Signal<int> signal;
    std::vector<std::string> calls;
    // second is declared before first's handler, which resets it, so the reset cuts off a handler
    // that emit has not reached yet.
    Subscription second;
    auto first = signal.connect([&](int) {
        calls.push_back("first");
        second.reset();
    });
    second = signal.connect([&](int) { calls.push_back("second"); });
    Subscription late;
    auto third = signal.connect([&](int) {
        calls.push_back("third");
        if (!late)
            late = signal.connect([&](int) { calls.push_back("late"); });
    });
    // In emit(1), first resets second before its turn, and the connection third makes is not
    // called in the same emission; emit(2) calls late after third.
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string> {"first", "third"}));
    calls.clear();
    signal.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string> {"first", "third", "late"}));
}

TEST(SignalTest, SubscriptionOutlivingItsSignalIsHarmless)
{
    // sub is declared outside the block, so it outlives the signal it was connected to.
    Subscription sub;
    {
        Signal<> signal;
        sub = signal.connect([] {});
    }
    // Resetting after the signal is destroyed must not touch it; reaching SUCCEED is the whole
    // check.
    sub.reset();
    SUCCEED();
}

TEST(NotificationCenterTest, DeliversSynchronouslyInOrderWithTypedObject)
{
    NotificationCenter center;
    std::vector<std::string> got;
    // objectAs<int> yields nothing when the posted object is a string, so the second post logs
    // ignored.
    auto a = center.addObserver("app.irvo.openPage", [&](const Notification& n) {
        if (auto page = n.objectAs<int>())
            got.push_back("page " + std::to_string(*page));
        else
            got.push_back("ignored");
    });
    auto b = center.addObserver("app.irvo.openPage", [&](const Notification&) { got.push_back("second"); });
    center.post("app.irvo.openPage", 3);
    center.post("app.irvo.openPage", std::string("not a page"));
    center.post("other");
    // Both observers run in registration order before post returns, and the post to other reaches
    // neither.
    EXPECT_EQ(got, (std::vector<std::string> {"page 3", "second", "ignored", "second"}));
}

} // namespace
