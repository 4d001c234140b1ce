/*
 * Lists the windows of regular apps by merging each app's Accessibility window elements with the
 * window server's lists. They come in switcher order: on screen front to back, then windows found
 * only on other Spaces, then the rest. Private window calls, looked up once and lazily, map
 * elements to window numbers and windows to Spaces. Focus, close and minimize act on this app's
 * own window object when the window belongs to this process, and otherwise through Accessibility
 * attributes and actions. Delayed work posted to the main loop first checks a weak pointer to
 * m_alive, so it does nothing once the catalog is gone.
 */
#include "windows/WindowCatalog.h"

#include "appkit/Application.h"
#include "appkit/Panel.h"
#include "appkit/Window.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace irvo {

namespace catalog_detail {
    constexpr const char* applicationServices
        = "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
    constexpr uint32_t onScreenList
        = platform::WindowListOption::onScreenOnly | platform::WindowListOption::excludeDesktopElements;
    constexpr uint32_t allList = platform::WindowListOption::excludeDesktopElements;

    // Yields the attribute only when the read succeeded and holds a T; a failed read and a value
    // of another type both give nullopt.
    template <class T> std::optional<T> as(const std::expected<platform::AXValue, platform::AXError>& value)
    {
        if (!value)
            return std::nullopt;
        if (const T* v = std::get_if<T>(&*value))
            return *v;
        return std::nullopt;
    }
}

using namespace catalog_detail;

// The running app's own icon when it has one, else the workspace's generic application icon.
platform::AppIcon WindowInfo::icon(platform::Workspace& workspace) const
{
    if (auto app = workspace.runningApplication(pid); app && app->icon)
        return *app->icon;
    return workspace.genericApplicationIcon();
}

WindowCatalog::WindowCatalog(platform::Platform& platform, ui::Application& application)
    : m_platform(platform)
    , m_application(application)
{
}

int32_t WindowCatalog::ownPID() const { return m_platform.workspace.currentApplication().processIdentifier; }

void WindowCatalog::log(platform::LogType type, const std::string& message)
{
    m_platform.unifiedLog.log("app.irvo.mac", "windows", type, message);
}

// Does its lookups once: m_resolved is set first, so a lookup that returns nothing is not retried,
// and each caller checks the pointer before use.
void WindowCatalog::resolveSymbols()
{
    if (m_resolved)
        return;
    m_resolved = true;
    m_getWindow = m_platform.privateWindowCalls.lookUpGetWindow(applicationServices);
    m_mainConnection = m_platform.privateWindowCalls.lookUpMainConnectionID();
    m_copySpaces = m_platform.privateWindowCalls.lookUpCopySpacesForWindows();
}

std::vector<ui::Window*> WindowCatalog::ownWindows() const
{
    std::vector<ui::Window*> out;
    for (ui::Window* w : m_application.windows()) {
        // Titled, not a panel, at normal level, and visible or miniaturized; no other window of
        // this app ever appears in a listing.
        if (w->isTitled() && !dynamic_cast<ui::Panel*>(w) && w->level() == platform::WindowLevel::normal
            && (w->isVisible() || w->isMiniaturized()))
            out.push_back(w);
    }
    return out;
}

ui::Window* WindowCatalog::ownWindow(const WindowInfo& window) const
{
    // Windows of other processes are ruled out without scanning this app's windows.
    if (window.pid != ownPID())
        return nullptr;
    for (ui::Window* w : ownWindows())
        if (w->windowNumber() == window.id)
            return w;
    return nullptr;
}

