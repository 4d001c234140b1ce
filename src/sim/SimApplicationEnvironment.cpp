/*
 * Reads and writes the simulated application's environment variables under one mutex, so each call
 * sees a whole value.
 */
#include "sim/SimProcesses.h"

namespace irvo::sim {

std::optional<std::string> SimApplication::environmentValue(const std::string& name) const
{
    std::lock_guard lock(m_environmentMutex);
    auto it = m_environment.find(name);
    if (it == m_environment.end())
        return std::nullopt;
    return it->second;
}

void SimApplication::setEnvironmentValue(const std::string& name, std::optional<std::string> value)
{
    std::lock_guard lock(m_environmentMutex);
    // A nullopt value removes the variable.
    if (value)
        m_environment[name] = std::move(*value);
    else
        m_environment.erase(name);
}

} // namespace irvo::sim
