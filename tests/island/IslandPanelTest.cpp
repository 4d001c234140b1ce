/*
 * Checks the panel that NotchIsland hangs over the built-in display's notch: its frame in both
 * coordinate systems, its window flags and creation spec, and the island shape drawn inside it. It
 * also checks how the panel moves or disappears when the screen list changes, and how the enabled
 * switch builds it, tears it down and stores the choice. Each test works through island() and the
 * simulated Mac from IslandFixture, running the loop until idle where a change reaches the panel
 * asynchronously.
 */
#include "IslandFixture.h"

#include "base/Defaults.h"
#include "ui/Inspect.h"

using namespace irvo;
using platform::Point;
using platform::Rect;
using Live = NotchIsland::Live;

namespace {

struct IslandPanelTest : test::IslandFixture {
    // Looks the window number up in the window server's on-screen list, so a panel that was closed
    // or ordered out no longer counts.
    bool onScreen(uint32_t window)
    {
        for (const auto& w : mac->windowServer().windowList(platform::WindowListOption::onScreenOnly))
            if (w.number == window)
                return true;
        return false;
    }
};

TEST_F(IslandPanelTest, ThePanelHangsOverTheNotch)
{
    auto& panel = *island().panel();
    EXPECT_EQ(island().notch(), (platform::Size {W, H}));
    EXPECT_EQ(island().screenFrame(), Rect(0, 0, 1512, 982));
    // L.maxX + notch/2 − 380 = 663.5 + 92.5 − 380; the top on the screen's top.
    EXPECT_EQ(panel.frame(), Rect(376, 982 - 340, 760, 340));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.ignoresMouseEvents()) << "clicks pass through until hovered";
    EXPECT_FALSE(panel.canBecomeKey());
    EXPECT_TRUE(panel.acceptsFirstMouse());
    EXPECT_TRUE(panel.isNonactivating());
    // The spec records what the panel was created with. Its frame uses the window server's
    // top-left origin, so the same panel sits at y 0 there, while frame() above reports 982 − 340
    // = 642 from the bottom.
    auto spec = panelSpec();
    EXPECT_EQ(spec.level, 25);
    EXPECT_EQ(spec.collectionBehavior, 337u);
    EXPECT_FALSE(spec.opaque);
    EXPECT_FALSE(spec.hasShadow);
    EXPECT_EQ(spec.frame, Rect(376, 0, 760, 340)) << "top-left on the window server";
}

TEST_F(IslandPanelTest, ThePanelShowsTheIslandAtItsSizeBelowTheTopEdge)
{
    // The island's shape as drawn: its size, and its middle on the notch's
    // (the panel's 380) to the half point that pixel alignment takes.
    auto expectShape = [&](platform::Size size, const char* what) {
        mac->runUntilIdle();
        const auto frame = island().panel()->host()->find(ui::Query::id(std::string("island"))).frame();
        EXPECT_EQ(frame.size(), size) << what;
        EXPECT_NEAR(frame.midX(), 380, 0.5) << what;
        EXPECT_EQ(frame.y, 0) << what;
    };
    // At idle the shape is the notch's size less 8 points of width, so it stays hidden inside the
    // notch. Setting a call then makes the drawn shape follow island().size().
    expectShape({W - 8, H}, "idle: hidden in the notch");
    island().call = aCall();
    expectShape(island().size(), "the view follows the model");
    EXPECT_GT(island().size().width, W + 100);
}

TEST_F(IslandPanelTest, FollowsTheNotchedScreenWhereverItIsInTheList)
{
    // The island is built before the screens change, so the test checks that it follows a change
    // and not just the screen it started on.
    island();
    // The external display becomes the primary; the built-in one sits to its right.
    auto builtin = sim::SimScreens::builtinNotched();
    // Every rect of the built-in screen moves by the external display's width, including the
    // optional auxiliary areas, so the notch is found at the new place.
    builtin.frame.x += 1920;
    builtin.visibleFrame.x += 1920;
    builtin.auxiliaryTopLeftArea->x += 1920;
    builtin.auxiliaryTopRightArea->x += 1920;
    mac->screens().setScreens({sim::SimScreens::external(2, Rect(0, 0, 1920, 1080)), builtin});
    mac->runUntilIdle();
    ASSERT_TRUE(island().panel());
    // The panel keeps its 376 offset within the built-in screen. In top-left coordinates its y is
    // the gap between the 1080-high primary's top and the 982-high built-in's top, which is 98.
    EXPECT_EQ(island().panel()->frame(), Rect(1920 + 376, 982 - 340, 760, 340));
    EXPECT_EQ(island().screenFrame(), builtin.frame);
    EXPECT_EQ(panelSpec().frame.y, 1080 - 982) << "on the built-in screen, whose top is lower";

    // No notched screen at all: no panel, and banners are ignored.
    mac->screens().setScreens({sim::SimScreens::external(2, Rect(0, 0, 1920, 1080))});
    mac->runUntilIdle();
    EXPECT_EQ(island().panel(), nullptr);
    island().show(NotchIsland::Banner::Copied {"x"}, 1.8);
    EXPECT_EQ(island().banner(), std::nullopt);
}

TEST_F(IslandPanelTest, TurningTheIslandOffTearsEverythingDownAndOnBuildsItAgain)
{
    mac->privacy().setTrusted(true);
    island().call = aCall();
    moveTo(notchTop());
    island().expanded = Live::call();
    ASSERT_TRUE(island().hovering());
    const auto oldWindow = island().panel()->windowNumber();

    // Assigning false tears down the panel, mouse tap, hover timer and expanded state with no loop
    // run in between, and stores the choice under enabledKey.
    island().isEnabled = false;
    EXPECT_EQ(island().panel(), nullptr);
    EXPECT_EQ(island().mouseTap(), nullptr);
    EXPECT_EQ(mac->events().tapCount(), 0u);
    EXPECT_FALSE(island().isHoverTimerRunning());
    EXPECT_FALSE(island().hovering());
    EXPECT_EQ(island().expanded.get(), std::nullopt);
    EXPECT_FALSE(onScreen(oldWindow));
    // Each boolValue default is the opposite of the expected value, so a key that was never
    // written fails the check.
    EXPECT_FALSE(mac->defaults().boolValue(NotchIsland::enabledKey, true));

    island().isEnabled = true;
    ASSERT_TRUE(island().panel());
    EXPECT_TRUE(island().panel()->isVisible());
    EXPECT_NE(island().mouseTap(), nullptr);
    EXPECT_EQ(mac->events().tapCount(), 1u);
    EXPECT_TRUE(mac->defaults().boolValue(NotchIsland::enabledKey, false));
}

TEST_F(IslandPanelTest, AStoredOffKeepsThePanelAway)
{
    // Stored before island() first builds the island, so the value is read when the island is
    // made.
    mac->defaults().set(NotchIsland::enabledKey, false);
    EXPECT_FALSE(island().isEnabled());
    EXPECT_EQ(island().panel(), nullptr);
}

} // namespace
