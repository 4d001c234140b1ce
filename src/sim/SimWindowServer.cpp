/*
 * Keeps every window in a map keyed by number, each with a level and an order counter, and derives
 * the stacking order by sorting on level, then order, so raising a window only means giving it a
 * fresh order value. Own windows come from createWindow and get events through their handler;
 * simulated app windows come from addAppWindow, and the server itself raises, activates and drags
 * them. route sends keys to the key window, drags and mouse-ups to the window captured at
 * mouse-down, and all other events to the window under the pointer, running monitor first. Visible
 * state changes emit the change signal through changed().
 */
#include "sim/SimWindowServer.h"

#include "sim/SimPrivacy.h"
#include "sim/SimWorkspace.h"

#include <algorithm>

namespace irvo::sim {

using namespace irvo::platform;

namespace {
    // Each of these three helpers lumps the left, right and other-button variants together, so
    // route treats all buttons alike.
    bool isMouseDown(EventType t)
    {
        return t == EventType::leftMouseDown || t == EventType::rightMouseDown || t == EventType::otherMouseDown;
    }
    bool isMouseUp(EventType t)
    {
        return t == EventType::leftMouseUp || t == EventType::rightMouseUp || t == EventType::otherMouseUp;
    }
    bool isDrag(EventType t)
    {
        return t == EventType::leftMouseDragged || t == EventType::rightMouseDragged
            || t == EventType::otherMouseDragged;
    }
}

SimWindowServer::SimWindowServer(SimWorkspace& workspace, SimPrivacy& privacy)
    : m_workspace(workspace)
    , m_privacy(privacy)
{
}

// Both overloads return a pointer into the map; it stays valid until that window is erased by
// destroyWindow.
SimWindowServer::Window* SimWindowServer::find(uint32_t number)
{
    auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second;
}

const SimWindowServer::Window* SimWindowServer::find(uint32_t number) const
{
    auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Rebuilt on every call rather than stored: higher level first, then higher order within a level.
// E.g. (level 0, order 5), (level 3, order 1), (level 0, order 9) come out as the level-3 window,
// then order 9, then order 5. The pointers go stale once a window is destroyed.
std::vector<const SimWindowServer::Window*> SimWindowServer::frontToBack() const
{
    std::vector<const Window*> list;
    for (const auto& [number, w] : m_windows)
        list.push_back(&w);
    std::sort(list.begin(), list.end(), [](const Window* a, const Window* b) {
        if (a->params.level != b->params.level)
            return a->params.level > b->params.level;
        return a->order > b->order;
    });
    return list;
}

// includingWindow without above/below returns only relativeTo, on screen or not. Otherwise
// onScreenOnly drops hidden windows, above/below keep windows before/after relativeTo in
// front-to-back order (plus relativeTo itself with includingWindow), and above/below also imply on
// screen only. If relativeTo is not found, the above/below position test keeps every window
// instead of none.
std::vector<WindowInfo> SimWindowServer::windowList(uint32_t options, uint32_t relativeTo) const
{
    // Titles of other processes' windows stay empty unless screen-capture access preflights true;
    // windows owned by this process always show their titles.
    const bool mayReadNames = m_privacy.preflightScreenCaptureAccess();
    // Only the number: the whole record would read the app's icon file.
    const int32_t ownPID = m_workspace.ownPID();
    auto ordered = frontToBack();
    // An iterator into ordered, compared with `it` below, so "above" means nearer the front.
    auto relative = std::find_if(
        ordered.begin(), ordered.end(), [relativeTo](const Window* w) { return w->number == relativeTo; });
    std::vector<WindowInfo> out;
    for (auto it = ordered.begin(); it != ordered.end(); ++it) {
        const Window* w = *it;
        if ((options & WindowListOption::includingWindow)
            && !(options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow))) {
            if (w->number != relativeTo)
                continue;
        } else {
            if ((options & WindowListOption::onScreenOnly) && !w->onscreen)
                continue;
            if ((options & WindowListOption::onScreenAboveWindow) && relative != ordered.end()
                && !(it < relative || ((options & WindowListOption::includingWindow) && it == relative)))
                continue;
            if ((options & WindowListOption::onScreenBelowWindow) && relative != ordered.end()
                && !(it > relative || ((options & WindowListOption::includingWindow) && it == relative)))
                continue;
            if ((options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow))
                && !w->onscreen)
                continue;
        }
        // Every field except name is always filled, whatever the privacy state.
        WindowInfo info;
        info.number = w->number;
        info.ownerPID = w->ownerPID;
        info.ownerName = w->ownerName;
        if (w->ownerPID == ownPID || mayReadNames)
            info.name = w->params.title;
        info.bounds = w->params.frame;
        info.layer = w->params.level;
        info.alpha = w->params.alpha;
        info.isOnscreen = w->onscreen;
        out.push_back(std::move(info));
    }
    return out;
}

