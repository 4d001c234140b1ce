/*
 * Checks host::ScreenLayout, which places the Mac's screens in a window: fit picks one scale and a
 * window rectangle per screen, preferredWindowSize gives the window size that layout wants, and
 * toGlobal maps a window pixel back to a global point. Screens sit in one row, ordered by global
 * x, with a gap set by the third argument. They are never drawn above 1:1 unless a View asks for a
 * scale. A View that names an absent screen shows all screens.
 */
#include "host/ScreenLayout.h"
#include "sim/SimScreens.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::platform;

namespace {

std::vector<ScreenInfo> defaultScreens()
{
    // The external screen's frame starts at the built-in one's right edge with y 0, so the two
    // touch side by side.
    auto builtin = sim::SimScreens::builtinNotched(1);
    return {builtin, sim::SimScreens::external(2, Rect(builtin.frame.maxX(), 0, 1920, 1080))};
}

TEST(ScreenLayoutTest, ScreensSitSideBySideScaledToFitAndCentred)
{
    // The row is 1512 + 8 + 1920 = 3432 points wide in a 1592-pixel width (1600 minus the 8 gap),
    // which sets the scale; the row is 1080 × scale ≈ 501 high and is centred vertically at (1000
    // − 501) / 2 → 249.
    auto layout = host::ScreenLayout::fit(defaultScreens(), {1600, 1000}, 8);
    EXPECT_NEAR(layout.scale, 1592.0 / 3432, 1e-9);
    ASSERT_EQ(layout.placements.size(), 2u);
    EXPECT_EQ(layout.placements[0].number, 1u);
    EXPECT_EQ(layout.placements[0].global, Rect(0, 0, 1512, 982));
    // Both screens' tops sit at y 249; 1512 × 0.4639 ≈ 701 wide and 982 × 0.4639 ≈ 456 high.
    EXPECT_EQ(layout.placements[0].inWindow, Rect(0, 249, 701, 456));
    EXPECT_EQ(layout.placements[1].global, Rect(1512, -98, 1920, 1080)); // top-left: it stands taller than the primary
    // Starts after the primary's 701 pixels plus the 8 gap; 1920 × scale rounds to 891, so it ends
    // exactly at 1600.
    EXPECT_EQ(layout.placements[1].inWindow, Rect(709, 249, 891, 501));

    // Never drawn larger than 1:1; a screen to the left of the primary comes first.
    auto screens = defaultScreens();
    screens[1].frame = Rect(-800, 0, 800, 600);
    // Natural width 800 + 8 + 1512 = 2320 fits in 4000, so the scale stays 1 rather than growing.
    auto big = host::ScreenLayout::fit(screens, {4000, 3000}, 8);
    EXPECT_EQ(big.scale, 1);
    EXPECT_EQ(big.placements[0].number, 2u);
    // Horizontally centred at 840; vertically (3000 − 982) / 2 = 1009, using the taller built-in
    // screen's height.
    EXPECT_EQ(big.placements[0].inWindow, Rect(std::floor((4000 - 2320.0) / 2), 1009, 800, 600));
    EXPECT_EQ(host::ScreenLayout::preferredWindowSize(screens, {4000, 3000}, 8), (Size {2320, 982}));
    // Width is used up, so only the height shrinks to the 501-pixel row.
    EXPECT_EQ(host::ScreenLayout::preferredWindowSize(defaultScreens(), {1600, 1000}, 8), (Size {1600, 501}));
}

TEST(ScreenLayoutTest, OneScreenAloneStaysReadableOrTakesTheScaleAskedFor)
{
    const host::ScreenLayout::View builtin {.only = 1};
    // The built-in screen alone at 1:1 fits inside 1600×1000, so that is the size asked for.
    EXPECT_EQ(host::ScreenLayout::preferredWindowSize(defaultScreens(), {1600, 1000}, 8, builtin), (Size {1512, 982}));
    auto fitted = host::ScreenLayout::fit(defaultScreens(), {1512, 982}, 8, builtin);
    ASSERT_EQ(fitted.placements.size(), 1u);
    EXPECT_EQ(fitted.scale, 1);
    EXPECT_EQ(fitted.placements[0].inWindow, Rect(0, 0, 1512, 982));

    // A small window shows the top-left part, never below the readable scale.
    auto small = host::ScreenLayout::fit(defaultScreens(), {600, 400}, 8, builtin);
    EXPECT_EQ(small.scale, host::ScreenLayout::readableScale);
    // 1512 × 0.75 and 982 × 0.75 round to 1134×737, which is wider than the 600-pixel window; the
    // rest is cut off, not scaled further.
    EXPECT_EQ(small.placements[0].inWindow, Rect(0, 0, 1134, 737));
    // No readable size fits, so the window keeps the size it was given.
    EXPECT_EQ(host::ScreenLayout::preferredWindowSize(defaultScreens(), {600, 400}, 8, builtin), (Size {600, 400}));

    // A fixed scale wins, above 1:1 too; a screen that is not there shows all.
    auto large = host::ScreenLayout::fit(defaultScreens(), {4000, 3000}, 8, {.only = 2, .scale = 1.5});
    EXPECT_EQ(large.scale, 1.5);
    // 1920 × 1.5 = 2880.
    EXPECT_EQ(large.placements[0].inWindow.width, 2880);
    EXPECT_EQ(host::ScreenLayout::fit(defaultScreens(), {1600, 1000}, 8, {.only = 9}).placements.size(), 2u);
}

TEST(ScreenLayoutTest, WindowPixelsMapToGlobalPointsAndStopAtTheScreensEdges)
{
    // Same layout as the first test: the primary at x 0–701, the external from 709, both tops at y
    // 249.
    auto layout = host::ScreenLayout::fit(defaultScreens(), {1600, 1000}, 8);
    const double s = layout.scale;
    struct Case {
        Point pixel;
        Point global;
    };
    for (auto c : {
             // The primary's top-left pixel is global (0, 0); every other offset is divided by the
             // scale.
             Case {{0, 249}, {0, 0}},
             Case {{100, 349}, {100 / s, 100 / s}},
             Case {{709, 249}, {1512, -98}},
             Case {{709 + 50, 249 + 20}, {1512 + 50 / s, -98 + 20 / s}},
             Case {{704, 300}, {700 / s, 51 / s}}, // in the gap, nearer the primary: its last column
             Case {{706, 300}, {1512, -98 + 51 / s}}, // …nearer the external
             Case {{100, 0}, {100 / s, 0}}, // above the row
             Case {{100, 990}, {100 / s, 455 / s}}, // below the primary: its last row
             Case {{1599, 999}, {1512 + 890 / s, -98 + 500 / s}},
         }) {
        SCOPED_TRACE(testing::Message() << c.pixel.x << "," << c.pixel.y);
        // Pixels in the gap or outside the row are clamped to the nearest screen's last column or
        // row instead of being rejected.
        auto p = layout.toGlobal(c.pixel);
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->x, c.global.x, 1e-6);
        EXPECT_NEAR(p->y, c.global.y, 1e-6);
    }
    // With no screens there is nothing to map onto, so toGlobal returns no point.
    EXPECT_FALSE(host::ScreenLayout::fit({}, {800, 600}).toGlobal({1, 1}));
}

} // namespace
