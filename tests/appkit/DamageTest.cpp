/*
 * Tests damage tracking: after any change, the compositor that paints only what changed must give
 * the very pixels a compositor with tracking off paints whole, while the damage it reports and the
 * work it counts stay small. The fixture holds both compositors over one simulated Mac. render
 * passes each scale's last serial and stores the new one, so damage always describes changes since
 * the previous picture at that scale; differing counts unequal pixels through cairo; damaged tests
 * a point against the last damage. Further tests cover deep window stacks, material backdrops,
 * covered windows, held pictures, window captures, and DamageRegion's bounded merging of
 * rectangles.
 */
#include "AppKitFixture.h"

#include "appkit/Compositor.h"
#include "appkit/Damage.h"
#include "appkit/Panel.h"
#include "platform/Appearance.h"
#include "ui/Views.h"

#include <cairo.h>

#include <cstring>

using namespace irvo;
using namespace irvo::platform;

namespace damage_test {

// Two compositors over one Mac: one paints only what changed, the other
// (damage tracking off) every picture whole, covered windows too.
struct DamageTest : test::AppKitFixture {
    ui::Compositor compositor {platform()};
    ui::Compositor reference {platform()};
    // The reference paints every picture whole, covered windows included, so it knows nothing
    // worth trusting from earlier frames.
    DamageTest() { reference.setDamageTracking(false); }

    std::unique_ptr<ui::Panel> panel(ui::View content, Rect topLeft, int32_t level = WindowLevel::normal)
    {
        // Panels take a bottom-left origin, so the top-left rectangle is flipped against all
        // screens and only its origin kept.
        auto bottomLeft = toBottomLeft(topLeft, mac->screens().screens()).origin();
        auto p = std::make_unique<ui::Panel>(
            platform(), ui::PanelOptions {.contentSize = topLeft.size(), .origin = bottomLeft, .level = level});
        p->setContent(std::move(content));
        p->orderFrontRegardless();
        return p;
    }
    // A view filled entirely with the regular material, so its look depends on what lies behind
    // the panel.
    static ui::View material() { return ui::View(ui::Rectangle().fill(ui::Paint::material(ui::Material::regular))); }
    static ui::View stripes()
    {
        ui::Children bars;
        // Sixty bars 5 points wide alternate white and dark blue, 300 points in all, as wide as
        // the panel placed under the material.
        for (int i = 0; i < 60; ++i)
            bars.push_back(
                ui::View(i % 2 ? ui::Color::white() : ui::Color(0.1, 0.2, 0.6)).frame(ui::Frame {.width = 5}));
        return ui::HStack({.spacing = 0}, std::move(bars));
    }

    // The screen's picture and what changed since the last one the caller saw.
    ui::Bitmap render(double scale = 1)
    {
        // Serials are kept per scale, and a scale not yet rendered starts at 0, which asks for the
        // whole picture.
        auto& since = m_serials[scale];
        auto b = compositor.renderScreen(1, scale, since, damage);
        // Stored after the render, so the next call at this scale gets only what changed since
        // this picture.
        since = damage.serial;
        return b;
    }

    // How many pixels differ between two pictures of the same size.
    static int64_t differing(const ui::Bitmap& a, const ui::Bitmap& b)
    {
        EXPECT_EQ(a.pixelWidth(), b.pixelWidth());
        EXPECT_EQ(a.pixelHeight(), b.pixelHeight());
        // Returns -1 on a size mismatch so the callers' comparison with 0 fails as well as the
        // expectations above.
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
            return -1;
        // Flushed so any pending drawing is in memory before the raw data is read.
        cairo_surface_flush(a.surface());
        cairo_surface_flush(b.surface());
        const auto* da = cairo_image_surface_get_data(a.surface());
        const auto* db = cairo_image_surface_get_data(b.surface());
        // Rows are reached by each surface's stride, which can be wider than the pixel width times
        // four.
        const int sa = cairo_image_surface_get_stride(a.surface()), sb = cairo_image_surface_get_stride(b.surface());
        int64_t n = 0;
        for (int y = 0; y < a.pixelHeight(); ++y) {
            // Each pixel is compared as one 32-bit word, so colour and alpha must both match
            // exactly.
            const auto* ra = reinterpret_cast<const uint32_t*>(da + y * sa);
            const auto* rb = reinterpret_cast<const uint32_t*>(db + y * sb);
            for (int x = 0; x < a.pixelWidth(); ++x)
                n += ra[x] != rb[x];
        }
        return n;
    }

