#include "IslandFixture.h"

#include "island/IslandFit.h"

#include <cmath>

using namespace irvo;
using platform::Point;
using Live = NotchIsland::Live;

namespace {

// The pointer's way onto and off the island, on a simulated Mac that lets the
// app watch input (an event tap) or not (the monitors stand in).
struct HoverTest : test::IslandFixture {
    static constexpr double midX = 756; // the notch's middle
    static constexpr Point away {756, 300};
    void trust() { mac->privacy().setTrusted(true); }
    void tick(int n = 1) { advance(n * NotchIsland::hoverInterval); }
};

TEST_F(HoverTest, TheEntryAreaIsTheIslandAsShownWithMargins)
{
    trust();
    struct Row {
        const char* name;
        std::function<void(NotchIsland&)> setup;
        double inside; // farthest distance from the middle that enters
        double outside; // nearest that does not
    };
    // A compact call reaches the notch's half (92.5) and a wing a side.
    const double call = std::floor(92.5 + island::fit::compactWing() + 8);
    const std::vector<Row> rows {
        // Idle: the notch (92.5 a side) and 8 points more.
        {"idle", [](auto&) {}, 100, 101},
        // A compact call: its half and 8.
        {"a compact call", [](auto& i) { i.call = aCall(); }, call, call + 1},
        // With a bubble, the notch's height and 4 more on each side.
        {"a call with a secondary transfer",
         [](auto& i) {
             i.call = aCall();
             i.transfer = aTransfer();
         },
         call + 36, call + 37},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dropIsland();
        moveTo(away);
        row.setup(island());
        moveTo({midX + row.outside, 10});
        moveTo({midX - row.outside - 0.5, 10});
        EXPECT_FALSE(island().hovering());
        moveTo({midX + row.inside, 31});
        EXPECT_TRUE(island().hovering());
    }
    // Not below the island's height either.
    dropIsland();
    moveTo({midX, 33});
    EXPECT_FALSE(island().hovering());
    moveTo({midX, 0});
    EXPECT_TRUE(island().hovering());
}

TEST_F(HoverTest, HoveringOpensThePanelToClicksAndEndsAfterFiveMissedTicks)
{
    trust();
    island().call = aCall();
    moveTo(notchTop());
    ASSERT_TRUE(island().hovering());
    EXPECT_FALSE(island().panel()->ignoresMouseEvents());
    EXPECT_TRUE(island().isHoverTimerRunning());
    island().expanded = Live::call();

    // Within the 8-point exit margin of the hovered compact island (154.5 a side).
    placePointer({midX + 162, 10});
    tick(10);
    EXPECT_TRUE(island().hovering()) << "the exit margin is wider than the entry's";

    // Four misses, back on the fifth tick: still hovering, the count starts over.
    placePointer(away);
    tick(4);
    placePointer(notchTop());
    tick();
    placePointer(away);
    tick(4);
    EXPECT_TRUE(island().hovering());
    EXPECT_EQ(island().expanded.get(), Live::call());

    tick();
    EXPECT_FALSE(island().hovering()) << "the fifth miss in a row";
    EXPECT_EQ(island().expanded.get(), std::nullopt) << "ending the hover collapses";
    EXPECT_TRUE(island().panel()->ignoresMouseEvents());
    EXPECT_FALSE(island().isHoverTimerRunning());
}

TEST_F(HoverTest, WithoutATapTheMonitorsWatchThePointer)
{
    // The app may not watch input: the tap is refused.
    island();
    EXPECT_EQ(island().mouseTap(), nullptr);
    EXPECT_TRUE(island().usesMonitors());
    EXPECT_EQ(mac->events().tapCount(), 0u);

    moveTo(notchTop()); // over another app's menu bar: the global monitor
    EXPECT_TRUE(island().hovering());
    placePointer(away);
    tick(5);
    EXPECT_FALSE(island().hovering());

    // Turning the island off and on again keeps the one pair of monitors.
    island().isEnabled = false;
    island().isEnabled = true;
    EXPECT_TRUE(island().usesMonitors());
    moveTo(notchTop());
    EXPECT_TRUE(island().hovering());
}

TEST_F(HoverTest, ATapTheSystemDisabledIsEnabledAgain)
{
    trust();
    island();
    ASSERT_TRUE(island().mouseTap());
    mac->events().disableTapByTimeout(0);
    mac->runUntilIdle();
    EXPECT_TRUE(island().mouseTap()->isEnabled());
    moveTo(notchTop());
    EXPECT_TRUE(island().hovering());
}

} // namespace
