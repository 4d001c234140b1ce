/*
 * Tracks whether Siri's overlay is on screen by polling the window server on a timer, and by
 * checking in bursts after the process's accessibility notifications. A change reaches `onChange`
 * only once confirmed. Showing needs a near-full-screen overlay window plus a Siri field in a
 * system dialog. Hiding needs `missesToHide` checks in a row without the overlay. While showing, a
 * faster timer keeps checking. The instance's deferred callbacks hold a `weak_ptr` to `m_alive`
 * and do nothing once the watcher is gone. Static helpers read answer texts and write window and
 * accessibility summaries to the support log.
 */
#include "siri/SiriWatcher.h"

#include "app/SupportLog.h"
#include "base/Text.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace siriwatcher_detail {
    using platform::AXElement;

    std::optional<int32_t> processID(platform::Platform& platform)
    {
        // Returns the first running app whose bundle identifier matches, or nullopt when Siri is
        // not running.
        for (const auto& app : platform.workspace.runningApplications())
            if (app.bundleIdentifier == SiriWatcher::bundleIdentifier)
                return app.processIdentifier;
        return std::nullopt;
    }

    std::string stringAttribute(platform::Accessibility& ax, AXElement element, const char* name)
    {
        auto value = ax.copyAttribute(element, name);
        // A missing attribute and a value that is not a string both give an empty string.
        if (!value)
            return {};
        const auto* text = std::get_if<std::string>(&*value);
        return text ? *text : std::string();
    }

    std::vector<AXElement> elements(platform::Accessibility& ax, AXElement element, const char* name)
    {
        // A failed copy gives an empty list.
        return ax.copyElements(element, name).value_or(std::vector<AXElement> {});
    }

    // The process's windows that are system dialogs, asked with a short time-out.
    std::vector<AXElement> dialogs(platform::Accessibility& ax, int32_t pid)
    {
        const AXElement app = ax.application(pid);
        ax.setMessagingTimeout(app, SiriWatcher::messagingTimeout);
        std::vector<AXElement> out;
        for (auto window : elements(ax, app, "AXWindows"))
            if (stringAttribute(ax, window, "AXSubrole") == "AXSystemDialog")
                out.push_back(window);
        return out;
    }

    // The on-screen windows of `pid`, or none when the list cannot be read.
    std::vector<platform::WindowInfo> windowsOf(platform::Platform& platform, int32_t pid)
    {
        std::vector<platform::WindowInfo> out;
        for (auto& w : platform.windowServer.windowList(platform::WindowListOption::onScreenOnly))
            if (w.ownerPID == pid)
                out.push_back(std::move(w));
        return out;
    }

    // Code points, which is what a short text of letters and digits counts.
    size_t characters(std::string_view text)
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é" counts
        // once, not twice.
        return size_t(
            std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }

    std::string whole(double value) { return std::to_string(std::llround(value)); }

    std::string describe(const platform::WindowInfo& w)
    {
        char alpha[32];
        // `%g` keeps the alpha short: 1 rather than 1.000000.
        std::snprintf(alpha, sizeof alpha, "%g", w.alpha);
        return "[" + std::to_string(w.layer) + " " + whole(w.bounds.x) + "," + whole(w.bounds.y) + " "
            + whole(w.bounds.width) + "x" + whole(w.bounds.height) + " ad=" + w.name.value_or("-") + " a=" + alpha
            + "]";
    }

    struct WindowLog {
        std::string last;
        base::Duration deadline;
    };

    void logTick(platform::Platform& platform, std::shared_ptr<WindowLog> log)
    {
        // The chain of ticks ends at the deadline, or at the first tick that finds Siri not
        // running.
        if (platform.clock.uptime() > log->deadline)
            return;
        auto pid = processID(platform);
        if (!pid)
            return;
        std::string described;
        for (const auto& w : windowsOf(platform, *pid))
            described += (described.empty() ? "" : " ") + describe(w);
        // A new line is written only when the description changes, so a steady set of windows is
        // logged once.
        if (described != log->last) {
            log->last = described;
            SupportLog::log("siri", described.empty() ? "(pencere yok)" : described);
            SupportLog::log("siri", "AX: " + SiriWatcher::axSummary(platform, *pid));
        }
        // Each tick posts the next one; the shared `WindowLog` carries `last` and the deadline
        // between ticks. `platform` is captured by reference, so it must outlive the chain.
        platform.mainLoop.postAfter(
            base::seconds(SiriWatcher::logInterval), [&platform, log] { logTick(platform, log); });
    }
}

