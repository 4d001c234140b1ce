/*
 * Records every requested shape but shows it only while this process owns the frontmost app or the
 * "SetsCursorInBackground" property is true. Connection properties live in a short key/value list
 * that each call either updates in place or extends.
 */
#include "sim/SimCursor.h"

#include "sim/SimWorkspace.h"

namespace irvo::sim {

SimCursor::SimCursor(SimWorkspace& workspace)
    : m_workspace(workspace)
{
}

void SimCursor::set(platform::CursorKind kind)
{
    m_requests.push_back(kind);
    auto front = m_workspace.frontmostApplication();
    const bool active = front && front->processIdentifier == m_workspace.ownPID();
    if (active || connectionProperty("SetsCursorInBackground").value_or(false))
        m_shown = kind;
}

void SimCursor::setConnectionProperty(const std::string& key, bool value)
{
    // Counts every call, including ones that repeat the stored value.
    ++m_propertyChanges;
    for (auto& [k, v] : m_properties)
        if (k == key) {
            v = value;
            return;
        }
    m_properties.emplace_back(key, value);
}

std::optional<bool> SimCursor::connectionProperty(const std::string& key) const
{
    for (const auto& [k, v] : m_properties)
        if (k == key)
            return v;
    return std::nullopt;
}

} // namespace irvo::sim
