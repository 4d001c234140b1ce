/*
 * Registers or unregisters the app's login item. While a failure is set, both calls return it and
 * leave the status unchanged.
 */
#include "sim/SimLoginItems.h"

namespace irvo::sim {

std::expected<void, std::string> SimLoginItems::registerMainApp()
{
    if (m_failure)
        return std::unexpected(*m_failure);
    // A successful registration either waits for approval or is enabled right away.
    m_status = m_needsApproval ? Status::requiresApproval : Status::enabled;
    return {};
}

std::expected<void, std::string> SimLoginItems::unregisterMainApp()
{
    if (m_failure)
        return std::unexpected(*m_failure);
    m_status = Status::notRegistered;
    return {};
}

} // namespace irvo::sim