using namespace siriwatcher_detail;

SiriWatcher::SiriWatcher(platform::Platform& platform)
    : m_platform(platform)
{
    // Each poll runs `attach` before `check`, so a Siri process that starts later gets an observer
    // at the next poll.
    m_timer = base::Timer::schedule(
        platform.mainLoop, base::seconds(pollInterval), true,
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired())
                return;
            attach();
            check();
        },
        base::seconds(pollTolerance));
    // The observer is attached at once; the first `check` waits for the timer or a notification.
    attach();
}

SiriWatcher::~SiriWatcher()
{
    // Callbacks already posted to the loop are stopped by their `m_alive` weak pointers, not by
    // these calls.
    m_timer.invalidate();
    m_fastTimer.invalidate();
    m_observer.reset();
}

// The whole list of apps is asked only when the process last found is no
// longer it: every poll needs it, and the list costs.
std::optional<int32_t> SiriWatcher::siriPID()
{
    if (m_pid)
        if (auto app = m_platform.workspace.runningApplication(*m_pid);
            app && app->bundleIdentifier == bundleIdentifier)
            return m_pid;
    m_pid = siriwatcher_detail::processID(m_platform);
    return m_pid;
}

void SiriWatcher::attach()
{
    auto pid = siriPID();
    // Returns when there is no Siri process, or when the observer already watches this pid.
    if (!pid || *pid == m_observedPID)
        return;
    m_observer.reset();
    m_observedPID = *pid;
    auto observer = m_platform.accessibility.createObserver(
        *pid, [alive = std::weak_ptr<bool>(m_alive), this](platform::AXElement, const std::string&) {
            if (!alive.expired())
                burst();
        });
    // A failure is tried again only under a new pid; polling goes on meanwhile.
    if (!observer)
        return;
    const auto app = m_platform.accessibility.application(*pid);
    for (const char* name : {"AXWindowCreated", "AXUIElementDestroyed", "AXFocusedUIElementChanged", "AXLayoutChanged"})
        (void)(*observer)->addNotification(app, name);
    m_observer = std::move(*observer);
}

void SiriWatcher::burst()
{
    check();
    // Checks once now and once after each entry of `burstDelays`, so windows that appear shortly
    // after the notification are still caught.
    for (double delay : burstDelays)
        m_platform.mainLoop.postAfter(base::seconds(delay), [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                check();
        });
}

void SiriWatcher::check()
{
    const auto pid = siriPID();
    // While active, only the overlay window is required. Becoming active also needs the
    // accessibility tree walk, which runs only when the overlay is present.
    const bool showing = m_active ? overlayShowing(m_platform, pid) : isShowing(m_platform, pid);
    // Hiding is debounced: for `missesToHide` = 3, the first two misses return, and the third goes
    // on to hide.
    if (m_active && !showing && ++m_misses < missesToHide)
        return;
    // A showing result, or the final miss, resets the count.
    m_misses = 0;
    if (showing == m_active)
        return;
    m_active = showing;
    // The fast timer runs only while active: it is restarted on show and stopped on hide.
    m_fastTimer.invalidate();
    if (showing)
        m_fastTimer = base::Timer::schedule(
            m_platform.mainLoop, base::seconds(fastInterval), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired())
                    check();
            });
    // `onChange` fires only on real transitions.
    if (onChange)
        onChange(showing);
}

bool SiriWatcher::overlayShowing(platform::Platform& platform) { return overlayShowing(platform, processID(platform)); }

bool SiriWatcher::overlayShowing(platform::Platform& platform, std::optional<int32_t> pid)
{
    auto screen = platform.screens.mainScreen();
    if (!pid || !screen)
        return false;
    // The overlay is one of Siri's windows on `overlayLayer`, at least the main screen's width
    // minus one point and 90% of its height: on a 1440×900 screen, at least 1439 wide and 810
    // high.
    const auto size = screen->frame.size();
    for (const auto& w : platform.windowServer.windowList(platform::WindowListOption::onScreenOnly))
        if (w.ownerPID == *pid && w.layer == overlayLayer && w.bounds.width >= size.width - 1
            && w.bounds.height >= 0.9 * size.height)
            return true;
    return false;
}

