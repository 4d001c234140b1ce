#pragma once

#include "platform/PointerCursor.h"

#include <optional>
#include <string>
#include <vector>

namespace irvo::sim {

class SimWorkspace;

// The pointer's shape. A shape the app sets while another app is frontmost
// shows only once the app's connection has the "SetsCursorInBackground"
// property; every request is recorded.
class SimCursor final : public platform::PointerCursor {
public:
    explicit SimCursor(SimWorkspace& workspace);

    void set(platform::CursorKind kind) override;

    // What the screen shows.
    platform::CursorKind shown() const { return m_shown; }
    const std::vector<platform::CursorKind>& requests() const { return m_requests; }
    // The connection properties set through the private call, and how often.
    void setConnectionProperty(const std::string& key, bool value);
    std::optional<bool> connectionProperty(const std::string& key) const;
    int propertyChanges() const { return m_propertyChanges; }

private:
    SimWorkspace& m_workspace;
    platform::CursorKind m_shown = platform::CursorKind::arrow;
    std::vector<platform::CursorKind> m_requests;
    std::vector<std::pair<std::string, bool>> m_properties;
    int m_propertyChanges = 0;
};

} // namespace irvo::sim
