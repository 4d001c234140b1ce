#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo::sim {

class SimProcesses;

// The Bluetooth devices connected to the simulated Mac, as the system
// profiler reports them. The profiler is a stand-in program (a small shell
// script) that the simulated Mac puts at "/usr/sbin/system_profiler": it
// prints the file this class writes whenever the devices change, so the app
// reads them by running a real child process. Main thread.
class SimBluetooth {
public:
    struct Device {
        std::string name;
        std::string minorType; // "Headphones", "Speaker", "Keyboard"…
        // Battery texts by part ("Left", "Right", "Case", "Main"), as reported ("85%").
        std::map<std::string, std::string> batteryLevels;
    };

    static constexpr const char* profilerPath = "/usr/sbin/system_profiler";

    // Puts the stand-in under `root` and registers it with `processes`.
    SimBluetooth(std::filesystem::path root, SimProcesses& processes);

    const std::vector<Device>& devices() const { return m_devices; }
    // Drivers.
    void setDevices(std::vector<Device> devices);
    void connect(Device device);
    // The profiler prints `text` as it is (malformed output, nothing at all)
    // instead of the devices; none goes back to the devices.
    void setProfilerOutput(std::optional<std::string> text);
    // The profiler never finishes (until it is killed).
    void setProfilerHangs(bool hangs);

    // The profiler's output for the devices.
    std::string profilerOutput() const;

private:
    void write() const;

    std::filesystem::path m_folder;
    std::vector<Device> m_devices;
    std::optional<std::string> m_override;
};

} // namespace irvo::sim