// Own windows start off screen and are owned by the current application's pid; the owner name
// falls back to a fixed string when the record has none.
uint32_t SimWindowServer::createWindow(const WindowSpec& params)
{
    auto app = m_workspace.currentApplication();
    // Fields in declaration order: onscreen false, own true; order is set on the next line.
    Window w {m_nextNumber++, app.processIdentifier, app.localizedName.value_or("Irvo"), params, false, true, 0,
              nullptr};
    w.order = m_nextOrder++;
    m_windows.emplace(w.number, std::move(w));
    changed();
    // m_nextNumber was already incremented in the initializer, so this is the number just used.
    // Numbers start at 100 and are never reused.
    return m_nextNumber - 1;
}

// The owner name comes from the workspace when the pid is a running application with a name,
// otherwise "Process <pid>". The window starts on screen, not own, in front of the other windows
// of its level, at the level a default WindowSpec carries.
uint32_t SimWindowServer::addAppWindow(int32_t pid, const std::string& title, Rect frame)
{
    std::string owner = "Process " + std::to_string(pid);
    if (auto app = m_workspace.runningApplication(pid); app && app->localizedName)
        owner = *app->localizedName;
    WindowSpec params;
    params.title = title;
    params.frame = frame;
    Window w {m_nextNumber++, pid, owner, params, true, false, 0, nullptr};
    w.order = m_nextOrder++;
    m_windows.emplace(w.number, std::move(w));
    changed();
    return m_nextNumber - 1;
}

// Unknown numbers do nothing and emit no change. Key, capture and hover are cleared when they name
// this window, so routing never looks up a dead number.
void SimWindowServer::destroyWindow(uint32_t number)
{
    if (!m_windows.erase(number))
        return;
    for (auto* slot : {&m_key, &m_capture, &m_hover})
        if (*slot == number)
            slot->reset();
    changed();
}

// An unknown number yields a default-constructed spec rather than an error.
WindowSpec SimWindowServer::params(uint32_t number) const
{
    auto* w = find(number);
    return w ? w->params : WindowSpec {};
}

// This and the setters below emit changed only when the window exists and the value actually
// differs, so repeating an identical set makes no noise.
void SimWindowServer::setFrame(uint32_t number, Rect frame)
{
    if (auto* w = find(number); w && !(w->params.frame == frame)) {
        w->params.frame = frame;
        changed();
    }
}

void SimWindowServer::setTitle(uint32_t number, const std::string& title)
{
    if (auto* w = find(number); w && !(w->params.title == title)) {
        w->params.title = title;
        changed();
    }
}

void SimWindowServer::setLevel(uint32_t number, int32_t level)
{
    if (auto* w = find(number); w && !(w->params.level == level)) {
        w->params.level = level;
        changed();
    }
}

void SimWindowServer::setAlpha(uint32_t number, double alpha)
{
    if (auto* w = find(number); w && !(w->params.alpha == alpha)) {
        w->params.alpha = alpha;
        changed();
    }
}

void SimWindowServer::setIgnoresMouseEvents(uint32_t number, bool ignores)
{
    if (auto* w = find(number); w && !(w->params.ignoresMouseEvents == ignores)) {
        w->params.ignoresMouseEvents = ignores;
        changed();
    }
}

// Raises a window by handing out a new order value, which beats every other order within the same
// level. The level is not changed, so the window still sorts behind higher levels. Emits changed
// even when the window was already in front.
void SimWindowServer::orderFront(uint32_t number)
{
    if (auto* w = find(number)) {
        w->onscreen = true;
        w->order = m_nextOrder++;
        changed();
    }
}

// Hiding a window takes away key status but leaves capture and hover alone. A window that is
// already off screen is a no-op.
void SimWindowServer::orderOut(uint32_t number)
{
    if (auto* w = find(number); w && w->onscreen) {
        w->onscreen = false;
        if (m_key == number)
            m_key.reset();
        changed();
    }
}

