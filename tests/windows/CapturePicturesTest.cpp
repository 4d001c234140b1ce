/*
 * Checks that window captures match what the compositor draws on screen, and that the switcher and
 * Dock preview cards show those captures. A capture is taken at half the window's size through the
 * fixture's simulated system, and `differenceFromScreen` compares it with a 1× render of the first
 * screen by averaging each 2×2 block of screen pixels against one capture pixel. `rgb`
 * un-premultiplies the 32-bit ARGB words that both images hold, and `word` reads them from a cairo
 * surface. The card test fetches thumbnails through the catalog, feeds them to both models,
 * renders each view at 2× and compares grid cells of each card with the same cells of its capture.
 */
#include "WindowsFixture.h"

#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "host/CapturePainter.h"
#include "platform/ScreenCapture.h"
#include "ui/BitmapPixels.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"
#include "windows/CardPanel.h"
#include "windows/DockPreviewModel.h"
#include "windows/DockPreviewView.h"
#include "windows/SwitcherModel.h"
#include "windows/SwitcherView.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <set>

namespace irvo::test {
namespace {

    using platform::CapturedImage;
    using platform::Rect;

    // An un-premultiplied colour, 0…255 a channel.
    struct Rgb {
        double r = 0, g = 0, b = 0;
    };
    // Cairo and the capture store colour premultiplied by alpha, so each channel is scaled back by
    // 255 / alpha: alpha 128 and a stored channel of 64 give 64 × 255 / 128 = 127.5. A fully
    // transparent word has no colour to recover and comes back as black.
    Rgb rgb(uint32_t argb)
    {
        const double a = double(argb >> 24);
        if (a == 0)
            return {};
        auto ch = [&](int shift) { return double((argb >> shift) & 255) * 255 / a; };
        return {ch(16), ch(8), ch(0)};
    }
    // The flush makes any drawing still pending on the surface reach its memory before the raw
    // data is read. Each row starts `stride` bytes after the previous one and each pixel is 4
    // bytes, so (x, y) lies at y × stride + 4x.
    uint32_t word(const ui::Bitmap& b, int x, int y)
    {
        cairo_surface_flush(b.surface());
        const unsigned char* data = cairo_image_surface_get_data(b.surface());
        return *reinterpret_cast<const uint32_t*>(
            data + size_t(y) * size_t(cairo_image_surface_get_stride(b.surface())) + size_t(x) * 4);
    }
    // Counts distinct whole words, alpha included, as a sign that the image is a picture and not a
    // flat fill.
    size_t distinctColours(const CapturedImage& image)
    {
        return std::set<uint32_t>(image.pixels.begin(), image.pixels.end()).size();
    }

    class CapturePicturesTest : public WindowsFixture {
    protected:
        // The result arrives through a callback that `runUntilIdle` delivers. If it never runs, or
        // the ASSERT inside it fails (which only leaves the lambda), the pointer stays null, and
        // callers check for that.
        std::shared_ptr<const CapturedImage> capture(uint32_t id, int width, int height)
        {
            std::shared_ptr<const CapturedImage> got;
            mac->screenCapture().captureWindow(id, {.width = width, .height = height}, [&](auto result) {
                ASSERT_TRUE(result) << result.error().message;
                got = *result;
            });
            mac->runUntilIdle();
            return got;
        }
        // The mean difference, per channel, between a capture at half size and
        // the screen (at 1 point a pixel) where `frame` is, two by two pixels
        // averaged; the window's see-through corners are left out.
        double differenceFromScreen(const CapturedImage& shot, Rect frame)
        {
            // The screen is rendered at 1 pixel a point, so `frame`'s point coordinates index its
            // pixels directly. Capture pixel (x, y) covers screen pixels (frame.x + 2x, frame.y +
            // 2y) to (frame.x + 2x + 1, frame.y + 2y + 1).
            ui::Bitmap picture = compositor.renderScreen(mac->screens().screens().front().number, 1);
            double total = 0;
            int count = 0;
            for (int y = 0; y < shot.pixelHeight; ++y)
                for (int x = 0; x < shot.pixelWidth; ++x) {
                    const uint32_t p = shot.pixels[size_t(y) * shot.pixelWidth + x];
                    // Only fully opaque capture pixels are compared; the window's rounded corners
                    // are partly or fully transparent.
                    if ((p >> 24) != 255)
                        continue;
                    Rgb s;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            const Rgb q = rgb(word(picture, int(frame.x) + 2 * x + dx, int(frame.y) + 2 * y + dy));
                            s.r += q.r / 4;
                            s.g += q.g / 4;
                            s.b += q.b / 4;
                        }
                    const Rgb c = rgb(p);
                    total += std::abs(c.r - s.r) + std::abs(c.g - s.g) + std::abs(c.b - s.b);
                    // Three channels were summed, so dividing by three per pixel gives the mean
                    // difference of one channel, on a 0…255 scale.
                    count += 3;
                }
            // With no opaque pixel at all, the huge result makes every caller's "less than 6"
            // check fail.
            return count ? total / count : 1e9;
        }

