#include "AppKitFixture.h"

#include "appkit/Compositor.h"
#include "support/TempHome.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

struct CompositorMemoryTest : test::AppKitFixture {
    CompositorMemoryTest()
    {
        // Only the windows each case makes.
        for (const auto& w : mac->windowServer().windowList(WindowListOption::all))
            if (!mac->windowServer().isOwn(w.number))
                mac->appWindows().close(w.number);
    }
    uint32_t builtIn() const { return mac->screens().screens().front().number; }
    ui::Compositor compositor {platform()};
};

// However many of the simulated apps' windows a screen shows, the pictures
// kept of them stay within the count and the weight: the least recently
// drawn go first.
TEST_F(CompositorMemoryTest, TheAppsWindowPicturesStayWithinTheirBounds)
{
    struct Case {
        const char* name;
        int windows;
        Size size;
        double step; // each window this far from the last, all partly in sight
        double scale;
        size_t kept;
    };
    const auto music = mac->workspace().launch("com.apple.Music");
    for (const Case& c : {
             Case {"more windows than the count", 20, {120, 80}, 40, 1, ui::Compositor::maxAppWindows},
             Case {"heavier than the weight", 4, {1200, 800}, 60, 2, 3},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> windows;
        for (int i = 0; i < c.windows; ++i)
            windows.push_back(mac->windowServer().addAppWindow(
                music, "Pencere " + std::to_string(i),
                Rect(40 + i * c.step, 60 + i * c.step / 2, c.size.width, c.size.height)));
        mac->runUntilIdle();
        ASSERT_TRUE(compositor.renderScreen(builtIn(), c.scale));
        const auto kept = compositor.keptPictures();
        EXPECT_EQ(kept.appWindowCount, c.kept);
        EXPECT_LE(kept.appWindows, ui::Compositor::maxAppWindowBytes);
        for (uint32_t w : windows)
            mac->appWindows().close(w);
        mac->runUntilIdle();
        ASSERT_TRUE(compositor.renderScreen(builtIn(), c.scale));
        EXPECT_EQ(compositor.keptPictures().appWindowCount, 0u) << "closed windows are forgotten";
    }
}

// What a window shows is kept for its next frame; a screenshot at another
// scale keeps nothing, and leaves the window's picture as it was.
TEST_F(CompositorMemoryTest, AScreenshotAtAScaleNoWindowShowsKeepsNoPicture)
{
    test::TempHome dir;
    ASSERT_TRUE(compositor.writePNG(builtIn(), dir.path() / "alone.png", 1));
    EXPECT_EQ(compositor.keptPictures().screens, 0u);
    EXPECT_EQ(compositor.keptPictures().desktops, 0u);

    ui::ScreenDamage damage;
    ASSERT_TRUE(compositor.renderScreen(builtIn(), 0.75, 0, damage));
    const auto shown = compositor.keptPictures();
    EXPECT_GT(shown.screens, 0u);
    EXPECT_GT(shown.desktops, 0u);
    ASSERT_TRUE(compositor.writePNG(builtIn(), dir.path() / "shot.png", 1));
    EXPECT_EQ(compositor.keptPictures().screens, shown.screens);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));

    // The window's next frame goes on from its own picture: only what the
    // screenshot drew again at its scale (the menu bar, the Dock) is repainted.
    ui::ScreenDamage next;
    const ui::Bitmap frame = compositor.renderScreen(builtIn(), 0.75, damage.serial, next);
    EXPECT_LT(compositor.lastStats().pixelsDrawn, int64_t(frame.pixelWidth()) * frame.pixelHeight() / 4);
    // At the scale a window shows, a screenshot is taken from its picture.
    ASSERT_TRUE(compositor.writePNG(builtIn(), dir.path() / "same.png", 0.75));
    EXPECT_EQ(compositor.keptPictures().screens, shown.screens);
}

} // namespace