// Puts number directly behind other and gives it other's level, so the two sort next to each
// other. E.g. A=3, B=5, C=7, orderBelow(C, B): B becomes 6 and C gets 5, so front to back the
// order is B, C, A. Missing windows or number == other do nothing.
void SimWindowServer::orderBelow(uint32_t number, uint32_t other)
{
    auto* w = find(number);
    auto* o = find(other);
    if (!w || !o || w == o)
        return;
    // Take `other`'s place and push it, and everything above it, up by one.
    const uint64_t place = o->order;
    for (auto& [n, x] : m_windows) {
        if (&x != w && x.order >= place)
            ++x.order;
        // Keeps m_nextOrder above every order, bumped ones included, so a later orderFront still
        // reaches the front.
        m_nextOrder = std::max(m_nextOrder, x.order + 1);
    }
    w->order = place;
    w->params.level = o->params.level;
    w->onscreen = true;
    changed();
}

bool SimWindowServer::isOnscreen(uint32_t number) const
{
    auto* w = find(number);
    return w && w->onscreen;
}

// Only windows whose spec allows it become key. This neither raises the window nor checks that it
// is on screen.
void SimWindowServer::makeKey(uint32_t number)
{
    if (auto* w = find(number); w && w->params.canBecomeKey && m_key != number) {
        m_key = number;
        changed();
    }
}

// Unknown numbers are ignored; a new handler replaces the previous one.
void SimWindowServer::setEventHandler(uint32_t number, std::function<void(const Event&)> handler)
{
    if (auto* w = find(number))
        w->handler = std::move(handler);
}

bool SimWindowServer::isOwn(uint32_t number) const
{
    auto* w = find(number);
    return w && w->own;
}

int32_t SimWindowServer::ownerPID(uint32_t number) const
{
    auto* w = find(number);
    return w ? w->ownerPID : 0;
}

std::string SimWindowServer::ownerName(uint32_t number) const
{
    auto* w = find(number);
    return w ? w->ownerName : std::string();
}

// Returns the first hit in front-to-back order among windows that are on screen, not fully
// transparent and not ignoring the mouse. Points over the desktop give nullopt.
std::optional<uint32_t> SimWindowServer::windowAt(Point point) const
{
    for (const Window* w : frontToBack()) {
        if (w->onscreen && w->params.alpha > 0 && !w->params.ignoresMouseEvents && w->params.frame.contains(point))
            return w->number;
    }
    return std::nullopt;
}

// Shifts the location into window coordinates by subtracting the frame origin: a pointer at (300,
// 200) over a window at (100, 50) arrives as (200, 150). A window without a handler drops the
// event.
void SimWindowServer::deliver(Window& window, const Event& event)
{
    if (!window.handler)
        return;
    Event local = event;
    local.location = event.location - window.params.frame.origin();
    // Copy: the handler may close its own window.
    auto handler = window.handler;
    handler(local);
}

// Raises the window and activates its owner. If an own window was key, it loses key status. The
// press point is kept for onAppWindowClick. A title-bar drag starts from the current frame when
// the press is within titleBarHeight of the frame's top: with frame y 100, a press at y 120 is 20
// < 28, so a drag starts.
void SimWindowServer::mouseDownOnAppWindow(Window& window, Point location)
{
    orderFront(window.number);
    m_workspace.activate(window.ownerPID);
    if (m_key && isOwn(*m_key)) {
        m_key.reset(); // another app is active now
        changed();
    }
    m_appMouseDown = location;
    if (location.y - window.params.frame.y < titleBarHeight) {
        m_dragStart = location;
        m_dragFrame = window.params.frame;
    }
}

// Global and local monitors draw tokens from one counter starting at 1, so removeMonitor needs no
// kind. Each entry holds exactly one of the two callbacks.
uint64_t SimWindowServer::addGlobalMonitor(uint64_t eventMask, GlobalEventMonitor monitor)
{
    m_monitors.push_back({m_nextMonitor, eventMask, std::move(monitor), nullptr});
    return m_nextMonitor++;
}

uint64_t SimWindowServer::addLocalMonitor(uint64_t eventMask, LocalEventMonitor monitor)
{
    m_monitors.push_back({m_nextMonitor, eventMask, nullptr, std::move(monitor)});
    return m_nextMonitor++;
}

// An unknown token is ignored.
void SimWindowServer::removeMonitor(uint64_t token)
{
    std::erase_if(m_monitors, [token](const Monitor& m) { return m.token == token; });
}

