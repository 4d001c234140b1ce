#pragma once

#include "base/RunLoop.h"
#include "platform/Accessibility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Whether Siri's overlay is on screen, read from the notification-centre UI
// process: its full-screen window on layer 21 and, in its Accessibility tree,
// a system dialog with Siri's field. Shown after one positive check, hidden
// after three negative checks in a row; while shown, the window alone keeps
// the state. Checks run every 0.5 s, every 0.12 s while shown, and in a burst
// after each of the process's Accessibility notifications. Without the
// process or without Accessibility trust nothing is ever shown and no text
// is read. Main thread; timers and re-checks do nothing once it is gone.
class SiriWatcher {
public:
    static constexpr const char* bundleIdentifier = "com.apple.notificationcenterui";
    static constexpr double pollInterval = 0.5;
    static constexpr double pollTolerance = 0.1;
    static constexpr double fastInterval = 0.12;
    static constexpr double burstDelays[] = {0.05, 0.12, 0.22, 0.4};
    static constexpr int missesToHide = 3;
    static constexpr int32_t overlayLayer = 21;
    static constexpr double messagingTimeout = 0.25;
    static constexpr double summaryTimeout = 0.5;
    static constexpr double logInterval = 0.3;

    explicit SiriWatcher(platform::Platform& platform);
    ~SiriWatcher();
    SiriWatcher(const SiriWatcher&) = delete;
    SiriWatcher& operator=(const SiriWatcher&) = delete;

    // Called with the new state at every change; set by the owner.
    std::function<void(bool)> onChange;
    bool active() const { return m_active; }

    // The overlay's static texts of at least 3 characters, once each, in the
    // order of the tree; never the typed question.
    static std::vector<std::string> texts(platform::Platform& platform);
    // Logs the process's on-screen windows (category "siri") every 0.3 s
    // for `seconds`, whenever they change, with a summary of its tree.
    static void logWindows(platform::Platform& platform, double seconds);
    // The first levels of a process's Accessibility tree, one "depth:values"
    // entry per element, joined with " | ".
    static std::string axSummary(platform::Platform& platform, int32_t pid);

    // The process's full-screen window on layer 21 is on screen.
    static bool overlayShowing(platform::Platform& platform);
    static bool overlayShowing(platform::Platform& platform, std::optional<int32_t> pid);
    // A system dialog of the process holds a text field or an element named for Siri.
    static bool showsSiriField(platform::Platform& platform, int32_t pid);
    static bool isShowing(platform::Platform& platform);
    static bool isShowing(platform::Platform& platform, std::optional<int32_t> pid);

    // For tests.
    int misses() const { return m_misses; }
    bool isFastPolling() const { return m_fastTimer.isValid(); }
    int32_t observedPID() const { return m_observedPID; }
    bool isObserving() const { return m_observer != nullptr; }

private:
    void attach();
    void burst();
    void check();
    std::optional<int32_t> siriPID();

    platform::Platform& m_platform;
    bool m_active = false;
    base::Timer m_timer;
    std::unique_ptr<platform::AXObserver> m_observer;
    int32_t m_observedPID = 0;
    std::optional<int32_t> m_pid; // the process's, last time it was looked for
    base::Timer m_fastTimer;
    int m_misses = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
