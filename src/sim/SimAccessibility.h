#pragma once

#include "base/Signal.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace irvo::base {
class ManualClock;
class RunLoop;
}

namespace irvo::sim {

class SimPrivacy;
class SimAppWindows;
class SimWindowServer;
class SimWorkspace;

// Accessibility trees, as much of them as the app reads: elements with their
// attributes, one focused element per process, and processes that hang. The
// system-wide element's "AXFocusedUIElement" is the frontmost process's focus.
// A call to a hung process answers `cannotComplete` and is charged the
// element's messaging time-out (6 s by default), which tests read back.
class SimAccessibility final : public platform::Accessibility {
public:
    static constexpr double defaultTimeout = 6.0;

    SimAccessibility(SimPrivacy& privacy, std::function<int32_t()> frontmostPID);

    platform::AXElement systemWide() override { return {1}; }
    void setMessagingTimeout(platform::AXElement element, double seconds) override;
    std::expected<platform::AXValue, platform::AXError>
    copyAttribute(platform::AXElement element, const std::string& name) override;

    // Other apps' windows (SimAccessibilityWindows.cpp).
    platform::AXElement application(int32_t pid) override;
    std::expected<std::vector<platform::AXElement>, platform::AXError>
    copyElements(platform::AXElement element, const std::string& name) override;
    std::expected<void, platform::AXError>
    setAttributeValue(platform::AXElement element, const std::string& name, platform::AXValue value) override;
    std::expected<void, platform::AXError>
    performAction(platform::AXElement element, const std::string& action) override;
    std::expected<platform::AXElement, platform::AXError>
    elementAtPosition(platform::AXElement element, float x, float y) override;
    std::expected<int32_t, platform::AXError> pid(platform::AXElement element) override;
    // Hooks the window elements to the window server; `activate` brings an app
    // forward; a manual clock is charged the time-outs of hung processes.
    void attachWindows(
        SimWindowServer& windows, SimAppWindows& appWindows, std::function<void(int32_t)> activate,
        base::ManualClock* clock);
    // Elements above the windows (the Dock's icons) that hit tests find first.
    void setHitTestOverlay(std::function<std::optional<platform::AXElement>(platform::Point)> overlay)
    {
        m_overlay = std::move(overlay);
    }
    // The window a window element stands for (the private window-number call).
    std::optional<uint32_t> windowNumber(platform::AXElement element) const;

    // Drivers.
    platform::AXElement addElement(int32_t pid, std::map<std::string, platform::AXValue> attributes);
    void setAttribute(platform::AXElement element, const std::string& name, platform::AXValue value);
    void setFocused(int32_t pid, std::optional<platform::AXElement> element);
    void setHung(int32_t pid, bool hung);
    // Observers (SimAccessibilityObservers.cpp): changes post their
    // notifications to the observers of that process on the main loop.
    std::expected<std::unique_ptr<platform::AXObserver>, platform::AXError>
    createObserver(int32_t pid, platform::AXObserverCallback callback) override;
    // Follows the workspace: hiding and showing post "AXApplicationHidden"
    // and "AXApplicationShown"; a process that ends loses its tree.
    void followWorkspace(SimWorkspace& workspace, base::RunLoop& loop);
    // A window of `pid` ("AXWindowCreated"), minimised or not, made by a test
    // rather than by the window server; "AXWindows" lists it after those.
    platform::AXElement addWindow(int32_t pid, bool minimized = false);
    // "AXWindowMiniaturized" or "AXWindowDeminiaturized".
    void setMinimized(platform::AXElement window, bool minimized);
    // The window goes ("AXUIElementDestroyed").
    void removeWindow(platform::AXElement window);
    // Posts a notification of `element` (of process `pid`) to its observers.
    void postNotification(int32_t pid, platform::AXElement element, const std::string& notification);
    // Observers alive, per process.
    int observerCount(int32_t pid) const;
    // "AXChildren" of a node or of a window-server window's element.
    void setChildren(platform::AXElement parent, std::vector<platform::AXElement> children);
    // The element that stands for a window-server window.
    platform::AXElement elementOfWindow(uint32_t number) { return windowElement(number); }

    // Seconds the app has waited on hung processes, and the reads it made.
    double waited() const { return m_waited; }
    int reads() const { return m_reads; }

private:
    struct Node {
        int32_t pid = 0;
        std::map<std::string, platform::AXValue> attributes;
    };
    SimPrivacy& m_privacy;
    std::function<int32_t()> m_frontmostPID;
    std::map<uint64_t, Node> m_nodes;
    std::map<uint64_t, double> m_timeouts;
    std::map<int32_t, platform::AXElement> m_focus;
    std::map<uint64_t, std::vector<platform::AXElement>> m_children;
    std::set<int32_t> m_hung;
    uint64_t m_next = 2;

    // The window side.
    std::optional<std::expected<platform::AXValue, platform::AXError>>
    windowAttribute(platform::AXElement element, const std::string& name);
    // The windows `addWindow` made for `pid`, and whether the workspace
    // followed has seen `pid` end.
    std::vector<platform::AXElement> drivenWindows(int32_t pid) const;
    bool processGone(int32_t pid) const;
    // Trust and hung-process checks of one call on an element of `pid`.
    std::optional<platform::AXError> admit(platform::AXElement element, int32_t pid);
    void charge(platform::AXElement element);
    platform::AXElement windowElement(uint32_t number);
    platform::AXElement closeButtonElement(uint32_t number);
    // The parts of a window that a hit test finds (SimAccessibilityHits.cpp):
    // the title text, the toolbar, the content; the title bar's background is
    // the window itself.
    enum class Part : uint8_t { title, toolbar, content };
    platform::AXElement partElement(uint32_t number, Part part);
    platform::AXElement hitElement(uint32_t number, platform::Point point);
    std::optional<std::expected<platform::AXValue, platform::AXError>>
    partAttribute(platform::AXElement element, const std::string& name);
    std::optional<int32_t> partOwner(platform::AXElement element) const;
    // "AXPosition" and "AXSize" of a window: read, and written to move or resize it.
    std::optional<platform::AXValue> geometryAttribute(uint32_t number, const std::string& name) const;
    std::optional<std::expected<void, platform::AXError>>
    setGeometry(uint32_t number, const std::string& name, const platform::AXValue& value);
    std::map<std::pair<uint32_t, Part>, uint64_t> m_partElements;
    std::map<uint64_t, std::pair<uint32_t, Part>> m_elementParts;
    SimWindowServer* m_windowServer = nullptr;
    SimAppWindows* m_appWindows = nullptr;
    std::function<void(int32_t)> m_activate;
    base::ManualClock* m_clock = nullptr;
    std::map<int32_t, uint64_t> m_appElements;
    std::map<uint64_t, int32_t> m_appPIDs;
    std::map<uint32_t, uint64_t> m_windowElements;
    std::map<uint64_t, uint32_t> m_elementWindows;
    std::map<uint32_t, uint64_t> m_closeElements;
    std::map<uint64_t, uint32_t> m_closeWindows;
    // Each app's windows front to back, kept until the window list changes.
    const std::vector<uint32_t>& windowsOf(int32_t pid);
    std::optional<std::map<int32_t, std::vector<uint32_t>>> m_windowsByApp;
    base::Subscription m_windowsChanged;
    double m_waited = 0;
    int m_reads = 0;
    struct AppTrees;
    std::shared_ptr<AppTrees> m_apps;
    std::function<std::optional<platform::AXElement>(platform::Point)> m_overlay;
};

} // namespace irvo::sim
