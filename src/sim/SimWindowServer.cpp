#include "sim/SimWindowServer.h"

#include "sim/SimPrivacy.h"
#include "sim/SimWorkspace.h"

#include <algorithm>

namespace irvo::sim {

using namespace irvo::platform;

namespace {
    bool isMouseDown(EventType t) { return t == EventType::leftMouseDown || t == EventType::rightMouseDown || t == EventType::otherMouseDown; }
    bool isMouseUp(EventType t) { return t == EventType::leftMouseUp || t == EventType::rightMouseUp || t == EventType::otherMouseUp; }
    bool isDrag(EventType t) { return t == EventType::leftMouseDragged || t == EventType::rightMouseDragged || t == EventType::otherMouseDragged; }
}

SimWindowServer::SimWindowServer(SimWorkspace& workspace, SimPrivacy& privacy)
    : m_workspace(workspace)
    , m_privacy(privacy)
{
}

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

std::vector<const SimWindowServer::Window*> SimWindowServer::frontToBack() const
{
    std::vector<const Window*> list;
    for (const auto& [number, w] : m_windows)
        list.push_back(&w);
    std::sort(list.begin(), list.end(), [](const Window* a, const Window* b) {
        if (a->spec.level != b->spec.level)
            return a->spec.level > b->spec.level;
        return a->order > b->order;
    });
    return list;
}

std::vector<WindowInfo> SimWindowServer::windowList(uint32_t options, uint32_t relativeTo) const
{
    const bool mayReadNames = m_privacy.preflightScreenCaptureAccess();
    const int32_t ownPID = m_workspace.currentApplication().processIdentifier;
    auto ordered = frontToBack();
    auto relative = std::find_if(ordered.begin(), ordered.end(), [relativeTo](const Window* w) { return w->number == relativeTo; });
    std::vector<WindowInfo> out;
    for (auto it = ordered.begin(); it != ordered.end(); ++it) {
        const Window* w = *it;
        if ((options & WindowListOption::includingWindow) && !(options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow))) {
            if (w->number != relativeTo)
                continue;
        } else {
            if ((options & WindowListOption::onScreenOnly) && !w->onscreen)
                continue;
            if ((options & WindowListOption::onScreenAboveWindow) && relative != ordered.end() && !(it < relative || ((options & WindowListOption::includingWindow) && it == relative)))
                continue;
            if ((options & WindowListOption::onScreenBelowWindow) && relative != ordered.end() && !(it > relative || ((options & WindowListOption::includingWindow) && it == relative)))
                continue;
            if ((options & (WindowListOption::onScreenAboveWindow | WindowListOption::onScreenBelowWindow)) && !w->onscreen)
                continue;
        }
        WindowInfo info;
        info.number = w->number;
        info.ownerPID = w->ownerPID;
        info.ownerName = w->ownerName;
        if (w->ownerPID == ownPID || mayReadNames)
            info.name = w->spec.title;
        info.bounds = w->spec.frame;
        info.layer = w->spec.level;
        info.alpha = w->spec.alpha;
        info.isOnscreen = w->onscreen;
        out.push_back(std::move(info));
    }
    return out;
}

uint32_t SimWindowServer::createWindow(const WindowSpec& spec)
{
    auto app = m_workspace.currentApplication();
    Window w { m_nextNumber++, app.processIdentifier, app.localizedName.value_or("Irvo"), spec, false, true, 0, nullptr };
    w.order = m_nextOrder++;
    m_windows.emplace(w.number, std::move(w));
    return m_nextNumber - 1;
}

uint32_t SimWindowServer::addAppWindow(int32_t pid, const std::string& title, Rect frame)
{
    std::string owner = "Process " + std::to_string(pid);
    if (auto app = m_workspace.runningApplication(pid); app && app->localizedName)
        owner = *app->localizedName;
    WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    Window w { m_nextNumber++, pid, owner, spec, true, false, 0, nullptr };
    w.order = m_nextOrder++;
    m_windows.emplace(w.number, std::move(w));
    return m_nextNumber - 1;
}

void SimWindowServer::destroyWindow(uint32_t number)
{
    m_windows.erase(number);
    for (auto* slot : { &m_key, &m_capture, &m_hover })
        if (*slot == number)
            slot->reset();
}

