#pragma once

#include "platform/OperatingSystem.h"

#include <map>
#include <mutex>

namespace irvo::sim {

// The simulated Mac's system: macOS 15.5 on a 14-inch MacBook Pro ("Mac15,6")
// unless a test says otherwise. Safe from any thread.
class SimOperatingSystem final : public platform::OperatingSystem {
public:
    SimOperatingSystem();

    platform::OperatingSystemVersion version() const override;
    std::optional<std::string> systemControlString(const std::string& name) const override;

    // Drivers. An empty text reads as none, as a value of length 0 does.
    void setVersion(platform::OperatingSystemVersion version);
    void setSystemControlString(const std::string& name, std::string value);

private:
    mutable std::mutex m_mutex;
    platform::OperatingSystemVersion m_version;
    std::map<std::string, std::string> m_values;
};

} // namespace irvo::sim
