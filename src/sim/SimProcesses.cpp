#include "sim/SimProcesses.h"

namespace irvo::sim {

base::Result<void> SimProcesses::spawnDetached(const std::string& executable, const std::vector<std::string>& arguments)
{
    if (m_fails)
        return base::fail("process.spawn", "cannot start " + executable);
    m_spawned.push_back({ executable, arguments });
    return {};
}

void SimApplication::terminate()
{
    ++m_terminateRequests;
    if (m_onTerminate)
        m_onTerminate();
}

} // namespace irvo::sim
