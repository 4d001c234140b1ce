/*
 * Simulates a display screenshot: each request is recorded with its filter, configuration and
 * uptime, then answered on the run loop after the configured latency. The answer checks
 * screen-capture permission and that the display exists. It then paints the desktop, using the
 * test's painter when that returns an image of exactly the right size and a vertical gradient
 * otherwise, and lays each shareable on-screen window over it. All geometry is in global top-left
 * points, scaled to the requested pixel size. The mutex guards the recorded captures, the failure
 * flag, the latency and the painter; each is read under the lock and used outside it.
 */
#include "base/RunLoop.h"
#include "platform/WindowServer.h"
#include "sim/SimPrivacy.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimScreens.h"
#include "sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>

namespace irvo::sim {

std::vector<SimScreenCapture::DisplayCapture> SimScreenCapture::displayCaptures() const
{
    // The list is copied out under the lock, so the caller gets a snapshot that later captures
    // don't change.
    std::lock_guard lock(m_mutex);
    return m_displayCaptures;
}

void SimScreenCapture::setDisplayCaptureFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_displayFails = fails;
}

namespace displaycapturedetail {
    // The desktop at a height fraction: deep blue at the top to violet below.
    uint32_t desktopColor(double f)
    {
        // mix interpolates each channel linearly from top to bottom; at f = 0.5 red is lround(28 +
        // 92 × 0.5) = 74. Channels are packed red, green, blue below an opaque alpha byte.
        auto mix = [f](double top, double bottom) { return uint32_t(std::lround(top + (bottom - top) * f)); };
        return 0xFF000000u | (mix(28, 120) << 16) | (mix(60, 70) << 8) | mix(140, 160);
    }

    // A premultiplied pixel over an opaque one, at `alpha`.
    uint32_t over(uint32_t top, uint32_t under, double alpha)
    {
        // cover is how much of the pixel below the top pixel hides: its alpha byte scaled by
        // `alpha`. Each channel is the top's premultiplied value times `alpha` plus the lower
        // value times (1 − cover), clamped to 0–255; the result is always opaque.
        const double cover = alpha * double(top >> 24) / 255;
        auto channel = [&](int shift) {
            const double a = double((top >> shift) & 255) * alpha, b = double((under >> shift) & 255);
            return uint32_t(std::clamp(std::lround(a + b * (1 - cover)), 0L, 255L)) << shift;
        };
        return 0xFF000000u | channel(16) | channel(8) | channel(0);
    }
}

void SimScreenCapture::captureDisplay(
    platform::DisplayCaptureFilter filter, platform::CaptureConfiguration configuration,
    std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion)
{
    base::Duration latency;
    {
        std::lock_guard lock(m_mutex);
        // The request is recorded at once with its uptime, before the delay, so it is visible even
        // if the answer never arrives.
        m_displayCaptures.push_back({filter, configuration, m_loop.clock().uptime()});
        latency = m_latency;
    }
    m_loop.postAfter(latency, [this, filter = std::move(filter), configuration, completion = std::move(completion)] {
        using namespace displaycapturedetail;
        // Permission is checked when the answer is built, not when it is asked for.
        if (!m_privacy.preflightScreenCaptureAccess())
            return completion(base::fail("capture.denied", "Ekran kaydı izni yok"));
        const auto screens = m_screens.screens();
        auto screen = std::find_if(screens.begin(), screens.end(), [&](const platform::ScreenInfo& s) {
            return s.number == filter.displayID;
        });
        bool fails;
        {
            std::lock_guard lock(m_mutex);
            fails = m_displayFails;
        }
        // A missing display and a forced failure give the same error.
        if (screen == screens.end() || fails)
            return completion(base::fail("capture.display", "Ekran bulunamadı"));
        // Everything in global top-left points.
        const platform::Rect display = platform::toTopLeft(screen->frame, screens);
        // sourceRect is relative to the display, and its absence means the whole display. For a
        // display at (0, 0), a sourceRect of (100, 50, 200, 100) gives source (100, 50, 200, 100).
        const platform::Rect local
            = configuration.sourceRect.value_or(platform::Rect(0, 0, display.width, display.height));
        const platform::Rect source(display.x + local.x, display.y + local.y, local.width, local.height);

        auto image = std::make_shared<platform::CapturedImage>();
        // Sizes below 1 become 1, so the divisions below never divide by zero. sx and sy are
        // points per pixel: 200 points into 400 pixels gives 0.5.
        const int w = image->pixelWidth = std::max(configuration.width, 1);
        const int h = image->pixelHeight = std::max(configuration.height, 1);
        image->pixels.resize(size_t(w) * size_t(h));
        const double sx = source.width / w, sy = source.height / h;
        DesktopPainter desktop;
        {
            std::lock_guard lock(m_mutex);
            desktop = m_desktopPainter;
        }
        std::shared_ptr<const platform::CapturedImage> painted;
        if (desktop)
            painted = desktop(filter.displayID, local, w, h);
        if (painted && painted->pixelWidth == w && painted->pixelHeight == h
            && painted->pixels.size() == image->pixels.size()) {
            image->pixels = painted->pixels;
        } else {
            for (int y = 0; y < h; ++y) {
                // gy is the global y of the row's pixel centres. Its fraction of the display's
                // height picks the colour, and rows outside the display are clamped to the end
                // colours.
                const double gy = source.y + (y + 0.5) * sy;
                std::fill_n(
                    image->pixels.begin() + size_t(y) * w, w,
                    desktopColor(std::clamp((gy - display.y) / display.height, 0.0, 1.0)));
            }
        }
        auto windows = m_windows.windowList(platform::WindowListOption::onScreenOnly);
        // Windows are drawn from the list's last entry to its first, so earlier entries end up on
        // top.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            if (std::ranges::find(filter.excludingWindows, it->number) != filter.excludingWindows.end()
                || m_windows.params(it->number).sharingNone)
                continue;
            // The window's picture at the capture's size, placed on whole pixels.
            const platform::Rect& b = it->bounds;
            // Bounds become pixel offsets from the source, rounded to whole pixels: with sx = 0.5,
            // b.x = 110 and source.x = 100, left is 20. x0…x1 and y0…y1 are that span clipped to
            // the image.
            const int left = int(std::lround((b.x - source.x) / sx));
            const int top = int(std::lround((b.y - source.y) / sy));
            const int width = int(std::lround(b.width / sx));
            const int height = int(std::lround(b.height / sy));
            const int x0 = std::max(0, left), x1 = std::min(w, left + width);
            const int y0 = std::max(0, top), y1 = std::min(h, top + height);
            if (x0 >= x1 || y0 >= y1 || it->alpha <= 0)
                continue;
            // The picture is painted at the unclipped size, so (x − left, y − top) indexes it even
            // when the window hangs off the edge.
            const auto picture = paintWindow(it->number, width, height);
            const double alpha = std::clamp(it->alpha, 0.0, 1.0);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    uint32_t& p = image->pixels[size_t(y) * w + x];
                    p = over(picture->pixels[size_t(y - top) * picture->pixelWidth + (x - left)], p, alpha);
                }
        }
        completion(std::shared_ptr<const platform::CapturedImage>(std::move(image)));
    });
}

} // namespace irvo::sim