std::vector<WindowInfo> WindowCatalog::windows(std::optional<int32_t> pid, bool* readFailed)
{
    resolveSymbols();
    if (readFailed)
        *readFailed = false;
    const int32_t self = ownPID();
    auto& ax = m_platform.accessibility;

    // The regular apps, by pid; this app counts while it is a regular one.
    std::unordered_map<int32_t, platform::RunningApplication> apps;
    for (auto& app : m_platform.workspace.runningApplications()) {
        // This app's policy is read from the application itself instead of from the workspace's
        // entry.
        const auto policy
            = app.processIdentifier == self ? m_platform.application.activationPolicy() : app.activationPolicy;
        if (policy != platform::ActivationPolicy::regular || (pid && app.processIdentifier != *pid))
            continue;
        apps.try_emplace(app.processIdentifier, std::move(app));
    }

    // What Accessibility knows, in the order the apps report their windows.
    std::unordered_map<uint32_t, size_t> knownIndex;
    std::vector<WindowInfo> known;
    // A window met twice keeps its first position and takes the later details.
    auto remember = [&](WindowInfo info) {
        auto [it, inserted] = knownIndex.try_emplace(info.id, known.size());
        if (inserted)
            known.push_back(std::move(info));
        else
            known[it->second] = std::move(info);
    };
    for (const auto& [appPID, app] : apps) {
        // This app's windows come from its own window objects, without Accessibility; the app name
        // falls back to "Irvo".
        if (appPID == self) {
            const std::string name = app.localizedName.value_or("Irvo");
            for (ui::Window* w : ownWindows())
                remember({w->windowNumber(), self, name, w->title(), w->isMiniaturized()});
            continue;
        }
        auto element = ax.application(appPID);
        // Each app gets listingTimeout (0.25 s) to answer, bounding how long one unresponsive app
        // can hold up the listing.
        ax.setMessagingTimeout(element, listingTimeout);
        auto elements = ax.copyElements(element, "AXWindows");
        if (!elements) {
            if (readFailed)
                *readFailed = true;
            continue;
        }
        for (const auto& windowElement : *elements) {
            uint32_t number = 0;
            // An element is skipped without the private lookup or a nonzero number, and unless its
            // subrole is AXStandardWindow.
            if (!m_getWindow || m_getWindow(windowElement, number) != 0 || number == 0)
                continue;
            if (as<std::string>(ax.copyAttribute(windowElement, "AXSubrole")) != "AXStandardWindow")
                continue;
            remember(
                {number, appPID, app.localizedName.value_or(""),
                 as<std::string>(ax.copyAttribute(windowElement, "AXTitle")).value_or(""),
                 as<bool>(ax.copyAttribute(windowElement, "AXMinimized")).value_or(false)});
        }
    }

    // Read once and reused both for the set of Spaces showing and for the off-screen pass.
    const auto all = m_platform.windowServer.windowList(allList);
    std::vector<const platform::WindowInfo*> layer0;
    for (const auto& entry : all)
        if (entry.layer == 0)
            layer0.push_back(&entry);

    std::vector<WindowInfo> out;
    std::unordered_set<uint32_t> taken;
    // First come the on-screen normal-layer windows that Accessibility knows, in the window
    // server's order; taken keeps each number once.
    for (const auto& entry : m_platform.windowServer.windowList(onScreenList)) {
        if (entry.layer != 0)
            continue;
        auto it = knownIndex.find(entry.number);
        if (it != knownIndex.end() && taken.insert(entry.number).second)
            out.push_back(known[it->second]);
    }

    std::vector<uint32_t> onScreen;
    for (const auto* entry : layer0)
        if (entry->isOnscreen)
            onScreen.push_back(entry->number);
    // The Spaces currently showing, gathered from every on-screen normal-layer window.
    const auto current = spaces(onScreen);

    // Next come off-screen windows that Accessibility did not report. Each must be owned by
    // another regular app, not fully transparent, at least 120 wide and 120 tall, and on Spaces of
    // which none is showing. A window on no Space, or whose Spaces could not be read, is left out.
    for (const auto* entry : layer0) {
        if (entry->isOnscreen || entry->number == 0 || knownIndex.contains(entry->number)
            || taken.contains(entry->number))
            continue;
        if (entry->ownerPID == self || !apps.contains(entry->ownerPID))
            continue;
        if (entry->alpha <= 0)
            continue;
        if (entry->bounds.width < 120 || entry->bounds.height < 120)
            continue;
        const auto theirs = spaces({entry->number});
        if (theirs.empty()
            || std::any_of(theirs.begin(), theirs.end(), [&](uint64_t s) { return current.contains(s); }))
            continue;
        // Listed as not minimized, under the window server's name for it.
        out.push_back(
            {entry->number, entry->ownerPID, apps.at(entry->ownerPID).localizedName.value_or(""),
             entry->name.value_or(""), false});
        taken.insert(entry->number);
    }

    std::vector<WindowInfo> rest;
    for (const auto& info : known)
        if (!taken.contains(info.id))
            rest.push_back(info);
    // The sort is stable, so within one app and state the Accessibility order survives;
    // unminimized windows come before minimized ones, then the order is by app name.
    std::stable_sort(rest.begin(), rest.end(), [](const WindowInfo& a, const WindowInfo& b) {
        if (a.isMinimized != b.isMinimized)
            return !a.isMinimized;
        return a.appName < b.appName;
    });
    out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));

    // Readers only ever show the windows they list, so a full listing bounds
    // the thumbnail cache; without this it grows with every window ever shown.
    if (!pid) {
        // Only a full listing trims the cache, since a listing for one pid would otherwise drop
        // every other app's thumbnails.
        std::unordered_set<uint32_t> listed;
        for (const auto& w : out)
            listed.insert(w.id);
        m_cachedThumbnails.keepOnly(listed);
    }
    return out;
}

std::set<uint64_t> WindowCatalog::spaces(const std::vector<uint32_t>& windowNumbers)
{
    resolveSymbols();
    // Empty without input or without the private calls. A failed call also gives an empty set,
    // which windows() treats as being on no Space.
    if (windowNumbers.empty() || !m_mainConnection || !m_copySpaces)
        return {};
    auto ids = m_copySpaces(m_mainConnection(), 7, windowNumbers);
    if (!ids)
        return {};
    return {ids->begin(), ids->end()};
}

