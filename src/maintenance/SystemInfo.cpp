/*
 * Formats the running macOS version and reads the hardware model for reports, only reading from
 * the given operating system object.
 */
#include "maintenance/SystemInfo.h"

#include "platform/OperatingSystem.h"

namespace irvo::SystemInfo {

std::string osVersion(const platform::OperatingSystem& system)
{
    const auto v = system.version();
    std::string text = std::to_string(v.majorVersion) + "." + std::to_string(v.minorVersion);
    // A zero patch is dropped, so 14.0.0 gives "14.0".
    if (v.patchVersion != 0)
        text += "." + std::to_string(v.patchVersion);
    return text;
}

std::string model(const platform::OperatingSystem& system)
{
    return system.systemControlString("hw.model").value_or("?");
}

} // namespace irvo::SystemInfo
