#pragma once

#include "platform/PowerSources.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

// The simulated Mac's power: the adapter, the internal battery's registry
// entry, and the power-source notifications that follow every change (posted
// to the main loop, as a run-loop source fires). It starts as a laptop on
// its adapter at 80 %. Main thread.
class SimPowerSources final : public platform::PowerSources {
public:
    explicit SimPowerSources(base::RunLoop& loop);

    std::optional<std::string> providingPowerSourceType() const override;
    std::optional<base::Subscription> observe(std::function<void()> callback) override;
    std::optional<base::Value> serviceProperties(const std::string& serviceClass) const override;

    // A laptop battery's registry entry at `percent` of a 100 % maximum, with
    // health figures (cycles, capacities) and, while plugged in, a 96 W adapter.
    static base::Dictionary laptopBattery(int percent, bool pluggedIn);

    // Drivers; each change notifies.
    // The battery's entry as the registry holds it (any value, to test type
    // checks); none: a Mac without a battery, such as a desktop.
    void setBatteryEntry(std::optional<base::Value> entry);
    const std::optional<base::Value>& batteryEntry() const { return m_entry; }
    // Plugs the adapter in or out: the providing source follows, and a
    // battery entry says whether it is connected and charging.
    void setPluggedIn(bool pluggedIn);
    bool isPluggedIn() const { return m_pluggedIn; }
    // The battery's charge in percent of its maximum; charging stops at 100.
    void setCharge(int percent);
    // While set, the power-sources information cannot be had.
    void setInfoUnavailable(bool unavailable);
    // While set, no notification source can be made.
    void setSourceFails(bool fails) { m_sourceFails = fails; }
    size_t observerCount() const { return m_changed.connectionCount(); }
    // Posts a notification without changing anything.
    void notify();

private:
    base::RunLoop& m_loop;
    std::optional<base::Value> m_entry;
    bool m_pluggedIn = true;
    bool m_infoUnavailable = false;
    bool m_sourceFails = false;
    base::Signal<> m_changed;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo::sim
