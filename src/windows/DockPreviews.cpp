/*
 * Shows a panel of window cards when the pointer rests on an app icon in the Dock, and hides it
 * when the pointer leaves. Mouse monitors feed `mouseMoved`, which is throttled and finds the icon
 * through an Accessibility hit test. Showing, hiding and the window peek are each delayed through
 * one cancellable work slot, so a newer request replaces an older one. The shared model is filled
 * by `show` and edited by the card callbacks. A closing section resumes Dock auto-hide from a
 * stored flag.
 */
#include "windows/DockPreviews.h"

#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Privacy.h"
#include "platform/PrivateWindowCalls.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "ui/Animation.h"
#include "windows/CardPanel.h"
#include "windows/DockPreviewView.h"
#include "windows/LiveWindowView.h"
#include "windows/WindowPeek.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace irvo {

namespace dockpreviews_detail {
    constexpr const char* dockBundle = "com.apple.dock";
    // A hung Dock must not hold the main thread for the system's default time-out.
    constexpr double hitTestTimeout = 0.25;

    // A bundle location as a file URL or a path, compared as a normal path
    // without a trailing slash.
    std::string standardizedPath(std::string url)
    {
        constexpr std::string_view scheme = "file://";
        if (url.starts_with(scheme))
            url.erase(0, scheme.size());
        std::string path = std::filesystem::path(url).lexically_normal().string();
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
}

using namespace dockpreviews_detail;

DockPreviews::DockPreviews(platform::Platform& platform, WindowCatalog& catalog)
    : m_platform(platform)
    , m_catalog(catalog)
    , m_isEnabled(platform.defaults.boolValue(settingsKey, false))
{
    auto live = std::make_shared<LiveWindowLayerView>(platform, catalog, ui::Size {400, 300});
    m_peek = std::make_unique<WindowPeek>(platform, catalog, std::move(live));
    std::weak_ptr<bool> alive = m_alive;
    // By value: the window may be an element of the list this changes.
    model.onPick = [this, alive](WindowInfo w) {
        if (!alive.lock())
            return;
        // The panel is hidden before focusing, so the focus change does not happen under a visible
        // panel.
        hide(true);
        m_catalog.focus(w);
    };
    model.onHover = [this, alive](const std::optional<WindowInfo>& w) {
        if (alive.lock())
            hoverChanged(w);
    };
    model.onClose = [this, alive](WindowInfo w) {
        if (!alive.lock())
            return;
        m_peek->hide(false);
        m_catalog.close(w);
        // The closed window is removed by id. A non-empty list shrinks the panel to fit; an empty
        // one hides it at once.
        model.windows.modify([&w](std::vector<WindowInfo>& list) {
            std::erase_if(list, [&w](const WindowInfo& x) { return x.id == w.id; });
        });
        if (!model.windows.peek().empty())
            resizePanel();
        else
            hide(true);
    };
    model.onMinimize = [this, alive](WindowInfo w) {
        if (!alive.lock())
            return;
        m_peek->hide(false);
        m_catalog.minimize(w);
        // Only the entry that compares equal to the window is marked minimized, and the list keeps
        // its length, so the panel size stays the same.
        model.windows.modify([&w](std::vector<WindowInfo>& list) {
            auto it = std::find(list.begin(), list.end(), w);
            if (it != list.end())
                it->isMinimized = true;
        });
    };
    BackgroundCursor::enable(platform);
    if (m_isEnabled.peek())
        start();
}

// The flag is cleared first so that any callback that still runs returns. The monitors and pending
// work are then cancelled.
DockPreviews::~DockPreviews()
{
    *m_alive = false;
    m_monitors.clear();
    for (auto* work : {&m_showWork, &m_hideWork, &m_peekWork})
        if (*work)
            (*work)->cancel();
    if (m_thumbnailTask)
        m_thumbnailTask->cancel();
}

void DockPreviews::setEnabled(bool enabled)
{
    m_platform.defaults.set(settingsKey, base::Value(enabled));
    m_isEnabled.assign(enabled);
    if (enabled)
        start();
    else
        stop();
}

// Monitoring starts only when both screen-capture access and Accessibility trust are present, and
// only once. The global monitor sees events sent to other apps. The local one covers this app's
// own windows and returns each event unchanged, so it is still delivered.
void DockPreviews::start()
{
    if (!m_monitors.empty() || !m_platform.privacy.preflightScreenCaptureAccess()
        || !m_platform.privacy.isProcessTrusted())
        return;
    using platform::eventMaskBit;
    using platform::EventType;
    std::weak_ptr<bool> alive = m_alive;
    auto moved = [this, alive] {
        if (alive.lock())
            mouseMoved();
    };
    m_monitors.push_back(ui::EventMonitor::global(
        m_platform, eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::mouseMoved),
        [moved](const platform::Event&) { moved(); }));
    m_monitors.push_back(
        ui::EventMonitor::local(m_platform, eventMaskBit(EventType::mouseMoved), [moved](const platform::Event& event) {
            moved();
            return std::optional<platform::Event>(event);
        }));
}