    // Damage rectangles are half-open: x equal to maxX is outside.
    bool damaged(int x, int y) const
    {
        return std::ranges::any_of(
            damage.rects, [&](const ui::PixelRect& r) { return x >= r.x && x < r.maxX() && y >= r.y && y < r.maxY(); });
    }

    // Filled by the last render, read by the tests through damaged and directly.
    ui::ScreenDamage damage;

private:
    // Last serial seen at each scale, keyed by the scale value.
    std::map<double, uint64_t> m_serials;
};

// Whatever changes, the picture painted in parts is the very picture painted whole.
TEST_F(DamageTest, PaintingWhatChangedGivesTheFullPicture)
{
    auto music = mac->workspace().launch("com.apple.Music");
    // Under the music window but for a strip: drawn only where it shows.
    const uint32_t notesWindow = mac->windowServer().addAppWindow(music, "Notlar", Rect(92, 420, 700, 420));
    const uint32_t musicWindow = mac->windowServer().addAppWindow(music, "Müzik", Rect(80, 420, 700, 420));
    ui::Window settings(platform(), {.title = "Irvo", .contentSize = {420, 300}, .origin = Point {300, 200}});
    settings.setContent(
        ui::VStack({ui::Text("Merhaba"), ui::View(ui::Color(0.9, 0.3, 0.2)).frame(ui::Frame {.height = 40})}));
    settings.makeKeyAndOrderFront();
    // Stripes sit under the floating material panel, so the material has a detailed backdrop whose
    // changes must show through.
    auto below = panel(stripes(), Rect(500, 260, 300, 260));
    auto glass = panel(material(), Rect(560, 300, 220, 160), WindowLevel::floating);
    auto swatch = panel(ui::Color(0, 0.7, 0.3), Rect(1000, 600, 160, 100));
    mac->runUntilIdle();

    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        (void)render(scale);
        struct Step {
            const char* what;
            std::function<void()> change;
        } steps[] = {
            {"nothing", [] {}},
            {"a window moved by a point",
             [&] {
                 swatch->setFrameOrigin({swatch->frame().x + 1, swatch->frame().y});
             }},
            {"a window moved by a fraction of a point",
             [&] {
                 swatch->setFrameOrigin({swatch->frame().x + 0.25, swatch->frame().y});
             }},
            {"the content of a window under the material changed", [&] { below->setContent(ui::Color(1, 0.5, 0)); }},
            {"the material moved",
             [&] {
                 glass->setFrameOrigin({glass->frame().x + 30, glass->frame().y - 12});
             }},
            {"the material's own content changed",
             [&] {
                 glass->setContent(ui::ZStack({material(), ui::Text("Ses")}));
             }},
            {"a window half faded", [&] { swatch->setAlphaValue(0.5); }},
            {"another app's window came to the front", [&] { mac->windowServer().orderFront(musicWindow); }},
            {"the window over one mostly covered moved aside",
             [&] { mac->windowServer().setFrame(musicWindow, Rect(380, 420, 700, 420)); }},
            {"and back", [&] { mac->windowServer().setFrame(musicWindow, Rect(80, 420, 700, 420)); }},
            {"the one it covered came to the front", [&] { mac->windowServer().orderFront(notesWindow); }},
            {"our window was retitled and raised",
             [&] {
                 settings.setTitle("Irvo Ayarları");
                 settings.makeKeyAndOrderFront();
             }},
            {"a window went away", [&] { swatch->orderOut(); }},
            {"the window under the material went away and came back",
             [&] {
                 // Rendering in the middle of the step lets the tracking compositor see the panel
                 // gone before it comes back.
                 below->orderOut();
                 mac->runUntilIdle();
                 (void)render(scale);
                 below->orderFrontRegardless();
             }},
            {"the appearance turned dark", [&] { mac->appearance().setSystemAppearance(AppearanceName::darkAqua); }},
            {"and light again", [&] { mac->appearance().setSystemAppearance(AppearanceName::aqua); }},
            {"another app's window was retitled", [&] { mac->windowServer().setTitle(notesWindow, "Notlar — 2"); }},
            {"the menu bar's clock turned a minute", [&] { advance(60); }},
            {"another app became the frontmost", [&] { mac->workspace().activate(music); }},
            {"the preferred language changed", [&] { mac->locale().setPreferredLanguages({"en-US"}); }},
            {"and back", [&] { mac->locale().setPreferredLanguages({"tr-TR"}); }},
        };
        for (auto& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            mac->runUntilIdle();
            auto painted = render(scale);
            // Compared against both the reference and a brand-new compositor, so nothing kept from
            // earlier frames may differ.
            EXPECT_EQ(differing(painted, reference.renderScreen(1, scale)), 0);
            // One that knew nothing before: what the others kept from earlier frames is still true.
            ui::Compositor fresh(platform());
            fresh.setDamageTracking(false);
            EXPECT_EQ(differing(painted, fresh.renderScreen(1, scale)), 0);
        }
        // Restores the swatch that the steps faded and hid, so the next scale starts from the same
        // scene.
        swatch->setAlphaValue(1);
        swatch->orderFrontRegardless();
        mac->runUntilIdle();
    }
}