WindowSpec SimWindowServer::spec(uint32_t number) const
{
    auto* w = find(number);
    return w ? w->spec : WindowSpec {};
}

void SimWindowServer::setFrame(uint32_t number, Rect frame)
{
    if (auto* w = find(number))
        w->spec.frame = frame;
}

void SimWindowServer::setTitle(uint32_t number, const std::string& title)
{
    if (auto* w = find(number))
        w->spec.title = title;
}

void SimWindowServer::setLevel(uint32_t number, int32_t level)
{
    if (auto* w = find(number))
        w->spec.level = level;
}

void SimWindowServer::setAlpha(uint32_t number, double alpha)
{
    if (auto* w = find(number))
        w->spec.alpha = alpha;
}

void SimWindowServer::setIgnoresMouseEvents(uint32_t number, bool ignores)
{
    if (auto* w = find(number))
        w->spec.ignoresMouseEvents = ignores;
}

void SimWindowServer::orderFront(uint32_t number)
{
    if (auto* w = find(number)) {
        w->onscreen = true;
        w->order = m_nextOrder++;
    }
}

void SimWindowServer::orderOut(uint32_t number)
{
    if (auto* w = find(number)) {
        w->onscreen = false;
        if (m_key == number)
            m_key.reset();
    }
}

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
        m_nextOrder = std::max(m_nextOrder, x.order + 1);
    }
    w->order = place;
    w->spec.level = o->spec.level;
    w->onscreen = true;
}

bool SimWindowServer::isOnscreen(uint32_t number) const
{
    auto* w = find(number);
    return w && w->onscreen;
}

void SimWindowServer::makeKey(uint32_t number)
{
    if (auto* w = find(number); w && w->spec.canBecomeKey)
        m_key = number;
}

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

std::optional<uint32_t> SimWindowServer::windowAt(Point point) const
{
    for (const Window* w : frontToBack()) {
        if (w->onscreen && w->spec.alpha > 0 && !w->spec.ignoresMouseEvents && w->spec.frame.contains(point))
            return w->number;
    }
    return std::nullopt;
}

void SimWindowServer::deliver(Window& window, const Event& event)
{
    if (!window.handler)
        return;
    Event local = event;
    local.location = event.location - window.spec.frame.origin();
    // Copy: the handler may close its own window.
    auto handler = window.handler;
    handler(local);
}

void SimWindowServer::mouseDownOnAppWindow(Window& window, Point location)
{
    orderFront(window.number);
    m_workspace.activate(window.ownerPID);
    if (m_key && isOwn(*m_key))
        m_key.reset(); // another app is active now
    if (location.y - window.spec.frame.y < titleBarHeight) {
        m_dragStart = location;
        m_dragFrame = window.spec.frame;
    }
}

void SimWindowServer::route(const Event& event)
{
    const EventType type = event.type;
    if (type == EventType::keyDown || type == EventType::keyUp || type == EventType::flagsChanged) {
        if (m_key)
            if (auto* w = find(*m_key); w && w->own)
                deliver(*w, event);
        return;
    }
    if (isDrag(type) || isMouseUp(type)) {
        if (m_capture) {
            if (auto* w = find(*m_capture)) {
                if (w->own) {
                    deliver(*w, event);
                } else if (m_dragStart && isDrag(type)) {
                    w->spec.frame = m_dragFrame.offsetBy(event.location.x - m_dragStart->x, event.location.y - m_dragStart->y);
                }
            }
        }
        if (isMouseUp(type)) {
            m_capture.reset();
            m_dragStart.reset();
        }
        return;
    }
    auto target = windowAt(event.location);
    if (isMouseDown(type)) {
        m_capture = target;
        if (!target)
            return;
        auto* w = find(*target);
        if (w->own) {
            if (w->spec.canBecomeKey)
                m_key = w->number;
            deliver(*w, event);
        } else if (type == EventType::leftMouseDown) {
            mouseDownOnAppWindow(*w, event.location);
        }
        return;
    }
    if (type == EventType::mouseMoved) {
        if (m_hover && m_hover != target)
            if (auto* old = find(*m_hover); old && old->own)
                deliver(*old, event); // lets it see the pointer leave
        m_hover = target;
    }
    if (target)
        if (auto* w = find(*target); w && w->own)
            deliver(*w, event);
}

} // namespace irvo::sim
