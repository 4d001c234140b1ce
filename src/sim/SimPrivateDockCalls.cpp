/*
 * Serves the connection-related private calls of the simulated window server. Each lookup bumps
 * the shared lookup counter, then returns an empty function when its symbol is switched off or its
 * collaborator is not attached, else a closure over the simulated Dock or cursor. attachDock must
 * run before the property and auto-hide lookups, or they come back empty.
 */
#include "sim/SimCursor.h"
#include "sim/SimDock.h"
#include "sim/SimPrivateWindowCalls.h"

#include <string_view>

namespace irvo::sim {

void SimPrivateWindowCalls::attachDock(SimDock& dock, SimCursor& cursor)
{
    m_dock = &dock;
    m_cursor = &cursor;
}

platform::PrivateWindowCalls::DefaultConnection SimPrivateWindowCalls::lookUpDefaultConnection()
{
    ++m_lookups;
    if (!m_available[int(Symbol::defaultConnection)])
        return {};
    return [] { return connection; };
}

platform::PrivateWindowCalls::SetConnectionProperty SimPrivateWindowCalls::lookUpSetConnectionProperty()
{
    ++m_lookups;
    // Before attachDock the cursor is null, so the lookup reports the symbol absent instead of
    // handing out a closure that would dereference it.
    if (!m_available[int(Symbol::setConnectionProperty)] || !m_cursor)
        return {};
    return [this](int32_t cid, int32_t target, const std::string& key, bool value) -> int32_t {
        // Only this process's own connection answers (kCGErrorIllegalArgument otherwise).
        if (cid != connection || target != connection)
            return 1001;
        m_cursor->setConnectionProperty(key, value);
        return 0;
    };
}

platform::PrivateWindowCalls::SetDockAutoHide SimPrivateWindowCalls::lookUpDockAutoHide(const char* image)
{
    ++m_lookups;
    // Only the exact ApplicationServices image path resolves; any other image, or no attached
    // Dock, yields an empty function.
    if (!m_available[int(Symbol::dockAutoHide)] || !m_dock
        || std::string_view(image) != "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices")
        return {};
    return [this](bool enabled) { m_dock->setAutoHide(enabled); };
}

} // namespace irvo::sim
