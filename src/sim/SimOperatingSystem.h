#pragma once

#include "platform/OperatingSystem.h"

#include <map>
#include <mutex>

namespace irvo::sim {

// The simulated Mac's system: macOS 15.5 on a 14-inch MacBook Pro ("Mac15,6")
// with 16 GB of memory, unless a test says otherwise. Safe from any thread.
class SimOperatingSystem final : public platform::OperatingSystem {
public:
    SimOperatingSystem();

    platform::OperatingSystemVersion version() const override;
    std::optional<std::string> systemControlString(const std::string& name) const override;
    uint64_t physicalMemory() const override;

    // Drivers. An empty text reads as none, as a value of length 0 does.
    void setVersion(platform::OperatingSystemVersion version);
    void setSystemControlString(const std::string& name, std::string value);
    void setPhysicalMemory(uint64_t bytes);

private:
    mutable std::mutex m_mutex;
    platform::OperatingSystemVersion m_version;
    std::map<std::string, std::string> m_values;
    uint64_t m_memory = 16ull << 30; // 16 GB
};

} // namespace irvo::sim
