#pragma once

#include "base/Signal.h"
#include "platform/EventSystem.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// Window levels, with the Mac's numbers.
namespace WindowLevel {
    constexpr int32_t normal = 0;
    constexpr int32_t floating = 3;
    constexpr int32_t modalPanel = 8;
    constexpr int32_t dock = 20;
    constexpr int32_t mainMenu = 24;
    constexpr int32_t status = 25;
    constexpr int32_t popUpMenu = 101;
    constexpr int32_t screenSaver = 1000;
}

// Options of the window-list query (kCGWindowListOption…).
namespace WindowListOption {
    constexpr uint32_t all = 0;
    constexpr uint32_t onScreenOnly = 1;
    constexpr uint32_t onScreenAboveWindow = 2;
    constexpr uint32_t onScreenBelowWindow = 4;
    constexpr uint32_t includingWindow = 8;
    constexpr uint32_t excludeDesktopElements = 16;
}

// One entry of the window list. Bounds are global, top-left origin. The
// name of another app's window is there only with the Screen Recording permission.
struct WindowInfo {
    uint32_t number = 0;
    int32_t ownerPID = 0;
    std::string ownerName;
    std::optional<std::string> name;
    Rect bounds;
    int32_t layer = 0;
    double alpha = 1;
    bool isOnscreen = false;

    bool operator==(const WindowInfo&) const = default;
};

// A window the app itself creates (a window, a panel, an overlay).
struct WindowSpec {
    std::string title;
    Rect frame; // global, top-left origin
    int32_t level = WindowLevel::normal;
    double alpha = 1;
    bool ignoresMouseEvents = false;
    bool canBecomeKey = true;
    bool hasShadow = true;
    bool opaque = true;
    uint64_t collectionBehavior = 0;
    // A click in it does not activate the app (a non-activating panel, a status item).
    bool nonactivating = false;
    // Sharing type none: screen capture leaves the window out.
    bool sharingNone = false;
};

// Event monitors: a global one sees events that go to other apps' windows and
// cannot change them (key events only with the Accessibility permission); a
// local one sees the events for the app's own windows before they do, and may
// change them or keep them (by returning none). A mouse event's window is in
// `EventField::mouseEventWindowUnderMousePointer`.
using GlobalEventMonitor = std::function<void(const Event&)>;
using LocalEventMonitor = std::function<std::optional<Event>(const Event&)>;

// The window server: every app's windows in one stacking order (by level,
// then front to back within a level), the window list, the key window, and
// routing of input to the window under the pointer or the key window.
// Main thread.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Front to back. `relativeTo` is the window for the above/below/including options.
    virtual std::vector<WindowInfo> windowList(uint32_t options, uint32_t relativeTo = 0) const = 0;

    // The app's own windows; numbers are never reused.
    virtual uint32_t createWindow(const WindowSpec& params) = 0;
    virtual void destroyWindow(uint32_t number) = 0;
    virtual WindowSpec params(uint32_t number) const = 0;
    virtual void setFrame(uint32_t number, Rect frame) = 0;
    virtual void setTitle(uint32_t number, const std::string& title) = 0;
    virtual void setLevel(uint32_t number, int32_t level) = 0;
    virtual void setAlpha(uint32_t number, double alpha) = 0;
    virtual void setIgnoresMouseEvents(uint32_t number, bool ignores) = 0;
    virtual void orderFront(uint32_t number) = 0; // front of its level, on screen
    virtual void orderOut(uint32_t number) = 0;
    virtual void orderBelow(uint32_t number, uint32_t other) = 0;
    virtual bool isOnscreen(uint32_t number) const = 0;
    virtual void makeKey(uint32_t number) = 0;
    virtual std::optional<uint32_t> keyWindow() const = 0;

    // Input for one of the app's windows: mouse events with the location in
    // the window's own coordinates (top-left of the window), keys for the key
    // window. Replaces any earlier handler of that window.
    virtual void setEventHandler(uint32_t number, std::function<void(const Event&)> handler) = 0;

    // Emitted after any change of what the window list shows: a window added,
    // removed, moved, restacked, shown, hidden, faded, retitled, or the key
    // window changed. Often several times in one loop turn.
    virtual base::Signal<>& didChangeWindows() = 0;

    // Event monitors (`eventMask` from `eventMaskBit`); the token removes them.
    virtual uint64_t addGlobalMonitor(uint64_t eventMask, GlobalEventMonitor monitor) = 0;
    virtual uint64_t addLocalMonitor(uint64_t eventMask, LocalEventMonitor monitor) = 0;
    virtual void removeMonitor(uint64_t token) = 0;
};

} // namespace irvo::platform
