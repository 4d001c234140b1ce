/*
 * Tracks whether the app with a given bundle ID is active, not hidden and showing a window, and
 * calls onChange only when that answer flips. Workspace launch, activate, hide, unhide and
 * terminate events, plus accessibility notifications from the app's process, all lead to update.
 * update finds the app again, moves the accessibility observer to its current process and
 * recomputes the answer. A shared alive flag keeps observer callbacks from reaching a destroyed
 * watcher.
 */
#include "island/AppWindowWatcher.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace irvo {

const std::vector<std::string>& AppWindowWatcher::notifications()
{
    static const std::vector<std::string> names {
        "AXWindowMiniaturized",   "AXWindowDeminiaturized", "AXApplicationHidden", "AXApplicationShown",
        "AXFocusedWindowChanged", "AXMainWindowChanged",    "AXWindowCreated",     "AXUIElementDestroyed",
    };
    return names;
}

AppWindowWatcher::AppWindowWatcher(platform::Platform& platform, std::string bundleID)
    : m_platform(platform)
    , m_bundleID(std::move(bundleID))
{
    auto& workspace = platform.workspace;
    auto changed = [this](const platform::RunningApplication&) { update(); };
    m_workspaceObservers.push_back(workspace.didLaunchApplication().connect(changed));
    m_workspaceObservers.push_back(workspace.didActivateApplication().connect(changed));
    m_workspaceObservers.push_back(workspace.didHideApplication().connect(changed));
    m_workspaceObservers.push_back(workspace.didUnhideApplication().connect(changed));
    m_workspaceObservers.push_back(workspace.didTerminateApplication().connect(changed));
    // If onChange is unset during this first update, a true answer is recorded in m_inFront
    // without being reported.
    update();
}

// The observer and the subscriptions go with the watcher: no callback
// reaches it afterwards.
AppWindowWatcher::~AppWindowWatcher() { *m_alive = false; }

std::optional<platform::RunningApplication> AppWindowWatcher::app() const
{
    // The first running application whose bundle identifier matches is the one used.
    for (auto& app : m_platform.workspace.runningApplications())
        if (app.bundleIdentifier == m_bundleID)
            return app;
    return std::nullopt;
}

void AppWindowWatcher::update()
{
    bool answer = false;
    if (auto running = app()) {
        attach(running->processIdentifier);
        answer = running->isActive && !running->isHidden
            && hasVisibleWindow(m_platform.accessibility, running->processIdentifier);
    } else {
        // When the app is not running, attach(0) drops any observer.
        attach(0);
    }
    // Unchanged answers are not reported, so repeated notifications cost no callbacks.
    if (answer == m_inFront)
        return;
    m_inFront = answer;
    if (onChange)
        onChange(answer);
}

void AppWindowWatcher::attach(int32_t pid)
{
    // For the same process, the existing observer is kept as it is.
    if (pid == m_observedPID)
        return;
    m_observer.reset();
    // Set before trying: a process whose observer cannot be made is not
    // tried again until the app runs as another process.
    m_observedPID = pid;
    if (pid < 1)
        return;
    auto& ax = m_platform.accessibility;
    auto observer
        = ax.createObserver(pid, [alive = std::weak_ptr<bool>(m_alive), this](platform::AXElement, const std::string&) {
              if (auto flag = alive.lock(); flag && *flag)
                  update();
          });
    if (!observer)
        return;
    const auto element = ax.application(pid);
    for (const auto& name : notifications())
        (void)(*observer)->addNotification(element, name);
    m_observer = std::move(*observer);
}

bool AppWindowWatcher::hasVisibleWindow(platform::Accessibility& ax, int32_t pid)
{
    // A list that cannot be read counts as a visible window.
    auto windows = ax.copyElements(ax.application(pid), "AXWindows");
    if (!windows)
        return true;
    // An app whose window list is empty is not counted as in front.
    if (windows->empty())
        return false;
    for (const auto& window : *windows) {
        auto minimized = ax.copyAttribute(window, "AXMinimized");
        const bool* flag = minimized ? std::get_if<bool>(&*minimized) : nullptr;
        // A window whose AXMinimized is missing or not a bool counts as visible. The answer is
        // false only when every window reports true.
        if (!flag || !*flag)
            return true;
    }
    return false;
}

} // namespace irvo
