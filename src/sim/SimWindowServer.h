#pragma once

#include "platform/WindowServer.h"

#include <map>
#include <vector>

namespace irvo::sim {

class SimPrivacy;
class SimWorkspace;

// The simulated window server: the app's own windows and those of the
// simulated apps in one stacking order. It routes what comes out of the event
// taps: mouse input to the window under the pointer (the window that took a
// mouse-down keeps the drag), keys to the key window. Simulated apps' windows
// behave like theirs would: a click brings the window and its app to the
// front, a drag on the title bar moves it.
class SimWindowServer final : public platform::WindowServer {
public:
    SimWindowServer(SimWorkspace& workspace, SimPrivacy& privacy);

    std::vector<platform::WindowInfo> windowList(uint32_t options, uint32_t relativeTo = 0) const override;
    uint32_t createWindow(const platform::WindowSpec& params) override;
    void destroyWindow(uint32_t number) override;
    platform::WindowSpec params(uint32_t number) const override;
    void setFrame(uint32_t number, platform::Rect frame) override;
    void setTitle(uint32_t number, const std::string& title) override;
    void setLevel(uint32_t number, int32_t level) override;
    void setAlpha(uint32_t number, double alpha) override;
    void setIgnoresMouseEvents(uint32_t number, bool ignores) override;
    void orderFront(uint32_t number) override;
    void orderOut(uint32_t number) override;
    void orderBelow(uint32_t number, uint32_t other) override;
    bool isOnscreen(uint32_t number) const override;
    void makeKey(uint32_t number) override;
    std::optional<uint32_t> keyWindow() const override { return m_key; }
    void setEventHandler(uint32_t number, std::function<void(const platform::Event&)> handler) override;
    base::Signal<>& didChangeWindows() override { return m_changed; }
    uint64_t addGlobalMonitor(uint64_t eventMask, platform::GlobalEventMonitor monitor) override;
    uint64_t addLocalMonitor(uint64_t eventMask, platform::LocalEventMonitor monitor) override;
    void removeMonitor(uint64_t token) override;

    // Drivers.
    // A window of a simulated app, on screen at the front of the normal level.
    uint32_t addAppWindow(int32_t pid, const std::string& title, platform::Rect frame);
    // Routes one event that came out of the taps (install as the event system's sink).
    void route(const platform::Event& event);
    // The window under a global top-left point, front to back; none on the desktop.
    std::optional<uint32_t> windowAt(platform::Point point) const;
    bool isOwn(uint32_t number) const;
    int32_t ownerPID(uint32_t number) const;
    std::string ownerName(uint32_t number) const;

    static constexpr double titleBarHeight = 28;
    // A left click (down, then up) on a simulated app's window, for the
    // buttons of its title bar.
    std::function<void(uint32_t number, platform::Point down, platform::Point up)> onAppWindowClick;

private:
    struct Window {
        uint32_t number;
        int32_t ownerPID;
        std::string ownerName;
        platform::WindowSpec params;
        bool onscreen = false;
        bool own = false;
        uint64_t order = 0; // larger is nearer the front within a level
        std::function<void(const platform::Event&)> handler;
    };
    Window* find(uint32_t number);
    const Window* find(uint32_t number) const;
    std::vector<const Window*> frontToBack() const;
    void deliver(Window& window, const platform::Event& event);
    void mouseDownOnAppWindow(Window& window, platform::Point location);
    // Runs the monitors: local ones for the app's own windows (which may change
    // or keep the event), global ones for everything else. False: kept.
    bool monitor(const platform::Event& event, std::optional<uint32_t> target, bool forOwnWindow, platform::Event& out);
    void changed() { m_changed.emit(); }

    struct Monitor {
        uint64_t token;
        uint64_t mask;
        platform::GlobalEventMonitor global;
        platform::LocalEventMonitor local;
    };

    SimWorkspace& m_workspace;
    SimPrivacy& m_privacy;
    std::map<uint32_t, Window> m_windows;
    uint32_t m_nextNumber = 100;
    uint64_t m_nextOrder = 1;
    std::optional<uint32_t> m_key;
    std::optional<uint32_t> m_capture; // the window that took the mouse-down
    std::optional<uint32_t> m_hover;
    std::optional<platform::Point> m_appMouseDown;
    std::optional<platform::Point> m_dragStart; // title-bar drag of a simulated app's window
    platform::Rect m_dragFrame;
    base::Signal<> m_changed;
    std::vector<Monitor> m_monitors;
    uint64_t m_nextMonitor = 1;
};

} // namespace irvo::sim