// Copies the event into out and, for mouse events, writes the target number (0 for none) into the
// window-under-pointer field, even when there are no monitors. Matching monitors then run in
// registration order. For own windows, only local monitors run: each result feeds the next, and an
// empty result swallows the event. Otherwise only global monitors run, and they only observe. Key
// events reach global monitors only when the process is trusted.
bool SimWindowServer::monitor(const Event& event, std::optional<uint32_t> target, bool forOwnWindow, Event& out)
{
    out = event;
    const bool isKey
        = event.type == EventType::keyDown || event.type == EventType::keyUp || event.type == EventType::flagsChanged;
    if (!isKey)
        out.setIntegerField(EventField::mouseEventWindowUnderMousePointer, target.value_or(0));
    if (m_monitors.empty())
        return true;
    const uint64_t bit = eventMaskBit(event.type);
    // Copies: a monitor may add or remove monitors.
    auto monitors = m_monitors;
    for (const auto& m : monitors) {
        if (!(m.mask & bit))
            continue;
        // Skips monitors removed by an earlier monitor in this pass; monitors added during the
        // pass are missing from the copy and first see the next event.
        if (std::none_of(m_monitors.begin(), m_monitors.end(), [&](const Monitor& x) { return x.token == m.token; }))
            continue;
        if (forOwnWindow && m.local) {
            auto kept = m.local(out);
            if (!kept)
                return false;
            out = *kept;
        } else if (!forOwnWindow && m.global) {
            if (isKey && !m_privacy.isProcessTrusted())
                continue;
            m.global(out);
        }
    }
    return true;
}

void SimWindowServer::route(const Event& event)
{
    const EventType type = event.type;
    Event out;
    // A key event reaches a window only when the key window is own. For an app's key window, the
    // global monitors still see the key, and then it is dropped.
    if (type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged) {
        const bool own = m_key && isOwn(*m_key);
        if (!monitor(event, m_key, own, out) || !own)
            return;
        if (auto* w = find(*m_key))
            deliver(*w, out);
        return;
    }
    // Drags and mouse-ups follow the window captured at mouse-down, not the window under the
    // pointer, so a drag that leaves the window keeps its target. On mouse-up, capture is cleared
    // before the monitors run, while the local copy keeps this event's target.
    if (isDrag(type) || isMouseUp(type)) {
        const bool own = m_capture && isOwn(*m_capture);
        const auto capture = m_capture;
        if (isMouseUp(type)) {
            m_capture.reset();
        }
        if (monitor(event, capture, own, out) && capture) {
            if (auto* w = find(*capture)) {
                if (w->own) {
                    deliver(*w, out);
                } else if (m_dragStart && isDrag(type)) {
                    w->params.frame
                        = m_dragFrame.offsetBy(event.location.x - m_dragStart->x, event.location.y - m_dragStart->y);
                    changed();
                }
            }
        }
        // The title-bar drag ends on any button's mouse-up.
        if (isMouseUp(type))
            m_dragStart.reset();
        // A click is reported only for the left button, only after a press that went through
        // mouseDownOnAppWindow, and only when the captured window is not own. It fires even if the
        // monitors swallowed the mouse-up.
        if (type == EventType::leftMouseUp && capture && m_appMouseDown && !isOwn(*capture) && onAppWindowClick)
            onAppWindowClick(*capture, *m_appMouseDown, event.location);
        if (isMouseUp(type))
            m_appMouseDown.reset();
        return;
    }
    // Mouse-downs, moves and any other pointer events target the window under the pointer.
    auto target = windowAt(event.location);
    const bool own = target && isOwn(*target);
    if (isMouseDown(type)) {
        // Capture is set before the monitors run, so even a swallowed mouse-down decides which
        // window gets the following drags and mouse-up. A press on the desktop clears capture.
        m_capture = target;
        if (!monitor(event, target, own, out) || !target)
            return;
        auto* w = find(*target);
        if (!w)
            return;
        if (w->own) {
            // A click raises the window, as on a Mac; panels that neither
            // activate nor take the keys stay where they are.
            if (!w->params.nonactivating || w->params.canBecomeKey)
                orderFront(w->number);
            // A nonactivating panel leaves the frontmost application unchanged.
            if (!w->params.nonactivating)
                m_workspace.activate(w->ownerPID);
            if (w->params.canBecomeKey && m_key != w->number) {
                m_key = w->number;
                changed();
            }
            deliver(*w, out);
        } else if (type == EventType::leftMouseDown) {
            mouseDownOnAppWindow(*w, event.location);
        }
        return;
    }
    if (!monitor(event, target, own, out))
        return;
    // When the pointer moves to a different window or off all windows, the previous hover window,
    // if own, gets this event in its own coordinates, so it can see the pointer leave.
    if (type == EventType::mouseMoved) {
        if (m_hover && m_hover != target)
            if (auto* old = find(*m_hover); old && old->own)
                deliver(*old, out); // lets it see the pointer leave
        m_hover = target;
    }
    // Events over app windows stop after the global monitors; only own windows get them delivered.
    if (target)
        if (auto* w = find(*target); w && w->own)
            deliver(*w, out);
}

} // namespace irvo::sim
