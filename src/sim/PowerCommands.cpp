/*
 * Recognises, checks and runs the power, bluetooth and notify script commands on the simulated
 * Mac. Power words set the adapter, the battery charge or the absence of a battery. Bluetooth
 * words update the profiler's device list and plug or unplug an audio output under a UID derived
 * from the name. Notify posts a distributed notification.
 */
#include "sim/PowerCommands.h"

#include "sim/Mac.h"

#include <algorithm>
#include <charconv>

namespace irvo::sim {

namespace power_commands_detail {

    // Reads a whole-string integer from 0 to 100: "85" gives 85, while "101", "-1" and "85%" give
    // nothing.
    std::optional<int> percent(const std::string& s)
    {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 0 || v > 100)
            return std::nullopt;
        return v;
    }

    // Connect and disconnect derive the same output UID from the name, so they find the same
    // device.
    std::string uid(const std::string& name) { return "BT-" + name; }

} // namespace power_commands_detail

bool isPowerCommand(const std::vector<std::string>& args)
{
    return !args.empty() && (args[0] == "power" || args[0] == "bluetooth" || args[0] == "notify");
}

base::Result<void> checkPowerCommand(const std::vector<std::string>& args)
{
    namespace d = power_commands_detail;
    const size_t n = args.size();
    if (args[0] == "power") {
        if (n == 2 && (args[1] == "plug" || args[1] == "unplug" || args[1] == "nobattery"))
            return {};
        if (n == 3 && args[1] == "charge" && d::percent(args[2]))
            return {};
        return base::fail("script.argument", "sim power takes plug, unplug, charge PERCENT or nobattery");
    }
    if (args[0] == "bluetooth") {
        // Connect takes a name and up to three levels, each a percentage; with no levels the range
        // is empty and passes.
        if (n >= 3 && n <= 6 && args[1] == "connect"
            && std::all_of(args.begin() + 3, args.end(), [](const std::string& a) { return d::percent(a); }))
            return {};
        if (n == 3 && args[1] == "disconnect")
            return {};
        return base::fail(
            "script.argument", "sim bluetooth takes connect \"NAME\" [LEFT [RIGHT [CASE]]] or disconnect \"NAME\"");
    }
    // Any first word other than power or bluetooth reaches here, so this relies on isPowerCommand
    // having admitted only notify.
    if (n == 2 || n == 3)
        return {};
    return base::fail("script.argument", "sim notify takes NAME [OBJECT]");
}

base::Result<void> runPowerCommand(const std::vector<std::string>& args, Mac& mac)
{
    namespace d = power_commands_detail;
    if (auto checked = checkPowerCommand(args); !checked)
        return checked;
    if (args[0] == "power") {
        if (args[1] == "charge")
            mac.powerSources().setCharge(*d::percent(args[2]));
        else if (args[1] == "nobattery")
            mac.powerSources().setBatteryEntry(std::nullopt);
        else
            mac.powerSources().setPluggedIn(args[1] == "plug");
        return {};
    }
    if (args[0] == "bluetooth") {
        const std::string& name = args[2];
        auto devices = mac.bluetooth().devices();
        // Any earlier entry with that name is removed first, so connecting again replaces its
        // levels instead of listing the device twice.
        std::erase_if(devices, [&](const SimBluetooth::Device& device) { return device.name == name; });
        if (args[1] == "disconnect") {
            // A failed unplug returns before the list is stored, which leaves the profiler's entry
            // in place.
            if (!mac.audio().unplug(d::uid(name)))
                return base::fail("script.device", "no Bluetooth output \"" + name + "\" is connected");
            mac.bluetooth().setDevices(std::move(devices));
            return {};
        }
        SimBluetooth::Device listed {name, "Headphones", {}};
        const char* parts[] = {"Left", "Right", "Case"};
        for (size_t i = 3; i < args.size(); ++i)
            listed.batteryLevels[args.size() == 4 ? "Main" : parts[i - 3]] = args[i] + "%";
        // Without levels the device is left off the profiler's list but still becomes an audio
        // output.
        if (!listed.batteryLevels.empty())
            devices.push_back(std::move(listed));
        // The profiler knows the levels before the app can ask.
        mac.bluetooth().setDevices(std::move(devices));
        // An output already plugged under that UID is kept, so reconnecting only refreshes the
        // levels.
        if (!mac.audio().deviceID(d::uid(name)))
            mac.audio().plug(DeviceSpec::speakers(d::uid(name), name, platform::hal::transport::bluetooth), true);
        return {};
    }
    mac.distributedNotifications().post(args[1], args.size() == 3 ? std::optional(args[2]) : std::nullopt);
    return {};
}

} // namespace irvo::sim
