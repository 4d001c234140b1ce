#pragma once

#include "base/Signal.h"
#include "platform/Accessibility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
struct RunningApplication;
}

namespace irvo {

// Answers one question about one app, named by its bundle identifier: is it
// the frontmost app, not hidden, with at least one window that is not
// minimised? Follows the workspace's application notifications and an
// Accessibility observer on the app's current process. Without Accessibility
// trust the window question counts as "yes", so the answer falls back to
// "active and not hidden". Main thread only; nothing is logged.
class AppWindowWatcher {
public:
    // The Accessibility notifications watched on the app, in this order.
    static const std::vector<std::string>& notifications();

    AppWindowWatcher(platform::Platform& platform, std::string bundleID);
    ~AppWindowWatcher();
    AppWindowWatcher(const AppWindowWatcher&) = delete;
    AppWindowWatcher& operator=(const AppWindowWatcher&) = delete;

    const std::string& bundleID() const { return m_bundleID; }
    // Told the new answer whenever it flips, from within `update()`.
    std::function<void(bool)> onChange;
    // Computed at creation, so read it right after making the watcher.
    bool inFront() const { return m_inFront; }
    // The process the observer follows (0: none).
    int32_t observedPID() const { return m_observedPID; }

private:
    void update();
    void attach(int32_t pid);
    std::optional<platform::RunningApplication> app() const;
    static bool hasVisibleWindow(platform::Accessibility& ax, int32_t pid);

    platform::Platform& m_platform;
    std::string m_bundleID;
    bool m_inFront = false;
    std::unique_ptr<platform::AXObserver> m_observer;
    int32_t m_observedPID = 0;
    std::vector<base::Subscription> m_workspaceObservers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