std::optional<platform::AXElement> WindowCatalog::element(const WindowInfo& window)
{
    resolveSymbols();
    auto& ax = m_platform.accessibility;
    auto app = ax.application(window.pid);
    // Single lookups get lookupTimeout (0.5 s) instead of the listing's shorter one.
    ax.setMessagingTimeout(app, lookupTimeout);
    auto elements = ax.copyElements(app, "AXWindows");
    if (!elements || !m_getWindow)
        return std::nullopt;
    for (const auto& e : *elements) {
        uint32_t number = 0;
        // A linear match on the window number; the first element that has it wins.
        if (m_getWindow(e, number) == 0 && number == window.id)
            return e;
    }
    return std::nullopt;
}

std::optional<uint32_t> WindowCatalog::windowNumber(platform::AXElement element)
{
    resolveSymbols();
    uint32_t number = 0;
    if (!m_getWindow || m_getWindow(element, number) != 0 || number == 0)
        return std::nullopt;
    return number;
}

bool WindowCatalog::raise(const WindowInfo& window)
{
    auto found = element(window);
    if (!found)
        return false;
    auto& ax = m_platform.accessibility;
    // A minimized window is restored before it is made main and raised. Failures of these writes
    // are ignored, so true only means the element was found.
    if (as<bool>(ax.copyAttribute(*found, "AXMinimized")) == true)
        (void)ax.setAttributeValue(*found, "AXMinimized", false);
    (void)ax.setAttributeValue(*found, "AXMain", true);
    (void)ax.performAction(*found, "AXRaise");
    return true;
}

void WindowCatalog::focus(const WindowInfo& window)
{
    // This app's window is brought forward on a later turn of the main loop and looked up again by
    // number there, so a window closed in between is simply not found.
    if (ui::Window* own = ownWindow(window)) {
        const uint32_t number = own->windowNumber();
        m_platform.mainLoop.post([this, number, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.lock())
                return;
            for (ui::Window* w : ownWindows()) {
                if (w->windowNumber() != number)
                    continue;
                // The policy is made regular, then the window is restored, the app activated, and
                // the window made key and ordered front regardless of which app is active.
                m_application.setActivationPolicy(platform::ActivationPolicy::regular);
                if (w->isMiniaturized())
                    w->deminiaturize();
                m_application.activate();
                w->makeKeyAndOrderFront();
                w->orderFrontRegardless();
                return;
            }
        });
        return;
    }
    // Another app's window is raised, its app marked frontmost and activated, then raised once
    // more after 0.05 s, or after 0.4 s when the first raise found no element.
    const bool raised = raise(window);
    auto& ax = m_platform.accessibility;
    (void)ax.setAttributeValue(ax.application(window.pid), "AXFrontmost", true);
    m_platform.workspace.activate(window.pid);
    m_platform.mainLoop.postAfter(
        base::seconds(raised ? 0.05 : 0.4), [this, window, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.lock())
                raise(window);
        });
}

void WindowCatalog::close(const WindowInfo& window)
{
    if (ui::Window* own = ownWindow(window)) {
        // performClose goes through the window's own close handling, as its close button would.
        own->performClose();
        return;
    }
    auto found = element(window);
    if (!found)
        return;
    auto& ax = m_platform.accessibility;
    // The close button is pressed through Accessibility. The thumbnail is dropped whether or not
    // the press works, but only once the element was found.
    if (auto button = as<platform::AXElement>(ax.copyAttribute(*found, "AXCloseButton")))
        (void)ax.performAction(*button, "AXPress");
    m_cachedThumbnails.erase(window.id);
}

void WindowCatalog::minimize(const WindowInfo& window)
{
    if (ui::Window* own = ownWindow(window)) {
        own->miniaturize();
        return;
    }
    if (auto found = element(window))
        (void)m_platform.accessibility.setAttributeValue(*found, "AXMinimized", true);
}

bool WindowCatalog::isFrontmost(const WindowInfo& window)
{
    const int32_t self = ownPID();
    // The first on-screen normal-layer window of another app decides, passing over this app's
    // windows; the result is false when there is none.
    for (const auto& entry : m_platform.windowServer.windowList(onScreenList))
        if (entry.layer == 0 && entry.ownerPID != self)
            return entry.number != 0 && entry.number == window.id;
    return false;
}

std::optional<platform::Rect> WindowCatalog::frame(uint32_t windowNumber)
{
    auto list = m_platform.windowServer.windowList(platform::WindowListOption::includingWindow, windowNumber);
    auto screens = m_platform.screens.screens();
    if (list.empty() || screens.empty())
        return std::nullopt;
    const auto& r = list.front().bounds;
    // Flipped from the window server's top-left origin to the first screen's bottom-left one: with
    // maxY 1080 and bounds at y 100 with height 500, y becomes 1080 − 600 = 480.
    return platform::Rect(r.x, screens.front().frame.maxY() - r.maxY(), r.width, r.height);
}

} // namespace irvo
