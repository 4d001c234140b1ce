/*
 * Keeps a map of held power assertions keyed by ids that increase from 1, plus an optional status
 * that makes every creation fail.
 */
#include "sim/SimPowerManagement.h"

namespace irvo::sim {

int32_t SimPowerManagement::createAssertion(
    const std::string& type, uint32_t level, const std::string& name, AssertionID& outID)
{
    // On a forced failure, outID is left untouched and no id is used up.
    if (m_failure)
        return *m_failure;
    outID = m_next++;
    m_held[outID] = {outID, type, level, name};
    return 0;
}

// Releasing an unknown or already released id returns errorUnknownAssertion.
int32_t SimPowerManagement::releaseAssertion(AssertionID id) { return m_held.erase(id) ? 0 : errorUnknownAssertion; }

std::vector<SimPowerManagement::Assertion> SimPowerManagement::assertions() const
{
    std::vector<Assertion> held;
    // The map keeps ids in ascending order, so assertions come back in creation order.
    for (const auto& [id, assertion] : m_held)
        held.push_back(assertion);
    return held;
}

} // namespace irvo::sim
