#include "AppKitFixture.h"

#include "appkit/AppKit.h"
#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "support/TempHome.h"
#include "ui/Backdrop.h"
#include "ui/Views.h"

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

// However many of the simulated apps' windows a screen has shown, the
// pictures kept of them stay within the count and the weight: the least
// recently drawn go first.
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
        for (int i = 0; i < c.windows; ++i) {
            // Each drawn whole as it comes, before the next covers it.
            windows.push_back(mac->windowServer().addAppWindow(
                music, "Pencere " + std::to_string(i),
                Rect(40 + i * c.step, 60 + i * c.step / 2, c.size.width, c.size.height)));
            mac->runUntilIdle();
            ASSERT_TRUE(compositor.renderScreen(builtIn(), c.scale));
        }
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

// When a window goes away, what the caches kept that nothing used again
// within the sweep's delay goes: the pictures of windows still drawn stay,
// those of windows no frame drew since are dropped.
TEST_F(CompositorMemoryTest, AWindowGoingAwayLetsGoOfWhatNothingUsedSince)
{
    const auto music = mac->workspace().launch("com.apple.Music");
    const uint32_t first = mac->windowServer().addAppWindow(music, "Bir", Rect(40, 60, 300, 200));
    mac->windowServer().addAppWindow(music, "İki", Rect(400, 60, 300, 200));
    ui::Panel panel(platform(), ui::PanelOptions {.contentSize = {120, 80}, .origin = Point {600, 300}});
    panel.setContent(ui::View(ui::Color(0.2, 0.4, 0.6)));
    panel.orderFrontRegardless();
    mac->runUntilIdle();
    ASSERT_TRUE(compositor.renderScreen(builtIn(), 1));
    ASSERT_EQ(compositor.keptPictures().appWindowCount, 2u);

    const auto delay = base::seconds(ui::appkit::State::sweepDelay);
    // The window drawn again after the panel went stays; the other goes.
    panel.orderOut();
    mac->runUntilIdle();
    mac->windowServer().setTitle(first, "Yeni");
    ASSERT_TRUE(compositor.renderScreen(builtIn(), 1));
    mac->advance(delay / 2);
    EXPECT_EQ(compositor.keptPictures().appWindowCount, 2u) << "not before the delay";
    mac->advance(delay / 2);
    EXPECT_EQ(compositor.keptPictures().appWindowCount, 1u);

    // Nothing drawn since: none kept, and each drawn again when next needed.
    panel.orderFrontRegardless();
    mac->runUntilIdle();
    panel.orderOut();
    mac->advance(delay);
    EXPECT_EQ(compositor.keptPictures().appWindowCount, 0u);
    mac->windowServer().setTitle(first, "Bir");
    mac->runUntilIdle();
    ASSERT_TRUE(compositor.renderScreen(builtIn(), 1));
    EXPECT_EQ(compositor.keptPictures().appWindowCount, 1u);
}

// A material panel shown again soon over the same screen is neither drawn
// nor blurred again; once a sweep finds them unused, its picture and its
// backdrop are let go of, and the next showing makes both afresh.
TEST_F(CompositorMemoryTest, APanelBackSoonReusesItsPictureAndBackdropUntilTheSweep)
{
    ui::Panel panel(platform(), ui::PanelOptions {.contentSize = {200, 120}, .origin = Point {300, 300}});
    panel.setContent(ui::View(ui::Rectangle().fill(ui::Paint::material(ui::Material::regular))));
    const auto show = [&] {
        panel.orderFrontRegardless();
        mac->runUntilIdle();
        EXPECT_TRUE(compositor.renderScreen(builtIn(), 2));
        return ui::materialRecord(panel.snapshot(2).surface())->generation;
    };
    const auto hide = [&] {
        panel.orderOut();
        mac->runUntilIdle();
        EXPECT_TRUE(compositor.renderScreen(builtIn(), 2));
    };
    const uint64_t drawn = show();
    const uint64_t blurs = compositor.backdropBlurs();
    hide();
    EXPECT_GT(panel.keptPictureBytes(), 0u);
    EXPECT_GT(compositor.keptPictures().backdrops, 0u);
    EXPECT_EQ(show(), drawn) << "drawn again";
    EXPECT_EQ(compositor.backdropBlurs(), blurs) << "blurred again";

    hide();
    // The sweep the first hiding started, then the one after it.
    mac->advance(base::seconds(2 * ui::appkit::State::sweepDelay));
    EXPECT_EQ(panel.keptPictureBytes(), 0u);
    EXPECT_EQ(compositor.keptPictures().backdrops, 0u);
    EXPECT_NE(show(), drawn);
    EXPECT_EQ(compositor.backdropBlurs(), blurs + 1);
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