// More apps' windows stacked than the compositor keeps pictures of: those
// it cannot keep are drawn where they show, piece by piece, and the screen
// is still the one painted whole.
TEST_F(DamageTest, AStackDeeperThanTheKeptPicturesIsPaintedRight)
{
    auto notes = mac->workspace().launch("com.apple.Notes");
    std::vector<uint32_t> windows;
    // Eight more windows than pictures are kept, each cascaded 14 points right and 9 down from the
    // one before.
    for (size_t i = 0; i < ui::Compositor::maxAppWindows + 8; ++i)
        windows.push_back(mac->windowServer().addAppWindow(
            notes, "Not " + std::to_string(i), Rect(100 + 14.0 * double(i), 120 + 9.0 * double(i), 520, 360)));
    auto glass = panel(material(), Rect(300, 260, 360, 200), WindowLevel::floating);
    mac->runUntilIdle();
    (void)render(2);
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the panel over them went and came back",
         [&] {
             glass->orderOut();
             mac->runUntilIdle();
             (void)render(2);
             glass->orderFrontRegardless();
         }},
        {"the top window moved", [&] { mac->windowServer().setFrame(windows.back(), Rect(700, 500, 520, 360)); }},
        {"one deep in the stack came to the front", [&] { mac->windowServer().orderFront(windows[3]); }},
        {"one in the middle closed", [&] { mac->appWindows().close(windows[10]); }},
    };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        mac->runUntilIdle();
        auto painted = render(2);
        EXPECT_EQ(differing(painted, reference.renderScreen(1, 2)), 0);
        // However the stack changes, kept app-window pictures never exceed the compositor's bound.
        EXPECT_LE(compositor.keptPictures().appWindowCount, ui::Compositor::maxAppWindows);
    }
}

TEST_F(DamageTest, AChangeRedrawsItsWindowAndWhatLiesAboveItOnly)
{
    // Lower covers x 200 to 500 and y 300 to 500; upper covers x 350 to 650 and y 350 to 550, blue
    // on its left half, green on its right.
    auto lower = panel(ui::Color(1, 0, 0), Rect(200, 300, 300, 200));
    auto upper = panel(
        ui::HStack({.spacing = 0}, {ui::Color(0, 0, 1), ui::Color(0, 1, 0)}), Rect(350, 350, 300, 200),
        WindowLevel::floating);
    auto far = panel(ui::Color(1, 1, 0), Rect(1100, 600, 100, 100));
    mac->runUntilIdle();
    (void)render();
    // With serial 0 the first picture comes back as a single damage rectangle.
    ASSERT_EQ(damage.rects.size(), 1u) << "the first picture is painted whole";
    const uint64_t first = damage.serial;

    // Nothing changed: nothing painted, the same picture.
    mac->runUntilIdle();
    (void)render();
    EXPECT_TRUE(damage.rects.empty());
    EXPECT_EQ(damage.serial, first);
    // No pixels and no windows are drawn for an unchanged scene.
    EXPECT_EQ(compositor.lastStats().pixelsDrawn, 0);
    EXPECT_EQ(compositor.lastStats().windowsDrawn, 0);

    // The lower window's content: its rectangle, with the window above it drawn again there.
    lower->setContent(ui::Color(0.5, 0, 0.5));
    mac->runUntilIdle();
    auto b = render();
    EXPECT_NE(damage.serial, first);
    EXPECT_TRUE(damaged(210, 310));
    EXPECT_TRUE(damaged(490, 490));
    EXPECT_FALSE(damaged(1150, 650)) << "the far window is left alone";
    // (600, 520) lies in upper but outside lower, so only the overlap of upper with lower is drawn
    // again.
    EXPECT_FALSE(damaged(600, 520)) << "the upper window beyond the lower one is left alone";
    // Bound of 320 by 220: lower's 300 by 200 with 20 points to spare in each dimension.
    EXPECT_LE(compositor.lastStats().pixelsDrawn, 320 * 220);
    EXPECT_NEAR(b.colorAt({210, 310}).r, 0.5, 0.01);
    // (400, 400) is in both windows; upper's blue half is still drawn over the new lower content.
    EXPECT_EQ(b.colorAt({400, 400}), ui::Color(0, 0, 1));

    // Half of the upper window changed: about that half (to the run of
    // pixels the tracker compares at once), not the window.
    upper->setContent(ui::HStack({.spacing = 0}, {ui::Color(0, 0, 1), ui::Color(1, 1, 1)}));
    mac->runUntilIdle();
    b = render();
    EXPECT_TRUE(damaged(600, 450));
    EXPECT_FALSE(damaged(400, 450));
    // Only the right half of upper changed, 150 points wide; the bound allows 10 points more plus
    // one tracker chunk across, and 210 rows for its 200.
    EXPECT_LE(compositor.lastStats().pixelsDrawn, (160 + ui::PictureTracker::chunk) * 210);
    EXPECT_EQ(b.colorAt({600, 450}), ui::Color(1, 1, 1));
}

