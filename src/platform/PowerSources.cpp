/*
 * Reads the smart-battery registry entry, keeping it only when it is a dictionary with an integer
 * "CurrentCapacity"; otherwise gives none.
 */
#include "platform/PowerSources.h"

namespace irvo::platform {

std::optional<base::Dictionary> smartBatteryProperties(const PowerSources& sources)
{
    auto properties = sources.serviceProperties(PowerSources::smartBattery);
    if (!properties)
        return std::nullopt;
    const auto* dictionary = properties->as<base::Dictionary>();
    if (!dictionary)
        return std::nullopt;
    auto current = dictionary->find("CurrentCapacity");
    if (current == dictionary->end() || !current->second.is<int64_t>())
        return std::nullopt;
    // Copies out the whole dictionary with all its keys, not just the capacity.
    return *dictionary;
}

} // namespace irvo::platform
