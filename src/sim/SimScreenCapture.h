#pragma once

#include "base/Clock.h"
#include "base/LruCache.h"
#include "platform/ScreenCapture.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimAppWindows;
class SimPrivacy;
class SimScreens;
class SimWindowServer;

// Screen capture over the simulated window server. A request may come from any
// thread; it is answered on the main loop after the set latency, so that
// captures take virtual time in tests. A single window is painted whole,
// whatever covers it; a minimized window cannot be captured. Windows show what
// the installed window painter draws of them (what the screen shows), else a
// flat colour of their own.
class SimScreenCapture final : public platform::ScreenCapture {
public:
    // Draws one window alone (chrome and content, no shadow) into exactly
    // `pixelWidth` × `pixelHeight` premultiplied pixels; null when it cannot,
    // and the window's flat colour shows instead. Called on the main loop.
    using WindowPainter = std::function<std::shared_ptr<const platform::CapturedImage>(
        uint32_t windowID, int pixelWidth, int pixelHeight)>;

    // Draws the desktop picture of display `displayID`, the part `source`
    // (points from the display's top left) into exactly `pixelWidth` ×
    // `pixelHeight` opaque pixels; null when it cannot, and a plain gradient
    // shows instead. Called on the main loop.
    using DesktopPainter = std::function<std::shared_ptr<const platform::CapturedImage>(
        uint32_t displayID, const platform::Rect& source, int pixelWidth, int pixelHeight)>;

    SimScreenCapture(
        base::RunLoop& loop, SimWindowServer& windows, SimAppWindows& appWindows, SimPrivacy& privacy,
        SimScreens& screens);

    void shareableContent(
        bool excludingDesktopWindows, bool onScreenWindowsOnly,
        std::function<void(base::Result<platform::ShareableContent>)> completion) override;
    void captureWindow(
        uint32_t windowID, platform::CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion) override;
    // Paints the display's desktop (as the desktop painter draws it, else as
    // a vertical gradient) and every on-screen
    // window the filter keeps, back to front, as its single-window captures
    // show it. Windows that refuse sharing are left out; the cursor is never
    // painted.
    void captureDisplay(
        platform::DisplayCaptureFilter filter, platform::CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion) override;
    // The colour a window shows in captures when no painter draws it.
    static uint32_t faceColor(uint32_t windowID) { return 0xFF000000u | ((windowID * 2654435761u) & 0x00FFFFFFu); }

    // Installed by whoever draws the screen; an empty one goes back to flat colours.
    void setWindowPainter(WindowPainter painter);
    void setDesktopPainter(DesktopPainter painter);

    // Drivers.
    void setLatency(base::Duration latency);
    // Display captures fail as a display that cannot be read.
    void setDisplayCaptureFails(bool fails);
    void setContentFails(bool fails);
    void setCaptureFails(uint32_t windowID, bool fails);

    struct Capture {
        uint32_t windowID;
        int width;
        int height;
        base::Duration requestedAt; // uptime
    };
    std::vector<Capture> captures() const;
    struct DisplayCapture {
        platform::DisplayCaptureFilter filter;
        platform::CaptureConfiguration configuration;
        base::Duration requestedAt; // uptime
    };
    std::vector<DisplayCapture> displayCaptures() const;
    int contentFetches() const;

private:
    // The window painted at `width` × `height` pixels, by the painter or in its flat colour.
    std::shared_ptr<const platform::CapturedImage> paintWindow(uint32_t windowID, int width, int height) const;

    base::RunLoop& m_loop;
    SimWindowServer& m_windows;
    SimAppWindows& m_appWindows;
    SimPrivacy& m_privacy;
    mutable std::mutex m_mutex;
    base::Duration m_latency {};
    bool m_contentFails = false;
    std::set<uint32_t> m_failing;
    std::vector<Capture> m_captures;
    SimScreens& m_screens;
    std::vector<DisplayCapture> m_displayCaptures;
    int m_contentFetches = 0;
    bool m_displayFails = false;
    WindowPainter m_painter;
    DesktopPainter m_desktopPainter;
    // The flat faces last painted, by window and size: a switcher full of
    // cards asks for each window at two sizes (its thumbnail and its live
    // picture). Let go once unused for a while.
    static constexpr size_t maxFaceBytes = size_t(48) << 20;
    mutable base::LruCache<std::tuple<uint32_t, int, int>, std::shared_ptr<const platform::CapturedImage>> m_faces {
        size_t(256), maxFaceBytes, [](const auto& image) { return image->byteCount(); }};
    base::CacheSweepRegistration m_sweepFaces {[this](uint64_t usedBefore) {
        const std::lock_guard lock(m_mutex);
        return m_faces.dropUnusedBefore(usedBefore);
    }};
};

} // namespace irvo::sim
