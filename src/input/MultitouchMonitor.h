#pragma once

#include "platform/Multitouch.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace irvo::base {
class Clock;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The raw finger frames of every multitouch device, from the system's private
// multitouch framework. It tells the scroll tap whether fingers rest on a
// trackpad now (a trackpad gesture, not a wheel), and recognises a tap with
// three fingers on a trackpad. Frames arrive on the framework's thread; without
// the framework, `scan` does nothing and no frame ever arrives.
class MultitouchMonitor {
public:
    static constexpr const char* frameworkPath
        = "/System/Library/PrivateFrameworks/MultitouchSupport.framework/MultitouchSupport";
    // A tap lifts within this many seconds and moves less than `tapSlop`
    // (in surface units) from where its three fingers first rested.
    static constexpr double tapDuration = 0.3;
    static constexpr float tapSlop = 0.04f;

    explicit MultitouchMonitor(platform::Platform& platform);
    ~MultitouchMonitor();
    MultitouchMonitor(const MultitouchMonitor&) = delete;
    MultitouchMonitor& operator=(const MultitouchMonitor&) = delete;

    // The one instance of the installed platform; main loop only.
    static MultitouchMonitor* shared();

    // Registers every device not registered before; any number of times.
    void scan();

    // Whether the device is treated as a trackpad (unknown devices are).
    bool isTrackpad(platform::Multitouch::DeviceRef device) const;

    // Touches in the last trackpad frame, and its uptime in seconds; read by
    // the scroll tap's thread.
    std::atomic<int32_t> trackpadFingers {0};
    std::atomic<double> trackpadTime {0};
    // Recognise three-finger taps; written by the main thread.
    std::atomic<bool> middleClickEnabled {false};
    // Called on the framework's thread for each recognised tap. Install it
    // before frames arrive; it is not changed afterwards.
    void setOnMiddleClick(std::function<void()> handler);

    // One frame of a device, as the framework hands it over.
    void handleFrame(platform::Multitouch::DeviceRef device, const void* touches, int32_t count);

private:
    void recognize(const void* touches, int32_t count, double now);

    base::Clock& m_clock;
    std::optional<platform::Multitouch::Functions> m_framework;
    mutable std::mutex m_lock; // guards the kinds, the known ids and the handler
    std::map<platform::Multitouch::DeviceRef, bool> m_kinds;
    std::set<uint64_t> m_knownIDs;
    std::vector<std::unique_ptr<platform::Multitouch::DeviceList>> m_lists;
    std::function<void()> m_onMiddleClick;

    // The touch in progress; the framework's thread only.
    double m_tapStart = 0;
    int32_t m_tapMaxFingers = 0;
    std::optional<std::pair<float, float>> m_tapOrigin;
    bool m_tapMoved = false;
};

} // namespace irvo
