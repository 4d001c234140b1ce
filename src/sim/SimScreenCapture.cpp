/*
 * Serves screen-capture requests from any thread. Each request records itself and reads the
 * latency under the mutex, then posts the real work to the main loop, where permission, the
 * failure switches and the simulated window server decide the answer. A window image comes from
 * the installed painter when that returns exactly the requested size, else from a flat face cached
 * per window and size. The mutex guards the painters, switches, logs and face cache.
 */
#include "sim/SimScreenCapture.h"

#include "base/RunLoop.h"
#include "sim/SimAppWindows.h"
#include "sim/SimPrivacy.h"
#include "sim/SimScreens.h"
#include "sim/SimWindowServer.h"

#include <algorithm>

namespace irvo::sim {

SimScreenCapture::SimScreenCapture(
    base::RunLoop& loop, SimWindowServer& windows, SimAppWindows& appWindows, SimPrivacy& privacy, SimScreens& screens)
    : m_loop(loop)
    , m_windows(windows)
    , m_appWindows(appWindows)
    , m_privacy(privacy)
    , m_screens(screens)
{
}

void SimScreenCapture::setWindowPainter(WindowPainter painter)
{
    std::lock_guard lock(m_mutex);
    m_painter = std::move(painter);
}

void SimScreenCapture::setDesktopPainter(DesktopPainter painter)
{
    std::lock_guard lock(m_mutex);
    m_desktopPainter = std::move(painter);
}

std::shared_ptr<const platform::CapturedImage>
SimScreenCapture::paintWindow(uint32_t windowID, int width, int height) const
{
    // Clamped to at least one pixel, so a zero or negative size still gives a 1×1 image, and the
    // size checks below compare against the clamped values.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The painter is copied under the lock and called outside it, so a painter that calls back
    // into this object does not block on the same mutex.
    WindowPainter painter;
    {
        std::lock_guard lock(m_mutex);
        painter = m_painter;
    }
    if (painter) {
        auto painted = painter(windowID, width, height);
        // A painted image is used only when its width, height and pixel count all match; a null or
        // mis-sized one falls through to the flat face.
        if (painted && painted->pixelWidth == width && painted->pixelHeight == height
            && painted->pixels.size() == size_t(width) * size_t(height))
            return painted;
    }
    // The window's own face: a colour of its own under a light title bar,
    // the same at the same size, so the last one is handed out again.
    std::lock_guard lock(m_mutex);
    const auto key = std::tuple {windowID, width, height};
    if (auto* kept = m_faces.find(key))
        return *kept;
    auto image = std::make_shared<platform::CapturedImage>();
    image->pixelWidth = width;
    image->pixelHeight = height;
    const uint32_t face = faceColor(windowID);
    // The title bar is a twelfth of the height, rounded down: 240 pixels high gives 20 bar rows,
    // and under 12 pixels there is no bar.
    const int bar = height / 12;
    image->pixels.assign(size_t(width) * height, face);
    // Pixels are row-major, so row y starts at y × width.
    for (int y = 0; y < bar; ++y)
        std::fill_n(image->pixels.begin() + size_t(y) * width, width, 0xFFE8E8E8u);
    std::shared_ptr<const platform::CapturedImage> shared = std::move(image);
    // The lock has been held since the lookup, so two threads asking for the same key end up
    // sharing one cached image.
    m_faces.insert(key, shared);
    return shared;
}

void SimScreenCapture::setLatency(base::Duration latency)
{
    std::lock_guard lock(m_mutex);
    m_latency = latency;
}

void SimScreenCapture::setContentFails(bool fails)
{
    std::lock_guard lock(m_mutex);
    m_contentFails = fails;
}

void SimScreenCapture::setCaptureFails(uint32_t windowID, bool fails)
{
    std::lock_guard lock(m_mutex);
    if (fails)
        m_failing.insert(windowID);
    else
        m_failing.erase(windowID);
}

std::vector<SimScreenCapture::Capture> SimScreenCapture::captures() const
{
    std::lock_guard lock(m_mutex);
    return m_captures;
}

int SimScreenCapture::contentFetches() const
{
    std::lock_guard lock(m_mutex);
    return m_contentFetches;
}

void SimScreenCapture::shareableContent(
    bool, bool onScreenWindowsOnly, std::function<void(base::Result<platform::ShareableContent>)> completion)
{
    base::Duration latency;
    {
        std::lock_guard lock(m_mutex);
        // Counted at request time, before the latency, so a test sees the fetch before it is
        // answered.
        ++m_contentFetches;
        latency = m_latency;
    }
    // The window server is read on the main loop only.
    m_loop.postAfter(latency, [this, onScreenWindowsOnly, completion = std::move(completion)] {
        bool fails;
        {
            std::lock_guard lock(m_mutex);
            fails = m_contentFails;
        }
        // Permission is read when the answer is made, not when asked, so a grant or revocation
        // during the latency decides the result; denial is reported ahead of the content failure
        // switch.
        if (!m_privacy.preflightScreenCaptureAccess())
            return completion(base::fail("capture.denied", "Ekran kaydı izni yok"));
        if (fails)
            return completion(base::fail("capture.content", "Paylaşılabilir içerik alınamadı"));
        platform::ShareableContent content;
        for (const auto& screen : m_screens.screens())
            content.displays.push_back(screen.number);
        // Only the on-screen flag reaches the window list; with it off the options are zero.
        const uint32_t options = onScreenWindowsOnly ? platform::WindowListOption::onScreenOnly : 0;
        for (const auto& w : m_windows.windowList(options))
            content.windows.push_back({w.number, w.ownerPID, w.bounds, w.isOnscreen});
        completion(std::move(content));
    });
}

void SimScreenCapture::captureWindow(
    uint32_t windowID, platform::CaptureConfiguration configuration,
    std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion)
{
    base::Duration latency;
    {
        std::lock_guard lock(m_mutex);
        // Logged with the requested size and the uptime at request time, before any latency
        // passes.
        m_captures.push_back({windowID, configuration.width, configuration.height, m_loop.clock().uptime()});
        latency = m_latency;
    }
    m_loop.postAfter(latency, [this, windowID, configuration, completion = std::move(completion)] {
        bool fails;
        {
            std::lock_guard lock(m_mutex);
            fails = m_failing.contains(windowID);
        }
        if (!m_privacy.preflightScreenCaptureAccess())
            return completion(base::fail("capture.denied", "Ekran kaydı izni yok"));
        // Permission is checked first; then a window with no owner, a minimized window, or one
        // marked failing all get the same window error.
        if (!m_windows.ownerPID(windowID) || m_appWindows.isMinimized(windowID) || fails)
            return completion(base::fail("capture.window", "Pencere yakalanamadı"));
        // Painting runs here on the main loop, which is where the window painter expects to be
        // called.
        completion(paintWindow(windowID, configuration.width, configuration.height));
    });
}

} // namespace irvo::sim
