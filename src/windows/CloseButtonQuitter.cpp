/*
 * Watches global left clicks and, when one lands on another app's close button, checks that app's
 * windows a few times afterwards and asks it to terminate once none are left. `refresh` installs
 * or removes the monitor, `mouseDown` identifies the click through Accessibility, and the delayed
 * `check` calls decide. A shared flag in `m_alive`, cleared by the destructor, stops monitor
 * callbacks and posted checks from reaching a destroyed object.
 */
#include "windows/CloseButtonQuitter.h"

#include "appkit/EventMonitor.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "windows/WindowCatalog.h"

namespace irvo {

const std::set<std::string>& CloseButtonQuitter::excluded()
{
    // Bundles listed here are never terminated, whatever their windows.
    static const std::set<std::string> bundles {"com.apple.finder"};
    return bundles;
}

CloseButtonQuitter::CloseButtonQuitter(platform::Platform& platform, WindowCatalog& catalog)
    : isEnabled(platform.defaults.boolValue(enabledKey, true))
    , m_platform(platform)
    , m_catalog(catalog)
{
    // Calling `refresh` here installs the monitor at once when the stored setting is on and the
    // process is trusted.
    refresh();
}

// Closures hold only a weak pointer to the flag. They run nothing once it is false or freed, which
// covers checks still queued on the main loop.
CloseButtonQuitter::~CloseButtonQuitter() { *m_alive = false; }

void CloseButtonQuitter::setEnabled(bool on)
{
    isEnabled.assign(on);
    m_platform.defaults.set(enabledKey, on);
    refresh();
}

void CloseButtonQuitter::refresh()
{
    // The monitor is installed once and kept while both conditions hold. Turning the setting off,
    // or losing trust, drops it.
    if (isEnabled.peek() && m_platform.privacy.isProcessTrustedWithOptions(false)) {
        if (m_monitor)
            return;
        m_monitor = ui::EventMonitor::global(
            m_platform, platform::eventMaskBit(platform::EventType::leftMouseDown),
            [this, alive = std::weak_ptr<bool>(m_alive)](const platform::Event&) {
                if (auto a = alive.lock(); a && *a)
                    mouseDown(m_platform.screens.mouseLocation());
            });
    } else {
        m_monitor.reset();
    }
}

void CloseButtonQuitter::mouseDown(platform::Point point)
{
    auto screens = m_platform.screens.screens();
    if (screens.empty())
        return;
    auto& ax = m_platform.accessibility;
    const auto systemWide = ax.systemWide();
    // A hung app under the pointer must not hold the main thread for long.
    ax.setMessagingTimeout(systemWide, WindowCatalog::listingTimeout);
    // Screen coordinates count y up from the bottom. The hit test takes y measured down from the
    // top of the first screen, hence the subtraction from that screen's top edge.
    auto element = ax.elementAtPosition(systemWide, float(point.x), float(screens.front().frame.maxY() - point.y));
    if (!element)
        return;
    auto subrole = ax.copyAttribute(*element, "AXSubrole");
    if (!subrole || !std::holds_alternative<std::string>(*subrole)
        || std::get<std::string>(*subrole) != "AXCloseButton")
        return;
    auto pid = ax.pid(*element);
    // Clicks on this process's own close buttons are ignored.
    if (!pid || *pid == m_platform.workspace.currentApplication().processIdentifier)
        return;
    auto app = m_platform.workspace.runningApplication(*pid);
    // Apps whose activation policy is not regular are left alone.
    if (!app || app->activationPolicy != platform::ActivationPolicy::regular)
        return;
    if (app->bundleIdentifier && excluded().contains(*app->bundleIdentifier))
        return;
    // Each delay posts its own check with a copy of the pid. A later check finds no running app if
    // an earlier one already led to termination, and returns.
    for (double delay : checkDelays)
        m_platform.mainLoop.postAfter(base::seconds(delay), [this, pid = *pid, alive = std::weak_ptr<bool>(m_alive)] {
            if (auto a = alive.lock(); a && *a)
                check(pid);
        });
}

void CloseButtonQuitter::check(int32_t pid)
{
    if (!m_platform.workspace.runningApplication(pid))
        return;
    // An empty listing alone is not proof: a read that failed or timed out
    // lists nothing, and a dialog left open is not a standard window. Only a
    // successful read with no window and nothing of the app on screen is.
    bool readFailed = false;
    // Any listed window stops the check, and so does a read that failed.
    if (!m_catalog.windows(pid, &readFailed).empty() || readFailed)
        return;
    const auto onScreen = m_platform.windowServer.windowList(
        platform::WindowListOption::onScreenOnly | platform::WindowListOption::excludeDesktopElements);
    // Any on-screen window of the app at the normal window level counts as an open window.
    for (const auto& entry : onScreen)
        if (entry.layer == platform::WindowLevel::normal && entry.ownerPID == pid)
            return;
    m_platform.workspace.requestTerminate(pid);
}

} // namespace irvo