void DockPreviews::stop()
{
    m_monitors.clear();
    hide(true);
}

// ---- Pointer tracking ---------------------------------------------------------------

void DockPreviews::mouseMoved()
{
    const double now = base::toSeconds(m_platform.clock.uptime());
    // Evaluations run at most once per `checkInterval` seconds of uptime, whatever the event rate.
    if (!(now - m_lastCheck > checkInterval))
        return;
    m_lastCheck = now;
    ++m_evaluations;
    const platform::Point p = m_platform.screens.mouseLocation();
    // The panel's frame is grown by 6 points on each side. The pointer in that margin, or over the
    // panel itself, cancels a pending hide.
    if (m_panel && m_panel->isVisible() && platform::mouseInRect(p, m_panel->frame().insetBy(-6, -6))) {
        if (m_hideWork)
            m_hideWork->cancel();
        return;
    }
    if (m_platform.privacy.isProcessTrusted() && isNearDock(p)) {
        if (auto item = dockItem(p)) {
            if (m_hideWork)
                m_hideWork->cancel();
            // A new show is scheduled only when the icon's app changes. The delay is 0.05 seconds
            // when the panel is already visible and 0.35 seconds otherwise, so moving along the
            // Dock switches quickly.
            if (m_hoveredApp != item->pid) {
                m_hoveredApp = item->pid;
                const double delay = m_panel && m_panel->isVisible() ? 0.05 : 0.35;
                schedule(m_showWork, delay, [item = *item](DockPreviews& self) { self.show(item); });
            }
            return;
        }
    }
    leave();
}

void DockPreviews::leave()
{
    if (m_showWork)
        m_showWork->cancel();
    if (!m_hoveredApp && !(m_panel && m_panel->isVisible()))
        return;
    if (m_hideWork && !m_hideWork->isCancelled())
        return;
    schedule(m_hideWork, 0.25, [](DockPreviews& self) { self.hide(false); });
}

// Replaces the work in `slot` (cancelling what was there) with `step` after `delay`.
void DockPreviews::schedule(
    std::shared_ptr<base::WorkItem>& slot, double delay, std::function<void(DockPreviews&)> step)
{
    if (slot)
        slot->cancel();
    // Each item checks the alive flag, so work that fires after the destructor does nothing.
    slot = base::WorkItem::make([this, alive = std::weak_ptr<bool>(m_alive), step = std::move(step)] {
        if (alive.lock())
            step(*this);
    });
    if (delay > 0)
        m_platform.mainLoop.postAfter(base::seconds(delay), slot);
    else
        m_platform.mainLoop.post(slot);
}

// Only the screen that contains the point is considered, and its distance is measured from the
// Dock's side. Any orientation other than "left" or "right" is treated as the bottom edge.
bool DockPreviews::isNearDock(platform::Point p)
{
    for (const auto& screen : m_platform.screens.screens()) {
        if (!platform::mouseInRect(p, screen.frame))
            continue;
        const std::string side = dockOrientation();
        const double distance = side == "left" ? p.x - screen.frame.minX()
            : side == "right"                  ? screen.frame.maxX() - p.x
                                               : p.y - screen.frame.minY();
        return distance < nearDistance;
    }
    return false;
}

std::string DockPreviews::dockOrientation()
{
    return m_platform.preferences.domain(dockBundle).string("orientation").value_or("bottom");
}

std::optional<platform::AXValue> DockPreviews::attribute(platform::AXElement element, const std::string& name)
{
    auto value = m_platform.accessibility.copyAttribute(element, name);
    if (!value)
        return std::nullopt;
    return *value;
}

