// Screenshots of the simulated desktop: the wallpaper and the windows that
// show, painted as flat faces like single-window captures.
#include "base/RunLoop.h"
#include "sim/SimPrivacy.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimWindowServer.h"

#include <algorithm>
#include <cmath>

namespace irvo::sim {

namespace simdesktopcapture_detail {
    // `t` is the height in points over 1000, clamped. At y = 500, each channel lies halfway
    // between its endpoints. From 1000 points down, the bottom colour holds.
    uint32_t wallpaper(double yPoints)
    {
        // A dusk gradient from top to bottom.
        const double t = std::clamp(yPoints / 1000.0, 0.0, 1.0);
        const auto channel = [t](double from, double to) { return uint32_t(std::lround(from + (to - from) * t)); };
        // Fully opaque alpha in the top byte, then the channels at bits 16, 8 and 0.
        return 0xFF000000u | channel(0x2B, 0x8A) << 16 | channel(0x3A, 0x5C) << 8 | channel(0x6E, 0x9E);
    }
}

void SimScreenCapture::setDisplayCaptureFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_displayFails = fails;
}

std::vector<SimScreenCapture::DisplayCapture> SimScreenCapture::displayCaptures() const
{
    std::lock_guard lock(m_mutex);
    return m_displayCaptures;
}

// The request is logged at once, so `displayCaptures` shows it before the completion runs. The
// result is built on the run loop after the latency read under the same lock.
void SimScreenCapture::captureDisplay(
    uint32_t displayID, std::vector<uint32_t> excludingWindows, platform::Rect sourceRect,
    platform::CaptureConfiguration configuration,
    std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion)
{
    base::Duration latency;
    {
        std::lock_guard lock(m_mutex);
        m_displayCaptures.push_back({displayID, excludingWindows, sourceRect, configuration});
        latency = m_latency;
    }
    m_loop.postAfter(
        latency,
        [this, displayID, excluded = std::move(excludingWindows), sourceRect, configuration,
         completion = std::move(completion)] {
            // The failure flag is read at delivery, so setting it after the call still affects
            // pending captures.
            bool fails;
            {
                std::lock_guard lock(m_mutex);
                fails = m_displayFails;
            }
            // Permission is checked at delivery and before the display checks, so a denied capture
            // reports "capture.denied" even for a bad display.
            if (!m_privacy.preflightScreenCaptureAccess())
                return completion(base::fail("capture.denied", "Ekran kaydı izni yok"));
            // Only display 1 exists, and the source area must be non-empty.
            if (displayID != 1 || fails || sourceRect.width <= 0 || sourceRect.height <= 0)
                return completion(base::fail("capture.display", "Ekran yakalanamadı"));
            auto image = std::make_shared<platform::CapturedImage>();
            // A size of zero or below becomes one pixel, which keeps the scale divisions finite.
            image->pixelWidth = std::max(configuration.width, 1);
            image->pixelHeight = std::max(configuration.height, 1);
            // These are points per pixel: a 1440-point-wide source in 2880 pixels gives sx = 0.5.
            const double sx = sourceRect.width / image->pixelWidth;
            const double sy = sourceRect.height / image->pixelHeight;
            image->pixels.resize(size_t(image->pixelWidth) * image->pixelHeight);
            // Each background row samples the wallpaper at its top edge. Window tests below use
            // pixel centres.
            for (int y = 0; y < image->pixelHeight; ++y)
                std::fill_n(
                    image->pixels.begin() + size_t(y) * image->pixelWidth, image->pixelWidth,
                    simdesktopcapture_detail::wallpaper(sourceRect.y + y * sy));
            // Display 1 is the primary one: its points are global ones. The
            // list runs front to back, so paint it backwards.
            auto windows = m_windows.windowList(platform::WindowListOption::onScreenOnly);
            for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
                if (std::ranges::find(excluded, w->number) != excluded.end())
                    continue;
                // The window number is multiplied and masked to 24 bits, so each window gets a
                // stable opaque colour.
                const uint32_t face = 0xFF000000u | ((w->number * 2654435761u) & 0x00FFFFFFu);
                // The top 28 points of every window paint light grey as a title bar.
                const double titleBar = 28;
                for (int y = 0; y < image->pixelHeight; ++y) {
                    // Pixel centres are tested against half-open bounds, so a window's bottom and
                    // right edges are exclusive.
                    const double py = sourceRect.y + (y + 0.5) * sy;
                    if (py < w->bounds.y || py >= w->bounds.y + w->bounds.height)
                        continue;
                    const uint32_t colour = py < w->bounds.y + titleBar ? 0xFFE8E8E8u : face;
                    for (int x = 0; x < image->pixelWidth; ++x) {
                        const double px = sourceRect.x + (x + 0.5) * sx;
                        if (px >= w->bounds.x && px < w->bounds.x + w->bounds.width)
                            image->pixels[size_t(y) * image->pixelWidth + x] = colour;
                    }
                }
            }
            // Converts to a pointer to const before handing the image to the caller.
            completion(std::shared_ptr<const platform::CapturedImage>(std::move(image)));
        });
}

} // namespace irvo::sim
