/*
 * Simulates power sources: an adapter flag, an optional battery registry entry and a change
 * signal. Each setter updates its state, then notify posts an emit to the run loop, so observers
 * hear of a change later on the loop, not inside the setter. setPluggedIn and setCharge rewrite
 * only the charge-dependent keys, through applyState, and only when the entry is a dictionary.
 */
#include "sim/SimPowerSources.h"

#include "base/RunLoop.h"

#include <algorithm>

namespace irvo::sim {

SimPowerSources::SimPowerSources(base::RunLoop& loop)
    : m_loop(loop)
    , m_entry(base::Value(laptopBattery(80, true)))
{
}

std::optional<std::string> SimPowerSources::providingPowerSourceType() const
{
    if (m_infoUnavailable)
        return std::nullopt;
    return std::string(m_pluggedIn ? acPower : batteryPower);
}

std::optional<base::Subscription> SimPowerSources::observe(std::function<void()> callback)
{
    // While sources fail, no subscription is made and the callback is dropped.
    if (m_sourceFails)
        return std::nullopt;
    return m_changed.connect(std::move(callback));
}

std::optional<base::Value> SimPowerSources::serviceProperties(const std::string& serviceClass) const
{
    // Only the smartBattery class answers. Without a battery the entry itself is nullopt.
    if (serviceClass != smartBattery)
        return std::nullopt;
    return m_entry;
}

namespace simpowersources_detail {
    // The keys that follow the charge and the adapter. Times are made up: a
    // full battery lasts 500 minutes and charges in 200.
    void applyState(base::Dictionary& entry, int percent, bool pluggedIn)
    {
        // For 80 % on the adapter: IsCharging is true, FullyCharged is false, AvgTimeToFull is
        // (100 − 80) × 2 = 40 and TimeRemaining is 65535. Off the adapter, TimeRemaining is 80 × 5
        // = 400 and AvgTimeToFull is 65535.
        const bool full = percent >= 100;
        entry["CurrentCapacity"] = base::Value(percent);
        entry["MaxCapacity"] = base::Value(100);
        entry["IsCharging"] = base::Value(pluggedIn && !full);
        entry["ExternalConnected"] = base::Value(pluggedIn);
        entry["FullyCharged"] = base::Value(pluggedIn && full);
        entry["AvgTimeToFull"] = base::Value(pluggedIn && !full ? (100 - percent) * 2 : 65535);
        entry["TimeRemaining"] = base::Value(pluggedIn ? 65535 : percent * 5);
        if (pluggedIn)
            entry["AdapterDetails"] = base::Value(base::Dictionary {{"Watts", base::Value(96)}});
        else
            entry.erase("AdapterDetails");
    }
}

base::Dictionary SimPowerSources::laptopBattery(int percent, bool pluggedIn)
{
    base::Dictionary entry {
        {"CycleCount", base::Value(212)},           {"DesignCycleCount9C", base::Value(1000)},
        {"DesignCapacity", base::Value(6075)},      {"NominalChargeCapacity", base::Value(5710)},
        {"AppleRawMaxCapacity", base::Value(5650)},
    };
    simpowersources_detail::applyState(entry, percent, pluggedIn);
    return entry;
}

void SimPowerSources::setBatteryEntry(std::optional<base::Value> entry)
{
    m_entry = std::move(entry);
    notify();
}

void SimPowerSources::setPluggedIn(bool pluggedIn)
{
    m_pluggedIn = pluggedIn;
    // An entry of any other type is kept as set. A missing or non-integer CurrentCapacity counts
    // as 0.
    if (auto* entry = m_entry ? std::get_if<base::Dictionary>(&m_entry->v) : nullptr) {
        const auto* current = (*entry)["CurrentCapacity"].as<int64_t>();
        simpowersources_detail::applyState(*entry, current ? int(*current) : 0, pluggedIn);
    }
    notify();
}

void SimPowerSources::setCharge(int percent)
{
    // The charge is clamped: 150 becomes 100 and −5 becomes 0.
    if (auto* entry = m_entry ? std::get_if<base::Dictionary>(&m_entry->v) : nullptr)
        simpowersources_detail::applyState(*entry, std::clamp(percent, 0, 100), m_pluggedIn);
    notify();
}

void SimPowerSources::setInfoUnavailable(bool unavailable)
{
    m_infoUnavailable = unavailable;
    notify();
}

void SimPowerSources::notify()
{
    // m_alive dies with the simulator, so a notification still queued after destruction does not
    // emit through a dangling this.
    m_loop.post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            m_changed.emit();
    });
}

} // namespace irvo::sim