// Accepts only an element owned by the Dock process, with the application-dock-item subrole and a
// URL. That URL must match a running app's bundle location, and the element must have a position
// and size. Any missing piece yields nothing.
std::optional<DockPreviews::DockItem> DockPreviews::dockItem(platform::Point p)
{
    ++m_hitTests;
    const auto screens = m_platform.screens.screens();
    if (screens.empty())
        return std::nullopt;
    const double primaryTop = screens.front().frame.maxY();
    auto& ax = m_platform.accessibility;
    const auto system = ax.systemWide();
    ax.setMessagingTimeout(system, hitTestTimeout);
    auto element = ax.elementAtPosition(system, float(p.x), float(primaryTop - p.y));
    if (!element)
        return std::nullopt;
    auto owner = ax.pid(*element);
    if (!owner)
        return std::nullopt;
    auto dock = m_platform.workspace.runningApplication(*owner);
    if (!dock || dock->bundleIdentifier != dockBundle)
        return std::nullopt;
    auto subrole = attribute(*element, "AXSubrole");
    if (!subrole || std::get_if<std::string>(&*subrole) == nullptr
        || *std::get_if<std::string>(&*subrole) != "AXApplicationDockItem")
        return std::nullopt;
    auto url = attribute(*element, "AXURL");
    const std::string* urlText = url ? std::get_if<std::string>(&*url) : nullptr;
    if (!urlText)
        return std::nullopt;
    const std::string wanted = standardizedPath(*urlText);
    std::optional<platform::RunningApplication> app;
    for (auto& running : m_platform.workspace.runningApplications())
        if (running.bundleURL && standardizedPath(running.bundleURL->string()) == wanted) {
            app = running;
            break;
        }
    if (!app)
        return std::nullopt;
    auto position = attribute(*element, "AXPosition");
    auto size = attribute(*element, "AXSize");
    const auto* at = position ? std::get_if<platform::Point>(&*position) : nullptr;
    const auto* extent = size ? std::get_if<platform::Size>(&*size) : nullptr;
    if (!at || !extent)
        return std::nullopt;
    // Accessibility reports the top-left corner measured down from the primary screen's top.
    // Subtracting it and the height from that top gives a bottom-left origin in screen
    // coordinates.
    return DockItem {
        app->processIdentifier, app->localizedName.value_or(""),
        platform::Rect(at->x, primaryTop - at->y - extent->height, extent->width, extent->height)};
}

// ---- Panel --------------------------------------------------------------------------

platform::Size DockPreviews::panelSize(int count)
{
    // For example, 7 windows give 5 columns and 2 rows. That is 190·5 + 8·4 + 24 = 1006 points
    // wide and 150·2 + 8 + 24 + 26 = 358 points tall. The 24 matches the view's 12-point padding
    // on each side, and the 26 is extra height for the app's name above the grid.
    const int n = std::max(count, 1);
    const int c = std::min(n, 5);
    const int r = (n + c - 1) / c;
    return {190.0 * c + 8.0 * (c - 1) + 24, 150.0 * r + 8.0 * (r - 1) + 24 + 26};
}

void DockPreviews::show(const DockItem& item)
{
    auto windows = m_catalog.windows(item.pid);
    // With no windows the panel is hidden, but the app stays recorded as hovered, so `mouseMoved`
    // does not schedule another show for the same icon.
    if (windows.empty()) {
        hide(true);
        m_hoveredApp = item.pid;
        return;
    }
    model.appName.set(item.name);
    model.windows.set(windows);
    model.thumbnails.set(m_catalog.cachedThumbnails().pictures(windows));
    model.hovered.set(std::nullopt);
    if (m_peekWork)
        m_peekWork->cancel();
    m_peek->hide(true);

    // The panel is created on the first show and kept, and the view reads the model each time it
    // rebuilds.
    if (!m_panel) {
        auto environment = ui::Environment().withObject(m_platform).withObject(m_catalog);
        m_panel = CardPanel::make(m_platform, ui::View(DockPreviewView(model)), environment, cornerRadius);
    }
    const platform::Size size = panelSize(int(windows.size()));
    platform::Rect screen;
    bool found = false;
    // The panel goes on the screen that overlaps the icon, falling back to the main screen.
    for (const auto& s : m_platform.screens.screens())
        if (s.frame.intersects(item.frame)) {
            screen = s.frame;
            found = true;
            break;
        }
    if (!found)
        if (auto main = m_platform.screens.mainScreen())
            screen = main->frame;
    const platform::Rect& icon = item.frame;
    const std::string side = dockOrientation();
    double x, y;
    if (side == "left") {
        x = icon.maxX() + 12;
        y = icon.midY() - size.height / 2;
    } else if (side == "right") {
        x = icon.minX() - size.width - 12;
        y = icon.midY() - size.height / 2;
    } else {
        x = icon.midX() - size.width / 2;
        y = icon.maxY() + 34;
    }
    // The position is clamped to an 8-point margin inside the screen. A bottom Dock icon centred
    // at x = 100 with a 1006-wide panel would start at -403, and is clamped to the screen's left
    // edge plus 8.
    x = std::max(x, screen.minX() + 8);
    x = std::min(x, screen.maxX() - size.width - 8);
    y = std::max(y, screen.minY() + 8);
    y = std::min(y, screen.maxY() - size.height - 8);
    const bool wasVisible = m_panel->isVisible();
    m_panel->setFrame(platform::Rect(x, y, size.width, size.height), true);
    // Only a hidden panel fades in from zero. A visible one just moves to its new frame.
    if (!wasVisible) {
        m_panel->setAlphaValue(0);
        m_panel->orderFrontRegardless();
        m_panel->fade(1, 0.15);
    }

    if (m_thumbnailTask)
        m_thumbnailTask->cancel();
    // A thumbnail that replaces an existing one is swapped without animation. A window's first
    // thumbnail appears with a 0.15-second ease-out.
    m_thumbnailTask = m_catalog.thumbnails(
        windows, 200, [this, alive = std::weak_ptr<bool>(m_alive)](uint32_t number, const WindowImage& image) {
            if (!alive.lock())
                return;
            if (model.thumbnails.peek().contains(number)) {
                model.thumbnails.modify([&](auto& map) { map[number] = image; });
                return;
            }
            ui::withAnimation(ui::Animation::easeOut(0.15), [&] {
                model.thumbnails.modify([&](auto& map) { map[number] = image; });
            });
        });
}