TEST_F(DamageTest, AMaterialOverAChangedWindowReadsItsBackdropAgain)
{
    // Below spans x 200 to 500 and y 300 to 560; glass spans x 260 to 420 and y 340 to 460,
    // floating above it.
    auto below = panel(stripes(), Rect(200, 300, 300, 260));
    auto glass = panel(material(), Rect(260, 340, 160, 120), WindowLevel::floating);
    mac->runUntilIdle();
    (void)render();
    const uint64_t blurs = compositor.backdropBlurs();

    // A change under a corner of the material: all the material is drawn
    // again, over a backdrop read anew.
    below->setContent(
        ui::ZStack({stripes(), ui::View(ui::Color(1, 0.4, 0)).frame(ui::Frame {.width = 30, .height = 30})}));
    mac->runUntilIdle();
    auto b = render();
    // Exactly one more blur: the backdrop is read again once for the change beneath it.
    EXPECT_EQ(compositor.backdropBlurs(), blurs + 1);
    // Points near the material's top-left corner, bottom-right corner and centre must all be
    // damaged, so the whole material is redrawn.
    for (Point p : {Point {262, 342}, Point {418, 458}, Point {340, 400}})
        EXPECT_TRUE(damaged(int(p.x), int(p.y))) << p.x << "," << p.y;
    EXPECT_EQ(differing(b, reference.renderScreen(1)), 0);

    // A change far from it: the material is not drawn, its blur not made.
    auto far = panel(ui::Color(1, 1, 0), Rect(1100, 600, 100, 100));
    mac->runUntilIdle();
    (void)render();
    // The blur count stays, so a change far from the material leaves its backdrop as kept.
    EXPECT_EQ(compositor.backdropBlurs(), blurs + 1);
    EXPECT_FALSE(damaged(340, 400));
}

TEST_F(DamageTest, AWindowUnderAnOpaqueOneIsNotDrawn)
{
    ui::Window cover(platform(), {.title = "Irvo", .contentSize = {500, 360}, .origin = Point {300, 200}});
    cover.setContent(ui::Color(1, 1, 1));
    cover.makeKeyAndOrderFront();
    mac->runUntilIdle();
    const Rect f = topLeft(cover);
    // Placed 100 points inside the cover's top-left, wholly within it.
    auto hidden = panel(ui::Color(1, 0, 0), Rect(f.x + 100, f.y + 100, 120, 80));
    // The panel was just put in front, so the cover is raised again to hide it.
    cover.makeKeyAndOrderFront();
    mac->runUntilIdle();
    auto b = render();
    EXPECT_EQ(compositor.lastStats().windowsCovered, 1);
    const Point inside {f.x + 150, f.y + 140};
    EXPECT_EQ(b.colorAt(inside), ui::Color(1, 1, 1));

    // What it shows then does not matter.
    hidden->setContent(ui::Color(0, 1, 0));
    mac->runUntilIdle();
    (void)render();
    // A covered window's change yields no damage at all.
    EXPECT_TRUE(damage.rects.empty());

    // Uncovered, it shows what it has now.
    cover.setFrameOrigin({cover.frame().x + 600, cover.frame().y});
    mac->runUntilIdle();
    b = render();
    EXPECT_EQ(compositor.lastStats().windowsCovered, 0);
    EXPECT_EQ(b.colorAt(inside), ui::Color(0, 1, 0));
    EXPECT_EQ(differing(b, reference.renderScreen(1)), 0);
}

