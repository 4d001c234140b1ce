#pragma once

#include "platform/Accessibility.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimPrivacy;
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

    // Drivers.
    platform::AXElement addElement(int32_t pid, std::map<std::string, platform::AXValue> attributes);
    void setAttribute(platform::AXElement element, const std::string& name, platform::AXValue value);
    void setFocused(int32_t pid, std::optional<platform::AXElement> element);
    void setHung(int32_t pid, bool hung);
    // Application trees and observers (SimAccessibilityObservers.cpp): each
    // application element lists its windows under "AXWindows"; changes post
    // their notifications to the observers of that process on the main loop.
    platform::AXElement applicationElement(int32_t pid) override;
    std::expected<std::vector<platform::AXElement>, platform::AXError>
    copyElementsAttribute(platform::AXElement element, const std::string& name) override;
    std::expected<std::unique_ptr<platform::AXObserver>, platform::AXError>
    createObserver(int32_t pid, platform::AXObserverCallback callback) override;
    // Follows the workspace: hiding and showing post "AXApplicationHidden"
    // and "AXApplicationShown"; a process that ends loses its tree.
    void followWorkspace(SimWorkspace& workspace, base::RunLoop& loop);
    // A window of `pid` ("AXWindowCreated"), minimised or not.
    platform::AXElement addWindow(int32_t pid, bool minimized = false);
    // "AXWindowMiniaturized" or "AXWindowDeminiaturized".
    void setMinimized(platform::AXElement window, bool minimized);
    // The window goes ("AXUIElementDestroyed").
    void removeWindow(platform::AXElement window);
    // Posts a notification of `element` (of process `pid`) to its observers.
    void postNotification(int32_t pid, platform::AXElement element, const std::string& notification);
    // Observers alive, per process.
    int observerCount(int32_t pid) const;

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
    std::set<int32_t> m_hung;
    uint64_t m_next = 2;
    double m_waited = 0;
    int m_reads = 0;
    struct AppTrees;
    std::shared_ptr<AppTrees> m_apps;
};

} // namespace irvo::sim
