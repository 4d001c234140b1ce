#pragma once

#include "base/Signal.h"
#include "base/Value.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo::platform {

// IOKit's power side beyond assertions: the power sources (which one provides
// power now, and a notification whenever any of them changes) and the
// registry entry of the smart-battery driver. Main thread; notifications
// arrive on the main run loop.
class PowerSources {
public:
    static constexpr const char* acPower = "AC Power";
    static constexpr const char* batteryPower = "Battery Power";
    // The registry class of the internal battery's driver.
    static constexpr const char* smartBattery = "AppleSmartBattery";

    virtual ~PowerSources() = default;
    // The type of the source providing power now ("AC Power", "Battery
    // Power"); none when the power-sources information or the type cannot be
    // had.
    virtual std::optional<std::string> providingPowerSourceType() const = 0;
    // A run-loop source that calls `callback` on every power-source change
    // (source added or removed, charge, plugging in). None when the source
    // cannot be made; the subscription removes it.
    [[nodiscard]] virtual std::optional<base::Subscription> observe(std::function<void()> callback) = 0;
    // The properties of the first registry service of `serviceClass`, as
    // copied from the registry; none when there is no such service or the copy
    // fails. The value is whatever the registry holds, normally a dictionary.
    virtual std::optional<base::Value> serviceProperties(const std::string& serviceClass) const = 0;
};

// The internal battery's registry properties when they can be used: a
// dictionary whose "CurrentCapacity" is an integer. None on a Mac without a
// battery or with an unreadable entry.
std::optional<base::Dictionary> smartBatteryProperties(const PowerSources& sources);

} // namespace irvo::platform