void DockPreviews::resizePanel()
{
    if (!m_panel)
        return;
    const platform::Size size = panelSize(int(model.windows.peek().size()));
    const platform::Rect current = m_panel->frame();
    // The horizontal centre and the bottom edge are kept, so with y counting upward the panel
    // grows or shrinks at its top.
    const platform::Rect frame(current.midX() - size.width / 2, current.minY(), size.width, size.height);
    m_panel->animate(ui::WindowAnimation {.frame = frame}, ui::Animation::easeInOut(0.2));
}

// All pending work is dropped and the hover mark is cleared even when the panel is not visible.
void DockPreviews::hide(bool immediately)
{
    m_hoveredApp.reset();
    if (m_showWork)
        m_showWork->cancel();
    m_hideWork.reset();
    if (m_thumbnailTask)
        m_thumbnailTask->cancel();
    if (m_peekWork)
        m_peekWork->cancel();
    model.hovered.set(std::nullopt);
    m_peek->hide(!immediately);
    if (!m_panel || !m_panel->isVisible())
        return;
    if (immediately) {
        m_hiddenPictures.hidden();
        m_panel->orderOut();
        model.windows.set({});
        return;
    }
    // If a new show raised the alpha during the fade, the completion leaves the panel on screen.
    m_panel->fade(0, 0.12, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock() || m_panel->alphaValue() > 0)
            return;
        m_hiddenPictures.hidden();
        m_panel->orderOut();
        model.windows.set({});
    });
}

void DockPreviews::hoverChanged(const std::optional<WindowInfo>& window)
{
    if (m_peekWork)
        m_peekWork->cancel();
    if (!window) {
        schedule(m_peekWork, 0.15, [](DockPreviews& self) { self.m_peek->hide(true); });
        return;
    }
    // With a peek already showing, the next one follows at once; otherwise it waits 0.2 seconds.
    const double delay = m_peek->current() ? 0 : 0.2;
    schedule(m_peekWork, delay, [w = *window](DockPreviews& self) {
        // The window may no longer be the hovered card by the time the work runs, and then nothing
        // happens. For the frontmost window any peek is hidden instead.
        if (self.model.hovered.peek() != w.id)
            return;
        if (self.m_catalog.isFrontmost(w)) {
            self.m_peek->hide(true);
            return;
        }
        const auto& thumbnails = self.model.thumbnails.peek();
        auto it = thumbnails.find(w.id);
        self.m_peek->show(w, it == thumbnails.end() ? std::nullopt : std::optional<WindowImage>(it->second));
    });
}

// ---- Dock auto-hide -----------------------------------------------------------------

void DockAutoHide::resume(platform::Platform& platform)
{
    // Auto-hide is resumed only when the paused flag is stored, and only if the Dock auto-hide
    // call can be found. The flag is removed before auto-hide is switched back on.
    if (!platform.defaults.boolValue(pausedKey))
        return;
    auto setAutoHide = platform.privateWindowCalls.lookUpDockAutoHide(
        "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices");
    if (!setAutoHide)
        return;
    platform.defaults.remove(pausedKey);
    setAutoHide(true);
}

} // namespace irvo