// A picture the caller still holds is left as it was; the damage since an
// older picture adds up what changed after it.
TEST_F(DamageTest, HeldPicturesStayAndDamageAddsUpSinceThePictureNamed)
{
    auto a = panel(ui::Color(1, 0, 0), Rect(200, 300, 100, 100));
    auto c = panel(ui::Color(0, 0, 1), Rect(900, 300, 100, 100));
    mac->runUntilIdle();
    ui::ScreenDamage d0, d1, d2;
    // Serial 0 asks for the whole picture; d0 records the serial this picture got.
    auto held = compositor.renderScreen(1, 1, 0, d0);
    a->setContent(ui::Color(0, 1, 0));
    mac->runUntilIdle();
    auto next = compositor.renderScreen(1, 1, d0.serial, d1);
    // The picture still held keeps its old red, so the newer render did not draw into it.
    EXPECT_EQ(held.colorAt({250, 350}), ui::Color(1, 0, 0));
    EXPECT_EQ(next.colorAt({250, 350}), ui::Color(0, 1, 0));
    c->setContent(ui::Color(0, 0, 0));
    mac->runUntilIdle();
    (void)compositor.renderScreen(1, 1, d0.serial, d2);
    auto covers = [&](int x, int y) {
        return std::ranges::any_of(
            d2.rects, [&](const ui::PixelRect& r) { return x >= r.x && x < r.maxX() && y >= r.y && y < r.maxY(); });
    };
    EXPECT_TRUE(covers(250, 350));
    EXPECT_TRUE(covers(950, 350));
    // (600, 700) lies outside both panels, so the added-up damage does not grow into unchanged
    // areas.
    EXPECT_FALSE(covers(600, 700));
    // A serial it never gave (or 0): all of it.
    (void)compositor.renderScreen(1, 1, 12345, d2);
    ASSERT_EQ(d2.rects.size(), 1u);
    // An unknown serial yields one rectangle spanning the whole 1512 by 982 screen.
    EXPECT_EQ(d2.rects[0], (ui::PixelRect {0, 0, 1512, 982}));
}

// A window captured alone shows the desktop blurred under its materials, as
// the screen does where nothing else lies beneath: never see-through.
TEST_F(DamageTest, AWindowPictureShowsTheDesktopUnderItsMaterials)
{
    // Over the desktop alone, clear of the other apps' windows and the Dock.
    const Rect frame(40, 700, 200, 160);
    auto glass = panel(ui::ZStack({material(), ui::Text("Ses")}), frame, WindowLevel::floating);
    mac->runUntilIdle();
    auto screen = compositor.renderScreen(1);
    // Captures only the panel at its 200 by 160 size, away from the rest of the screen.
    auto alone = compositor.renderWindow(glass->windowNumber(), 200, 160);
    ASSERT_TRUE(alone);
    for (Point p : {Point {20, 20}, Point {180, 140}, Point {100, 20}}) {
        SCOPED_TRACE(p.x);
        const ui::Color c = alone.colorAt(p), s = screen.colorAt({frame.x + p.x, frame.y + p.y});
        // Fully opaque: the material is filled from the desktop, not left see-through.
        EXPECT_EQ(c.a, 1.0);
        EXPECT_NEAR(c.r, s.r, 0.04);
        EXPECT_NEAR(c.g, s.g, 0.04);
        EXPECT_NEAR(c.b, s.b, 0.04);
    }
}

TEST(DamageRegionTest, CoversEverythingAddedAndStaysShort)
{
    ui::DamageRegion region;
    std::vector<ui::PixelRect> added;
    for (int i = 0; i < 40; ++i) {
        // Scatters rectangles of varied sizes over a 1400 by 900 area by stepping x by 97 and y by
        // 53 modulo those bounds.
        ui::PixelRect r {(i * 97) % 1400, (i * 53) % 900, 10 + i % 7, 12 + i % 5};
        region.add(r);
        added.push_back(r);
    }
    // The region never holds more rectangles than its bound, however many were added.
    EXPECT_LE(region.rects().size(), ui::DamageRegion::maxRects);
    for (const auto& r : added)
        EXPECT_TRUE(
            region.intersects(r)
            && std::ranges::any_of(region.rects(), [&](const ui::PixelRect& e) { return ui::contains(e, r); }))
            << r.x << "," << r.y;
    ui::DamageRegion two;
    two.add({0, 0, 10, 10});
    two.add({5, 5, 10, 10});
    // Lies within the first square, so neither the count nor the area changes.
    two.add({2, 2, 3, 3}); // inside: nothing new
    EXPECT_EQ(two.rects().size(), 2u);
    // Two 10 by 10 squares offset by 5 overlap in 25, so their union is 100 plus 100 minus 25,
    // 175: area counts overlap once.
    EXPECT_EQ(two.area(), 175);
}

} // namespace damage_test