bool SiriWatcher::showsSiriField(platform::Platform& platform, int32_t pid)
{
    auto& ax = platform.accessibility;
    int visited = 0;
    std::function<bool(AXElement, int)> walk = [&](AXElement element, int depth) {
        // The visit count is shared across all dialogs: the 500th element visited, or any element
        // below depth 13, gives false without looking further.
        if (++visited > 499 || depth > 13)
            return false;
        const std::string role = stringAttribute(ax, element, "AXRole");
        // Any text field or text area counts, with or without a Siri label.
        if (role == "AXTextField" || role == "AXTextArea")
            return true;
        const std::string label = stringAttribute(ax, element, "AXIdentifier") + " "
            + stringAttribute(ax, element, "AXDescription") + " " + stringAttribute(ax, element, "AXTitle") + " "
            + stringAttribute(ax, element, "AXPlaceholderValue");
        // The four attributes are joined with spaces, and "siri" anywhere in the lowercased result
        // matches.
        if (base::lowercased(label).find("siri") != std::string::npos)
            return true;
        for (auto child : elements(ax, element, "AXChildren"))
            if (walk(child, depth + 1))
                return true;
        return false;
    };
    for (auto window : dialogs(ax, pid))
        if (walk(window, 0))
            return true;
    return false;
}

bool SiriWatcher::isShowing(platform::Platform& platform) { return isShowing(platform, processID(platform)); }

bool SiriWatcher::isShowing(platform::Platform& platform, std::optional<int32_t> pid)
{
    // `overlayShowing` is false without a pid, so `*pid` is read only when a pid exists.
    return overlayShowing(platform, pid) && showsSiriField(platform, *pid);
}

std::vector<std::string> SiriWatcher::texts(platform::Platform& platform)
{
    std::vector<std::string> out;
    auto pid = processID(platform);
    if (!pid)
        return out;
    auto& ax = platform.accessibility;
    int visited = 0;
    std::function<void(AXElement, int)> walk = [&](AXElement element, int depth) {
        // The walk stops at 699 visits shared across all dialogs, or at depth 17.
        if (++visited > 699 || depth > 17)
            return;
        const std::string role = stringAttribute(ax, element, "AXRole");
        // The typed question is never read.
        if (role == "AXTextField" || role == "AXTextArea")
            return;
        if (role == "AXStaticText") {
            std::string text = base::trimmed(stringAttribute(ax, element, "AXValue"));
            // Texts under three code points and exact repeats are skipped, and the rest keep the
            // order they were first found in: "OK" is dropped, "Yes" is kept.
            if (characters(text) >= 3 && std::ranges::find(out, text) == out.end())
                out.push_back(std::move(text));
        }
        for (auto child : elements(ax, element, "AXChildren"))
            walk(child, depth + 1);
    };
    for (auto window : dialogs(ax, *pid))
        walk(window, 0);
    return out;
}

std::string SiriWatcher::axSummary(platform::Platform& platform, int32_t pid)
{
    auto& ax = platform.accessibility;
    const AXElement app = ax.application(pid);
    // This walk uses `summaryTimeout` and covers every window, not only system dialogs.
    ax.setMessagingTimeout(app, summaryTimeout);
    std::vector<std::string> lines;
    std::function<void(AXElement, int)> walk = [&](AXElement element, int depth) {
        // Depth stops at 3 and each element gives at most 6 children. Once 40 lines exist, no
        // further element is entered.
        if (depth > 3 || lines.size() > 39)
            return;
        std::string values;
        for (const char* name : {"AXRole", "AXSubrole", "AXIdentifier", "AXTitle", "AXDescription"})
            if (auto value = stringAttribute(ax, element, name); !value.empty())
                values += (values.empty() ? "" : "/") + value;
        if (!values.empty())
            lines.push_back(std::to_string(depth) + ":" + values);
        auto children = elements(ax, element, "AXChildren");
        for (size_t i = 0; i < children.size() && i < 6; ++i)
            walk(children[i], depth + 1);
    };
    for (auto window : elements(ax, app, "AXWindows"))
        walk(window, 0);
    std::string out;
    for (const auto& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

void SiriWatcher::logWindows(platform::Platform& platform, double seconds)
{
    // The deadline is an absolute uptime; the first tick comes after `logInterval`.
    auto log = std::make_shared<WindowLog>(WindowLog {{}, platform.clock.uptime() + base::seconds(seconds)});
    platform.mainLoop.postAfter(base::seconds(logInterval), [&platform, log] { logTick(platform, log); });
}

} // namespace irvo
