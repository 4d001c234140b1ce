/*
 * Reads the internal battery's registry properties into an `Info` snapshot and keeps the `info`
 * property up to date on a repeating main-loop timer. `read` is static and usable on its own; the
 * model calls it once when built and again on each timer tick after `startUpdating`. Missing or
 * wrongly typed properties become empty values or false, except where one key falls back to
 * another.
 */
#include "island/MacBattery.h"

#include "platform/Platform.h"
#include "platform/PowerSources.h"

#include <cmath>

namespace irvo {

namespace macbattery_detail {
    std::optional<int> integer(const base::Dictionary& d, const char* key)
    {
        auto it = d.find(key);
        if (it == d.end())
            return std::nullopt;
        // Only 64-bit integer values count; any other type reads as missing.
        if (const auto* v = it->second.as<int64_t>())
            return int(*v);
        return std::nullopt;
    }

    bool flag(const base::Dictionary& d, const char* key)
    {
        auto it = d.find(key);
        if (it == d.end())
            return false;
        if (const auto* b = it->second.as<bool>())
            return *b;
        // The registry's Booleans sometimes come as numbers.
        if (const auto* i = it->second.as<int64_t>())
            return *i != 0;
        return false;
    }

    const base::Dictionary* nested(const base::Dictionary& d, const char* key)
    {
        auto it = d.find(key);
        return it == d.end() ? nullptr : it->second.as<base::Dictionary>();
    }
}

MacBattery::MacBattery(platform::Platform& platform)
    : info(read(platform.powerSources))
    , m_platform(platform)
{
}

MacBattery::~MacBattery() { timer.invalidate(); }

void MacBattery::startUpdating()
{
    info = read(m_platform.powerSources);
    timer.invalidate();
    timer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(updateInterval), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired())
                return;
            // The property itself ignores an equal snapshot.
            info = read(m_platform.powerSources);
        });
}

bool MacBattery::isAvailable(const platform::PowerSources& sources) { return read(sources).has_value(); }

std::optional<MacBattery::Info> MacBattery::read(const platform::PowerSources& sources)
{
    using namespace macbattery_detail;
    const auto entry = platform::smartBatteryProperties(sources);
    if (!entry)
        return std::nullopt;
    const auto& d = *entry;
    const int current = *integer(d, "CurrentCapacity");
    static const base::Dictionary none;
    const auto* batteryData = nested(d, "BatteryData");
    const auto& data = batteryData ? *batteryData : none;
    // A missing capacity counts as 100, and the floor of 1 avoids dividing by zero.
    const int max = std::max(integer(d, "MaxCapacity").value_or(100), 1);

    Info info;
    info.isCharging = flag(d, "IsCharging");
    const auto time = integer(d, info.isCharging ? "AvgTimeToFull" : "TimeRemaining");
    // Halves away from zero, as `round` does; no lower bound.
    info.percent = int(std::min(std::round(double(current) / double(max) * 100.0), 100.0));
    info.isPluggedIn = flag(d, "ExternalConnected");
    info.isFullyCharged = flag(d, "FullyCharged");
    // 65535 is what the battery says while it still estimates.
    if (time && *time >= 1 && *time <= 65534)
        info.minutesRemaining = time;
    info.cycleCount = integer(d, "CycleCount");
    info.designCycleCount = integer(d, "DesignCycleCount9C");
    info.designCapacity = integer(d, "DesignCapacity");
    // Each capacity is first looked up at the top level, then in the nested battery data. The full
    // capacity falls back to the raw maximum as a last resort.
    if (!info.designCapacity)
        info.designCapacity = integer(data, "DesignCapacity");
    info.fullCapacity = integer(d, "NominalChargeCapacity");
    if (!info.fullCapacity)
        info.fullCapacity = integer(data, "NominalChargeCapacity");
    if (!info.fullCapacity)
        info.fullCapacity = integer(d, "AppleRawMaxCapacity");
    // Adapter wattage is read only when the adapter details are present as a dictionary.
    if (const auto* adapter = nested(d, "AdapterDetails"))
        info.adapterWatts = integer(*adapter, "Watts");
    return info;
}

} // namespace irvo
