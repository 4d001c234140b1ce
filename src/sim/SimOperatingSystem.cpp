/*
 * Holds the simulated system's version, named system-control strings and memory size behind one
 * mutex. Setters let tests change what the readers return from any thread.
 */
#include "sim/SimOperatingSystem.h"

namespace irvo::sim {

SimOperatingSystem::SimOperatingSystem()
    : m_version {15, 5, 0}
    , m_values {{"hw.model", "Mac15,6"}}
{
}

platform::OperatingSystemVersion SimOperatingSystem::version() const
{
    std::lock_guard lock(m_mutex);
    return m_version;
}

std::optional<std::string> SimOperatingSystem::systemControlString(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(name);
    // A missing name and a stored empty string both read as nullopt, so setting "" removes a value
    // for readers.
    if (it == m_values.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

void SimOperatingSystem::setVersion(platform::OperatingSystemVersion version)
{
    std::lock_guard lock(m_mutex);
    m_version = version;
}

void SimOperatingSystem::setSystemControlString(const std::string& name, std::string value)
{
    std::lock_guard lock(m_mutex);
    m_values[name] = std::move(value);
}

uint64_t SimOperatingSystem::physicalMemory() const
{
    std::lock_guard lock(m_mutex);
    return m_memory;
}

void SimOperatingSystem::setPhysicalMemory(uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_memory = bytes;
}

} // namespace irvo::sim