        // `painter` is declared after `compositor` and is built from it, and members are built in
        // declaration order, so the compositor exists when the painter's constructor runs.
        ui::Compositor compositor {mac->platform()};
        host::CapturePainter painter {mac->screenCapture(), compositor};
    };

    TEST_F(CapturePicturesTest, AWindowsCaptureIsWhatTheScreenShowsOfIt)
    {
        struct Case {
            const char* bundleID;
            const char* title;
        } cases[] = {
            {"com.apple.finder", "Downloads"},
            {"com.apple.Safari", "Irvo — Mac için hepsi bir arada araç"},
            {"com.apple.Safari", "Kuş sesleri - YouTube"},
            {"com.apple.TextEdit", "Notlar"},
            {"com.apple.Notes", "Alışveriş"},
            {"com.apple.Terminal", "irvo — -zsh — 80×24"},
            {"com.apple.Music", "Music"},
            {"com.spotify.client", "Band - Song"},
            {"com.apple.QuickTimePlayerX", "Deniz.mov"},
        };
        const Rect frame(200, 120, 640, 400);
        // Each case runs under both the light and the dark system appearance.
        for (auto scheme : {platform::AppearanceName::aqua, platform::AppearanceName::darkAqua}) {
            mac->appearance().setSystemAppearance(scheme);
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.title) + (scheme == platform::AppearanceName::darkAqua ? " dark" : ""));
                auto pid = mac->workspace().pid(c.bundleID);
                // An app already started by an earlier case or appearance pass is reused, and is
                // launched only the first time.
                if (!pid)
                    pid = mac->workspace().launch(c.bundleID);
                const uint32_t id = window(*pid, c.title, frame);
                // 320 × 200 is half the 640 × 400 frame, the ratio that `differenceFromScreen`
                // assumes.
                auto shot = capture(id, 320, 200);
                ASSERT_TRUE(shot);
                ASSERT_EQ(shot->pixelWidth, 320);
                ASSERT_EQ(shot->pixelHeight, 200);
                EXPECT_GT(distinctColours(*shot), 60u);
                EXPECT_LT(differenceFromScreen(*shot, frame), 6);
                // The window is closed before the next case opens another at the same frame.
                mac->appWindows().close(id);
            }
        }
    }

    TEST_F(CapturePicturesTest, TheAppsOwnWindowsToo)
    {
        ui::Panel panel(
            mac->platform(),
            ui::PanelOptions {
                .contentSize = {400, 240},
                .origin = platform::toBottomLeft(Rect(300, 200, 400, 240), mac->screens().screens()).origin()});
        panel.setContent(ui::VStack(
            {},
            {
                ui::View(ui::Color(0.9, 0.3, 0.2)).frame(400, 80),
                ui::Text("Irvo").font(ui::Font::system(40, ui::FontWeight::bold)),
                ui::View(ui::Color(0.2, 0.4, 0.9)),
            }));
        panel.orderFrontRegardless();
        mac->runUntilIdle();
        // 200 × 120 is half the 400 × 240 content.
        auto shot = capture(panel.windowNumber(), 200, 120);
        ASSERT_TRUE(shot);
        EXPECT_GT(distinctColours(*shot), 20u);
        EXPECT_LT(differenceFromScreen(*shot, Rect(300, 200, 400, 240)), 6);
    }

    // The switcher's cards and the Dock previews show the windows, not their
    // flat colours: each card's picture holds what its window's capture holds.
    TEST_F(CapturePicturesTest, CardsShowTheWindowsThemselves)
    {
        std::vector<WindowInfo> windows;
        for (auto [bundleID, title] : std::array<std::pair<const char*, const char*>, 3> {{
                 {"com.apple.Terminal", "irvo — -zsh"},
                 {"com.spotify.client", "Band - Song"},
                 {"com.apple.finder", "Downloads"},
             }}) {
            auto pid = mac->workspace().pid(bundleID);
            if (!pid)
                pid = mac->workspace().launch(bundleID);
            const auto name = mac->workspace().runningApplication(*pid)->localizedName.value_or("");
            // All three windows share one frame, and each becomes an entry with its window number,
            // pid, app name and title.
            windows.push_back({window(*pid, title, Rect(100, 100, 720, 450)), *pid, name, title, false});
        }
        std::map<uint32_t, WindowImage> thumbnails;
        auto fetch
            = catalog.thumbnails(windows, 200, [&](uint32_t id, const WindowImage& image) { thumbnails[id] = image; });
        mac->runUntilIdle();
        // Every window must have delivered its thumbnail before the models are filled.
        ASSERT_EQ(thumbnails.size(), windows.size());

        SwitcherModel switcher;
        switcher.windows.set(windows);
        switcher.thumbnails.set(thumbnails);
        switcher.isLive.set(false);
        DockPreviewModel dock;
        dock.appName.set("Finder");
        dock.windows.set(windows);
        dock.thumbnails.set(thumbnails);
        struct Panel {
            const char* name;
            ui::View view;
            ui::Size size;
            const char* picture; // the id of a card's picture
        } panels[] = {
            {"switcher", ui::View(SwitcherView(switcher)), {672, 206}, "thumbnail"},
            {"dock", ui::View(DockPreviewView(dock)), {640, 200}, "live"},
        };
        for (auto& p : panels)
            for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
                SCOPED_TRACE(std::string(p.name) + (scheme == ui::ColorScheme::dark ? " dark" : " light"));
                ui::Host host(
                    CardPanel::backdrop(mac->platform(), p.view, 24),
                    {.loop = &loop(),
                     .colorScheme = scheme,
                     .size = p.size,
                     .environment = ui::Environment().withObject(mac->platform()).withObject(catalog)});
                // The host is updated, the loop is run and the host is updated again, so that work
                // the first update queued on the loop has run before the final render.
                host.update();
                mac->runUntilIdle();
                host.update();
                // At scale 2 the bitmap's pixel coordinates are twice the points of
                // `cards[i].frame()`, which is why the card's frame is doubled below.
                ui::Bitmap picture = host.render(2);
                auto cards = host.findAll(ui::Query::id(std::string(p.picture)));
                ASSERT_EQ(cards.size(), windows.size());
                for (size_t i = 0; i < cards.size(); ++i) {
                    SCOPED_TRACE(windows[i].title);
                    const ui::Rect f = cards[i].frame();
                    ASSERT_GT(f.width, 40);
                    const CapturedImage& shot = *thumbnails.at(windows[i].id).pixels;
                    // Cells of the upper left of the picture (the app badge
                    // sits at the lower right), against the same cells of the capture.
                    std::set<uint32_t> colours;
                    // The cells form a 4 × 3 grid, each 15% of the width and 20% of the height, so
                    // the grid covers the upper-left 60% × 60%. Each sample area is inset by 10%
                    // of its cell on every side. For a 200-pixel-wide picture, cell cx = 1 samples
                    // x from 33 up to 57.
                    for (int cy = 0; cy < 3; ++cy)
                        for (int cx = 0; cx < 4; ++cx) {
                            auto mean = [&](auto&& sample, double width, double height, double x0, double y0) {
                                Rgb sum;
                                int n = 0;
                                for (double y = y0 + (cy + 0.1) * height * 0.2; y < y0 + (cy + 0.9) * height * 0.2;
                                     y += 1)
                                    for (double x = x0 + (cx + 0.1) * width * 0.15; x < x0 + (cx + 0.9) * width * 0.15;
                                         x += 1) {
                                        const uint32_t w = sample(int(x), int(y));
                                        colours.insert(w);
                                        const Rgb c = rgb(w);
                                        sum.r += c.r, sum.g += c.g, sum.b += c.b, ++n;
                                    }
                                return Rgb {sum.r / n, sum.g / n, sum.b / n};
                            };
                            // The card's cell is sampled from the 2× render, offset by the card's
                            // origin in pixels.
                            const Rgb shown = mean(
                                [&](int x, int y) { return word(picture, x, y); }, 2 * f.width, 2 * f.height, 2 * f.x,
                                2 * f.y);
                            // The same cell, taken as a fraction of the capture's own pixel size,
                            // is sampled from the capture, whose origin is 0.
                            const Rgb captured = mean(
                                [&](int x, int y) { return shot.pixels[size_t(y) * shot.pixelWidth + x]; },
                                shot.pixelWidth, shot.pixelHeight, 0, 0);
                            EXPECT_NEAR(shown.r, captured.r, 20) << cx << ", " << cy;
                            EXPECT_NEAR(shown.g, captured.g, 20) << cx << ", " << cy;
                            EXPECT_NEAR(shown.b, captured.b, 20) << cx << ", " << cy;
                        }
                    // `colours` gathers words from both the card and the capture over all twelve
                    // cells, so a card drawn as one flat colour still leaves the capture's share
                    // and has to be checked against the means above.
                    EXPECT_GT(colours.size(), 40u);
                }
            }
    }

} // namespace
} // namespace irvo::test
