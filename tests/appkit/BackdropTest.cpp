/*
 * Checks the compositor's material backdrop over a window of three-point black and white stripes.
 * A floating material panel blurs what lies beneath it and lightens or darkens it by appearance,
 * and the blur stops at the panel's edges. Alpha fades both the blur and the tint. Rendered alone,
 * the material is its plain colour composited over the window background. A blur is computed again
 * only when the window beneath, the panel's frame or the appearance changes. Material over a
 * window's own background is never blurred.
 */
#include "AppKitFixture.h"

#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "platform/Appearance.h"
#include "ui/Views.h"

#include <cmath>

using namespace irvo;
using namespace irvo::platform;

namespace backdrop_test {

// Uses the Rec. 709 luma weights on the colour's r, g and b.
double luminance(const ui::Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// A panel of material over a window of black and white stripes 3 points wide,
// the sharpest content there is.
struct BackdropTest : test::AppKitFixture {
    // All frames are in global top-left points. The material (x 260..460, y 340..500) lies inside
    // the stripes (x 200..600, y 300..600), and the probe keeps a ten-point margin inside the
    // material.
    const Rect stripesFrame {200, 300, 400, 300};
    const Rect materialFrame {260, 340, 200, 160};
    // Inside the material, clear of its edges.
    const Rect probe {270, 350, 180, 140};

    std::unique_ptr<ui::Panel> panel(ui::View content, Rect topLeft, int32_t level)
    {
        // PanelOptions takes a bottom-left origin, so the top-left frame is converted against the
        // screens first.
        auto bottomLeft = toBottomLeft(topLeft, mac->screens().screens()).origin();
        auto p = std::make_unique<ui::Panel>(
            platform(), ui::PanelOptions {.contentSize = topLeft.size(), .origin = bottomLeft, .level = level});
        p->setContent(std::move(content));
        p->orderFrontRegardless();
        return p;
    }
    static ui::View stripes()
    {
        ui::Children bars;
        // 140 bars three points wide give 420 points, more than the 400-point window, so stripes
        // fill it.
        for (int i = 0; i < 140; ++i)
            bars.push_back(ui::View(i % 2 ? ui::Color::white() : ui::Color::black()).frame(ui::Frame {.width = 3}));
        return ui::HStack({.spacing = 0}, std::move(bars));
    }
    static ui::View material() { return ui::View(ui::Rectangle().fill(ui::Paint::material(ui::Material::regular))); }
    // The mean step of luminance from pixel to pixel along rows of `r`.
    static double sharpness(const ui::Bitmap& b, Rect r)
    {
        double sum = 0;
        int steps = 0;
        // Every tenth row is sampled, and within a row each neighbouring pair of pixels counts as
        // one step.
        for (double y = r.y; y < r.maxY(); y += 10)
            for (double x = r.x; x + 1 < r.maxX(); x += 1, ++steps)
                sum += std::abs(luminance(b.colorAt({x + 1, y})) - luminance(b.colorAt({x, y})));
        // On bare stripes the luminance jumps by 1 at every third pixel, so the mean is near 1/3.
        // The 0.2 check in the first test relies on this.
        return sum / steps;
    }
    static double meanLuminance(const ui::Bitmap& b, Rect r)
    {
        double sum = 0;
        int n = 0;
        for (double y = r.y; y < r.maxY(); y += 10)
            for (double x = r.x; x < r.maxX(); x += 1, ++n)
                sum += luminance(b.colorAt({x, y}));
        return sum / n;
    }
};

TEST_F(BackdropTest, MaterialBlursWhatLiesBeneathAndTintsItByAppearance)
{
    ui::Compositor compositor(platform());
    auto below = panel(stripes(), stripesFrame, WindowLevel::normal);
    mac->runUntilIdle();
    auto bare = compositor.renderScreen(1);
    const double sharp = sharpness(bare, probe), grey = meanLuminance(bare, probe);
    ASSERT_GT(sharp, 0.2) << "the stripes are sharp on their own";

    auto over = panel(material(), materialFrame, WindowLevel::floating);
    mac->runUntilIdle();
    // The same checks run at 1x and 2x scale.
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto light = compositor.renderScreen(1, scale);
        light.writePNG(outputDir() / ("backdrop-light@" + std::to_string(int(scale)) + "x.png"));
        // sharp/40 is under 0.01 of luminance per pixel, so the stripes' edges are gone.
        EXPECT_LT(sharpness(light, probe), sharp / 40) << "no edge of the stripes passes through";
        // Light lightens what shows through, dark darkens it.
        EXPECT_GT(meanLuminance(light, probe), grey + 0.15);
        mac->appearance().setSystemAppearance(AppearanceName::darkAqua);
        mac->runUntilIdle();
        auto dark = compositor.renderScreen(1, scale);
        dark.writePNG(outputDir() / ("backdrop-dark@" + std::to_string(int(scale)) + "x.png"));
        EXPECT_LT(sharpness(dark, probe), sharp / 40);
        EXPECT_LT(meanLuminance(dark, probe), grey - 0.15);
        // Going back to light gives the next scale the same starting appearance.
        mac->appearance().setSystemAppearance(AppearanceName::aqua);
        mac->runUntilIdle();
    }
    // The blur stays inside the panel: the stripes beside it keep their edges.
    auto b = compositor.renderScreen(1);
    // This strip (x 210..510, y 520..560) lies below the material but still within the stripes.
    EXPECT_GT(sharpness(b, Rect(210, 520, 300, 40)), sharp * 0.9);
    // Half faded, the panel's backdrop and tint are half there: the stripes
    // show through, softened.
    over->setAlphaValue(0.5);
    b = compositor.renderScreen(1);
    // At half alpha the sharpness must land between a fifth and 0.6 of the bare stripes.
    EXPECT_GT(sharpness(b, probe), sharp / 5);
    EXPECT_LT(sharpness(b, probe), sharp * 0.6);

    // The same panel drawn on its own keeps the plain colour of its material.
    auto alone = ui::renderView(material(), materialFrame.size());
    const auto plain = ui::materialColor(ui::Material::regular, ui::ColorScheme::light);
    const auto background = ui::Color::windowBackground().resolved(ui::ColorScheme::light);
    // The expected red is the material colour, weighted by its alpha, over the light window
    // background's red.
    EXPECT_NEAR(alone.colorAt({100, 80}).r, plain.r * plain.a + (1 - plain.a) * background.r, 0.01);
    EXPECT_EQ(alone.colorAt({10, 10}), alone.colorAt({190, 150})) << "an even wash";
}

TEST_F(BackdropTest, BlurIsKeptWhileNothingBeneathChanges)
{
    ui::Compositor compositor(platform());
    auto below = panel(stripes(), stripesFrame, WindowLevel::normal);
    // This window is far from the material, so moving it should not trigger a new blur.
    auto far = panel(ui::Color(0, 0.4, 1), Rect(1100, 500, 200, 150), WindowLevel::normal);
    auto over = panel(material(), materialFrame, WindowLevel::floating);
    mac->runUntilIdle();
    auto blurs = [&] { return compositor.backdropBlurs(); };
    // The first render computes the one backdrop blur for the single material panel.
    compositor.renderScreen(1);
    ASSERT_EQ(blurs(), 1u);

    struct Step {
        const char* what;
        std::function<void()> change;
        // more is the number of extra blurs a step may cost.
        uint64_t more;
    } steps[] = {
        {"nothing", [] {}, 0},
        {"a window elsewhere moved",
         [&] {
             far->setFrameOrigin({far->frame().x + 40, far->frame().y});
         },
         0},
        {"the panel's own content redrew",
         [&] {
             // Changing only the panel's own content leaves what lies beneath unchanged, so the
             // cached blur is reused.
             over->setContent(ui::ZStack({material(), ui::Text("Ses")}));
         },
         0},
        {"the window beneath moved",
         [&] {
             below->setFrameOrigin({below->frame().x + 5, below->frame().y});
         },
         1},
        {"the window beneath redrew", [&] { below->setContent(ui::Color(1, 0.5, 0)); }, 1},
        {"the panel moved",
         [&] {
             over->setFrameOrigin({over->frame().x, over->frame().y + 30});
         },
         1},
        {"the desktop turned dark", [&] { mac->appearance().setSystemAppearance(AppearanceName::darkAqua); }, 1},
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t before = blurs();
        step.change();
        mac->runUntilIdle();
        compositor.renderScreen(1);
        // Rendering twice shows that a change costs at most one blur and that the second render
        // reuses it.
        compositor.renderScreen(1);
        EXPECT_EQ(blurs(), before + step.more);
    }
}

TEST_F(BackdropTest, MaterialOverTheWindowsOwnBackgroundKeepsItsPlainColour)
{
    ui::Compositor compositor(platform());
    auto below = panel(stripes(), stripesFrame, WindowLevel::normal);
    ui::Window window(platform(), {.title = "Irvo", .contentSize = {200, 160}, .origin = Point {300, 400}});
    window.setContent(material());
    window.makeKeyAndOrderFront();
    mac->runUntilIdle();
    const ui::Point inside {100, 100};
    // The window's own snapshot gives the reference colour of its material.
    const ui::Color plain = window.snapshot(1).colorAt(inside);
    window.setTitle("Irvo "); // drawn again, for the screen
    mac->runUntilIdle();
    auto b = compositor.renderScreen(1);
    const Rect f = topLeft(window);
    EXPECT_EQ(b.colorAt({f.x + inside.x, f.y + inside.y}), plain);
    // Material over the window's own background needs no blur at all.
    EXPECT_EQ(compositor.backdropBlurs(), 0u);
}

} // namespace backdrop_test
