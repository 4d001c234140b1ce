// The island's own banners for events of the Mac: a Bluetooth audio output
// connected, the adapter plugged in, keep-awake switched.
#include "app/Localization.h"
#include "audio/AudioObject.h"
#include "audio/PropertyListener.h"
#include "base/Text.h"
#include "island/MacBattery.h"
#include "island/NotchIsland.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "platform/Platform.h"
#include "platform/PowerSources.h"

#include <algorithm>

namespace irvo {

namespace islandannouncements_detail {
    namespace hal = platform::hal;

    // A plain substring test; because an empty needle is found at position 0, an empty needle
    // matches any haystack.
    bool contains(const std::string& haystack, std::string_view needle)
    {
        return haystack.find(needle) != std::string::npos;
    }
}

// Picks the symbol by checking the lowercased name for substrings in a fixed order and returning
// at the first hit, so earlier checks win. For example, "Ali's AirPods Pro" contains "pro" and
// yields "airpodspro". A name that matches nothing gets the generic "headphones".
std::string NotchIsland::symbol(const std::string& forHeadphones)
{
    using islandannouncements_detail::contains;
    // Lowercasing first lets "AirPods", "AIRPODS" and "airpods" all match the lowercase needles
    // below.
    const std::string name = base::lowercased(forHeadphones);
    // "max" is tested before "airpods", so "AirPods Max" gets the Max symbol and not the generic
    // AirPods one.
    if (contains(name, "max"))
        return "airpodsmax";
    if (contains(name, "pro"))
        return "airpodspro";
    if (contains(name, "airpods"))
        return "airpods.gen3";
    if (contains(name, "beats"))
        return "beats.headphones";
    return "headphones";
}

// ---- Headphones ------------------------------------------------------------------------

std::vector<NotchIsland::BluetoothOutput> NotchIsland::bluetoothOutputs(platform::AudioHardware& audio)
{
    namespace hal = islandannouncements_detail::hal;
    // Walks every device on the system object and keeps only those whose transport is Bluetooth or
    // Bluetooth LE, that have at least one output-scope stream, and that report a UID.
    std::vector<BluetoothOutput> outputs;
    const AudioObject system(audio, hal::systemObject);
    for (auto id : system.readArray<platform::AudioObjectID>(propertyAddress(hal::selector::devices))) {
        const AudioObject device(audio, id);
        // A device whose transport cannot be read falls back to 0.
        const auto transport = device.read<uint32_t>(propertyAddress(hal::selector::transportType), 0);
        if (transport != hal::transport::bluetooth && transport != hal::transport::bluetoothLE)
            continue;
        // The output scope is what excludes a Bluetooth device that only has input streams, such
        // as a bare microphone.
        const auto streamsAddress = propertyAddress(hal::selector::streams, hal::scope::output);
        // The property is checked before the array is read, so a device without output streams is
        // skipped rather than read.
        if (!device.hasProperty(streamsAddress) || device.readArray<platform::AudioObjectID>(streamsAddress).empty())
            continue;
        auto uid = device.readString(propertyAddress(hal::selector::deviceUID));
        // The UID is the identity used to tell new outputs from known ones, so a device without
        // one cannot be tracked and is dropped.
        if (!uid)
            continue;
        // A device whose name cannot be read is announced as "AirPods".
        outputs.push_back(
            {std::move(*uid), device.readString(propertyAddress(hal::selector::name)).value_or("AirPods")});
    }
    return outputs;
}

// Takes the current outputs as the baseline, then listens for changes to the system's device list.
// Only outputs that appear after this call are announced.
void NotchIsland::watchBluetooth()
{
    // Outputs already there are the baseline: they are never announced.
    for (const auto& output : bluetoothOutputs(m_platform.audio))
        m_bluetoothOutputs.insert(output.uid);
    // The listener lives in m_deviceListener. Its callback holds a weak copy of m_alive so it can
    // tell whether the island is still there.
    m_deviceListener = std::make_unique<PropertyListener>(
        m_platform.audio, platform::hal::systemObject, propertyAddress(platform::hal::selector::devices),
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            // Once m_alive is gone, the callback returns without touching the island.
            if (!alive.expired())
                bluetoothChanged();
        });
}

// Compares the current outputs with the set from the previous change, rebuilds that set, and
// announces at most one new output.
void NotchIsland::bluetoothChanged()
{
    const auto outputs = bluetoothOutputs(m_platform.audio);
    // The search runs before the set is rebuilt; afterwards every output would count as known.
    // Only the first unknown output in device order is announced, even if two connect in the same
    // change.
    auto fresh = std::ranges::find_if(
        outputs, [this](const BluetoothOutput& o) { return !m_bluetoothOutputs.contains(o.uid); });
    // An output that leaves and comes back is new again.
    m_bluetoothOutputs.clear();
    // The set is replaced, not added to, so an output that disconnects drops out and is announced
    // again when it returns.
    for (const auto& output : outputs)
        m_bluetoothOutputs.insert(output.uid);
    // An empty level list makes announceHeadphones look the levels up from the battery source.
    if (fresh != outputs.end())
        announceHeadphones(fresh->name, {});
}

