#pragma once

#include "base/Observation.h"
#include "base/RunLoop.h"

#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
class PowerSources;
}

namespace irvo {

// The Mac's internal battery, read from the smart-battery driver's registry
// entry. Not shared: each user makes its own (the Battery page, the island's
// charging banner, the demo hook). A new model has read once; it reads again
// only after `startUpdating()`, every 5 s, until its owner invalidates
// `timer`. A Mac without a battery, or with an unreadable entry, has no `info`.
// Main thread only; each read is synchronous and nothing is logged.
class MacBattery {
public:
    static constexpr double updateInterval = 5; // seconds

    struct Info {
        int percent = 0; // at most 100
        bool isCharging = false;
        bool isPluggedIn = false;
        bool isFullyCharged = false;
        // To full while charging, else left on battery; none while estimating.
        std::optional<int> minutesRemaining;
        std::optional<int> cycleCount;
        std::optional<int> designCycleCount;
        std::optional<int> designCapacity; // mAh
        std::optional<int> fullCapacity; // mAh, the present full-charge capacity
        std::optional<int> adapterWatts;
        bool operator==(const Info&) const = default;
    };

    explicit MacBattery(platform::Platform& platform);
    ~MacBattery();
    MacBattery(const MacBattery&) = delete;
    MacBattery& operator=(const MacBattery&) = delete;

    // Notifies only when a read differs from the snapshot held.
    base::Property<std::optional<Info>> info;
    // The repeating update; there is no stop operation: the owner invalidates it.
    base::Timer timer;

    // Reads now, then every 5 s; a second call restarts the rhythm.
    void startUpdating();

    // Whether this Mac has a battery that can be read.
    static bool isAvailable(const platform::PowerSources& sources);
    static std::optional<Info> read(const platform::PowerSources& sources);

private:
    platform::Platform& m_platform;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
