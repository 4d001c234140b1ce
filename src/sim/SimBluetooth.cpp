/*
 * Keeps the list of connected Bluetooth devices and mirrors it into a JSON file that a small shell
 * script prints when run as the Mac's system profiler. The constructor writes the script and the
 * first file under root and registers the script with SimProcesses under profilerPath. Every
 * driver call rewrites the file whole, so the next run of the script sees the change. An override
 * text replaces the generated JSON. A marker file next to the script makes runs sleep instead of
 * printing.
 */
#include "sim/SimBluetooth.h"

#include "base/Json.h"
#include "sim/SimProcesses.h"

#include <fstream>

namespace irvo::sim {

namespace bluetooth_detail {
    // Answers only the one question the app asks; the output file and the
    // hang marker sit next to the script.
    constexpr const char* profilerScript = R"(#!/bin/sh
# The simulated Mac's system profiler: Bluetooth data only.
here=$(dirname "$0")
if [ "$1" != SPBluetoothDataType ] || [ "$2" != -json ]; then
    echo "system_profiler: only SPBluetoothDataType -json is simulated" >&2
    exit 1
fi
if [ -e "$here/hang" ]; then
    exec sleep 3600
fi
exec cat "$here/SPBluetoothDataType.json"
)";

    // Whole or not at all: a profiler running meanwhile reads the old file
    // or the new one, never half of one.
    void writeFile(const std::filesystem::path& file, const std::string& text)
    {
        // The temporary file sits in the same folder, so the rename replaces the target in one
        // step. Write and rename errors are ignored.
        auto temporary = file;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::error_code ignored;
        std::filesystem::rename(temporary, file, ignored);
    }
}

// The folder mirrors /usr/sbin under root/.simulated-system. The device list starts with one pair
// of headphones reporting three battery parts.
SimBluetooth::SimBluetooth(std::filesystem::path root, SimProcesses& processes)
    : m_folder(root / ".simulated-system" / "usr" / "sbin")
    , m_devices({
          {"Kablosuz Kulaklık", "Headphones", {{"Left", "82%"}, {"Right", "78%"}, {"Case", "45%"}}},
      })
{
    std::error_code ignored;
    std::filesystem::create_directories(m_folder, ignored);
    const auto script = m_folder / "system_profiler";
    bluetooth_detail::writeFile(script, bluetooth_detail::profilerScript);
    // The owner gets read, write and execute and the group gets read and execute, so the script
    // can be spawned directly.
    std::filesystem::permissions(
        script,
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
        ignored);
    // A marker left over from an earlier run would make every profiler run hang, so it is removed
    // at start.
    std::filesystem::remove(m_folder / "hang", ignored);
    write();
    // Registration comes last, after the script and its output file exist.
    processes.installStandIn(profilerPath, script);
}

void SimBluetooth::setDevices(std::vector<Device> devices)
{
    m_devices = std::move(devices);
    write();
}

void SimBluetooth::connect(Device device)
{
    m_devices.push_back(std::move(device));
    write();
}

void SimBluetooth::setProfilerOutput(std::optional<std::string> text)
{
    m_override = std::move(text);
    write();
}

// The script looks for the marker at each start, so this only affects runs that start afterwards;
// a run that is already sleeping keeps sleeping.
void SimBluetooth::setProfilerHangs(bool hangs)
{
    std::error_code ignored;
    if (hangs)
        bluetooth_detail::writeFile(m_folder / "hang", "");
    else
        std::filesystem::remove(m_folder / "hang", ignored);
}

// The shape the Mac's profiler prints: one data-type entry whose connected
// devices are single-key objects, name → properties.
std::string SimBluetooth::profilerOutput() const
{
    base::Json connected = base::Json::array();
    for (const auto& device : m_devices) {
        base::Json properties = base::Json::object();
        properties["device_address"] = "00:00:00:00:00:00";
        // Each part becomes its own key by concatenation, for example "Left" gives
        // "device_batteryLevelLeft": "82%".
        for (const auto& [part, text] : device.batteryLevels)
            properties["device_batteryLevel" + part] = text;
        properties["device_minorType"] = device.minorType;
        base::Json entry = base::Json::object();
        // Each device is a separate one-key object, so two devices with the same name both appear.
        entry[device.name] = std::move(properties);
        connected.push_back(std::move(entry));
    }
    base::Json controller = base::Json::object();
    controller["controller_properties"] = base::Json::object({{"controller_state", "attrib_on"}});
    controller["device_connected"] = std::move(connected);
    base::Json root = base::Json::object();
    root["SPBluetoothDataType"] = base::Json::array({std::move(controller)});
    return root.dump(2) + "\n";
}

void SimBluetooth::write() const
{
    // The override wins over the devices; while it is set, changes to the device list do not reach
    // the file.
    bluetooth_detail::writeFile(m_folder / "SPBluetoothDataType.json", m_override ? *m_override : profilerOutput());
}

} // namespace irvo::sim
