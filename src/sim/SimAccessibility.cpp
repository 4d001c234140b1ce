/*
 * Answers attribute reads from a table of elements made by drivers, plus one focused element per
 * process and a set of hung processes. copyAttribute checks trust first, then the window side,
 * then either the system-wide focus or the element's own node. It refuses reads of hung processes
 * before it looks at any attribute.
 */
#include "sim/SimAccessibility.h"

#include "sim/SimPrivacy.h"

namespace irvo::sim {

using namespace irvo::platform;

SimAccessibility::SimAccessibility(SimPrivacy& privacy, std::function<int32_t()> frontmostPID)
    : m_privacy(privacy)
    , m_frontmostPID(std::move(frontmostPID))
{
}

void SimAccessibility::setMessagingTimeout(AXElement element, double seconds)
{
    // A zero or negative time-out removes the element's own entry.
    if (seconds <= 0)
        m_timeouts.erase(element.id);
    else
        m_timeouts[element.id] = seconds;
}

std::expected<AXValue, AXError> SimAccessibility::copyAttribute(AXElement element, const std::string& name)
{
    // Every call is counted, refused ones included.
    ++m_reads;
    if (!m_privacy.isProcessTrusted())
        return std::unexpected(AXError::apiDisabled);
    if (auto live = windowAttribute(element, name))
        return *live;
    int32_t pid = 0;
    const Node* node = nullptr;
    // systemWide() is id 1 and element ids start at 2, so the system-wide element never has a
    // node.
    if (element == systemWide()) {
        if (name != "AXFocusedUIElement")
            return std::unexpected(AXError::attributeUnsupported);
        pid = m_frontmostPID ? m_frontmostPID() : 0;
    } else {
        auto it = m_nodes.find(element.id);
        if (it == m_nodes.end())
            return std::unexpected(AXError::invalidUIElement);
        node = &it->second;
        pid = node->pid;
    }
    // This check comes before the attribute lookup, so a hung process answers cannotComplete even
    // for attributes it lacks.
    if (m_hung.contains(pid)) {
        charge(element);
        return std::unexpected(AXError::cannotComplete);
    }
    if (!node) {
        auto focus = m_focus.find(pid);
        if (focus == m_focus.end())
            return std::unexpected(AXError::noValue);
        return AXValue(focus->second);
    }
    auto value = node->attributes.find(name);
    if (value == node->attributes.end())
        return std::unexpected(AXError::noValue);
    return value->second;
}

AXElement SimAccessibility::addElement(int32_t pid, std::map<std::string, AXValue> attributes)
{
    AXElement element {m_next++};
    m_nodes[element.id] = Node {pid, std::move(attributes)};
    return element;
}

void SimAccessibility::setAttribute(AXElement element, const std::string& name, AXValue value)
{
    // An unknown id gets a fresh node with pid 0.
    m_nodes[element.id].attributes[name] = std::move(value);
}

void SimAccessibility::setFocused(int32_t pid, std::optional<AXElement> element)
{
    if (element)
        m_focus[pid] = *element;
    else
        m_focus.erase(pid);
}

void SimAccessibility::setHung(int32_t pid, bool hung)
{
    if (hung)
        m_hung.insert(pid);
    else
        m_hung.erase(pid);
}

} // namespace irvo::sim
