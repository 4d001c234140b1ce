/*
 * Checks writeBundleIcon and the effect of the icon it writes into the app bundle. The written PNG
 * must decode to a logo drawn on a transparent square with a tile margin, and a write into a
 * folder that cannot be made must fail with nothing left behind. Once the bundle carries the icon,
 * the Dock tile and the app's own workspace record must show it. Pixels are judged by luminance
 * thresholds, counting bright samples across a middle row, rather than by exact colours.
 */
#include "DelegateFixture.h"

#include "appkit/Compositor.h"
#include "shell/BundleIcon.h"
#include "sim/SimDock.h"
#include "ui/ImageDecoder.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Weights the components by the Rec. 709 luma coefficients. These tests treat below 0.2 as dark
// and above 0.9 or 0.95 as white.
double luminance(const ui::Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

struct BundleIconTest : test::DelegateFixture {
    std::filesystem::path iconFile() const
    {
        // The icon file sits in the simulated bundle's folder under the name the workspace uses
        // for bundle icons.
        return mac->workspace().bundleFolder(mac->application().bundlePath()) / sim::SimWorkspace::bundleIconFile;
    }
};

TEST_F(BundleIconTest, TheLogoIsWrittenOnATransparentSquareWithTheTilesMargin)
{
    ASSERT_TRUE(writeBundleIcon(iconFile(), 256));
    auto picture = ui::ImageDecoder::decode(test::readFile(iconFile()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 256);
    EXPECT_EQ(picture->pixelHeight(), 256);
    // The corner at (2, 2) is clear. Row 17 is already opaque because 6 % of 256 is about 15
    // pixels.
    EXPECT_EQ(picture->pixel(2, 2).a, 0) << "outside the tile";
    EXPECT_EQ(picture->pixel(128, 17).a, 1) << "the tile's top edge, 6 % in";
    EXPECT_LT(luminance(picture->pixel(128, 200)), 0.2) << "the dark tile under the bars";
    int white = 0;
    // The middle row is scanned from 16 to 239, inside the tile's margin, counting samples
    // brighter than 0.95.
    for (int x = 16; x < 240; ++x)
        white += luminance(picture->pixel(x, 128)) > 0.95;
    EXPECT_GT(white, 40) << "the six white bars across the middle";
    EXPECT_FALSE(std::filesystem::exists(iconFile().string() + ".partial"));

    // A folder that cannot be made is an error, and nothing is left behind.
    test::writeFile(home.path() / "blocker", "a file");
    auto failed = writeBundleIcon(home.path() / "blocker/Resources/AppIcon.png");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, "file.unwritable");
}

TEST_F(BundleIconTest, TheDockAndTheAppsOwnRecordShowTheLogoOnceTheBundleCarriesIt)
{
    ASSERT_TRUE(writeBundleIcon(iconFile()));
    mac->dock().start();
    launch();
    // Opened again through the app, the settings window makes it regular: in the Dock.
    application.window("main")->performClose();
    mac->runUntilIdle();
    application.reopen();
    mac->runUntilIdle();
    ASSERT_EQ(policy(), platform::ActivationPolicy::regular);
    const auto own = mac->workspace().currentApplication();
    ASSERT_TRUE(own.icon && own.icon->image) << "what the alerts and the window switcher draw";

    ui::Compositor compositor(mac->platform());
    // The screen is rendered at scale 2, so stepping 0.5 points visits every pixel along the
    // tile's middle row.
    auto screen = compositor.renderScreen(mac->screens().screens().front().number, 2);
    std::optional<platform::Rect> tile;
    for (const auto& icon : mac->dock().icons())
        if (icon.pid == own.processIdentifier)
            tile = icon.frame;
    ASSERT_TRUE(tile);
    // The logo's middle falls between two bars: dark, where the letter tile had its white letter.
    EXPECT_LT(luminance(screen.colorAt({tile->midX(), tile->midY()})), 0.2);
    int white = 0;
    for (double x = tile->minX(); x < tile->maxX(); x += 0.5)
        white += luminance(screen.colorAt({x, tile->midY()})) > 0.9;
    EXPECT_GT(white, 6) << "its white bars";
}

} // namespace
