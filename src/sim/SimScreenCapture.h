#pragma once

#include "base/Clock.h"
#include "platform/ScreenCapture.h"

#include <mutex>
#include <set>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimAppWindows;
class SimPrivacy;
class SimWindowServer;

// Screen capture over the simulated window server. A request may come from any
// thread; it is answered on the main loop after the set latency, so that
// captures take virtual time in tests. A single window is painted whole,
// whatever covers it; a minimized window cannot be captured.
class SimScreenCapture final : public platform::ScreenCapture {
public:
    SimScreenCapture(base::RunLoop& loop, SimWindowServer& windows, SimAppWindows& appWindows, SimPrivacy& privacy);

    void shareableContent(
        bool excludingDesktopWindows, bool onScreenWindowsOnly,
        std::function<void(base::Result<platform::ShareableContent>)> completion) override;
    void captureWindow(
        uint32_t windowID, platform::CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion) override;

    // The desktop as it shows (wallpaper and the windows that are not
    // hidden), without the excluded windows; display 1 only.
    void captureDisplay(
        uint32_t displayID, std::vector<uint32_t> excludingWindows, platform::Rect sourceRect,
        platform::CaptureConfiguration configuration,
        std::function<void(base::Result<std::shared_ptr<const platform::CapturedImage>>)> completion) override;

    // Drivers.
    void setLatency(base::Duration latency);
    void setDisplayCaptureFails(bool fails);
    struct DisplayCapture {
        uint32_t displayID;
        std::vector<uint32_t> excluded;
        platform::Rect sourceRect;
        platform::CaptureConfiguration configuration;
    };
    std::vector<DisplayCapture> displayCaptures() const;
    void setContentFails(bool fails);
    void setCaptureFails(uint32_t windowID, bool fails);

    struct Capture {
        uint32_t windowID;
        int width;
        int height;
        base::Duration requestedAt; // uptime
    };
    std::vector<Capture> captures() const;
    int contentFetches() const;

private:
    base::RunLoop& m_loop;
    SimWindowServer& m_windows;
    SimAppWindows& m_appWindows;
    SimPrivacy& m_privacy;
    mutable std::mutex m_mutex;
    base::Duration m_latency {};
    bool m_contentFails = false;
    std::set<uint32_t> m_failing;
    std::vector<Capture> m_captures;
    int m_contentFetches = 0;
    bool m_displayFails = false;
    std::vector<DisplayCapture> m_displayCaptures;
};

} // namespace irvo::sim