// Shows the headphone banner at once. When no levels are given and a battery source is attached,
// it asks for a fresh device list and fills the levels into the same banner when that list
// arrives.
void NotchIsland::announceHeadphones(const std::string& name, std::vector<island::HeadphoneBatteryLevel> levels)
{
    // This is read before `levels` is moved into the banner below.
    const bool hasLevels = !levels.empty();
    show(Banner::Airpods {name, symbol(name), std::move(levels)}, headphonesSeconds);
    // When levels are already given (as in the demo) or no battery source is attached, the banner
    // stays as shown.
    if (hasLevels || !battery)
        return;
    // The refresh is expected to change `devices`, which is what the observation set up below
    // reacts to.
    battery->refresh(true);
    // Once, at the next list: the levels go into the banner still showing
    // these headphones, which keeps its identity and its time.
    m_headphonesObservation = base::withObservationTracking(
        m_platform.mainLoop, [this] { (void)battery->devices.get(); },
        [this, name, alive = std::weak_ptr<bool>(m_alive)] {
            // The callback may run after the island is gone or after `battery` has been cleared.
            if (alive.expired() || !battery)
                return;
            // The banner must still be the one for these headphones. If it was replaced, dismissed
            // or now shows other headphones, the levels are dropped and no new banner appears.
            const auto& current = m_banner.peek();
            // get_if yields null when the current banner is of another kind, which the check below
            // treats as a mismatch.
            const auto* pods = current ? std::get_if<Banner::Airpods>(&current->kind) : nullptr;
            if (!pods || pods->name != name)
                return;
            const auto& devices = battery->devices.peek();
            // Devices are matched by exact name against the name that was announced.
            auto device = std::ranges::find(devices, name, &HeadphoneBattery::Device::name);
            if (device == devices.end())
                return;
            // The symbol is taken from the banner on screen, so it matches what is already shown.
            Banner::Airpods filled {name, pods->symbol, {}};
            for (const auto& level : device->levels)
                filled.levels.push_back({level.label, level.percent});
            // The banner is modified in place so it keeps its id. The removal task, which matches
            // on that id, therefore still takes it down on its original schedule. `b` is non-empty
            // because `current` was checked above.
            m_banner.modify([&](std::optional<Banner>& b) { b->kind = std::move(filled); });
        });
}

void NotchIsland::demoAirPods()
{
    // Levels are passed in, so no battery lookup or observation is started.
    announceHeadphones("AirPods Pro", {{L("Sol"), 82}, {L("Sağ"), 78}, {L("Kutu"), 45}});
}

// ---- Power -----------------------------------------------------------------------------

std::optional<bool> NotchIsland::isPluggedIn(const platform::PowerSources& sources)
{
    // Returns nullopt when the providing power source type cannot be read, true only for AC power,
    // and false for any other type.
    auto type = sources.providingPowerSourceType();
    if (!type)
        return std::nullopt;
    return *type == platform::PowerSources::acPower;
}

void NotchIsland::watchPower()
{
    // The initial state is only recorded, never announced.
    m_pluggedIn = isPluggedIn(m_platform.powerSources);
    // The callback holds a weak copy of m_alive and stops calling powerChanged once the island is
    // gone.
    m_powerSource = m_platform.powerSources.observe([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            powerChanged();
    });
}

// Announces only the step from a known battery state to AC. Going onto battery, or an unknown
// reading, only updates the stored state.
void NotchIsland::powerChanged()
{
    const auto now = isPluggedIn(m_platform.powerSources);
    // Both unknown and battery readings land here.
    if (!now || !*now) {
        m_pluggedIn = now;
        return;
    }
    // Only the step from battery to AC is announced, never one from unknown.
    if (m_pluggedIn == false) {
        // A MacBattery is built on demand just to read the percentage. If no info is available, no
        // banner is shown, but the state below still becomes true.
        MacBattery mac(m_platform);
        if (const auto& info = mac.info.peek())
            show(Banner::Charging {info->percent}, chargingSeconds);
    }
    // The state is set to true even when no banner was shown, so further AC notifications while
    // plugged in do not announce again.
    m_pluggedIn = true;
}

// ---- Keep-awake --------------------------------------------------------------------------

void NotchIsland::observeKeepAwake()
{
    if (!keepAwake)
        return;
    m_keepAwakeObservation = base::withObservationTracking(
        m_platform.mainLoop,
        [this] {
            (void)keepAwake->isActive.get();
            (void)keepAwake->minutes.get();
        },
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            // Runs after the change's own work, so a stop-then-start shows once.
            if (alive.expired() || !keepAwake)
                return;
            std::string detail = L("Kapalı");
            const bool active = keepAwake->isActive.peek();
            if (active) {
                const auto minutes = keepAwake->minutes.peek();
                const auto durations = KeepAwake::durations();
                auto match = std::ranges::find(durations, minutes, &KeepAwake::Duration::minutes);
                detail = match != durations.end() ? match->title : L("Süresiz");
            }
            show(Banner::KeepAwake {active, std::move(detail)}, keepAwakeSeconds);
            observeKeepAwake();
        });
}

} // namespace irvo
