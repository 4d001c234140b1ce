#pragma once

#include "platform/Accessibility.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace irvo::sim {

class SimPrivacy;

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
};

} // namespace irvo::sim
