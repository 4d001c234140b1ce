#pragma once

#include "platform/HIDEventSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace irvo::sim {

// The simulated HID event system: pointer devices (mice, built-in and
// external trackpads) as services with property dictionaries. Every property
// write is recorded, accepted or not. Pointer motion itself is not simulated.
// Main thread.
class SimHIDEventSystem final : public platform::HIDEventSystem {
public:
    struct Device {
        std::string product; // "Product"
        bool builtIn = false; // "Built-In"
        bool mouseUsage = true; // conforms to usage page 1, usage 2
        // Further properties ("HIDPointerAccelerationType", "HIDMouseAcceleration", …).
        std::map<std::string, platform::HIDValue> properties;
        // Properties this device refuses to change.
        std::vector<std::string> readOnly;
    };
    struct Write {
        uint64_t service = 0;
        std::string key;
        platform::HIDValue value;
        bool operator==(const Write&) const = default;
    };

    SimHIDEventSystem();
    ~SimHIDEventSystem() override;

    std::unique_ptr<platform::HIDEventSystemClient> createClient() override;

    // Drivers.
    // Connects a device; returns its service id.
    uint64_t connect(Device device);
    void disconnect(uint64_t service);
    // Unplugs the devices of that product name; false when there was none.
    bool disconnect(const std::string& product);
    // The Mac's own: the built-in trackpad, and an external mouse.
    void connectDefaultDevices();
    // An external mouse of that product name, with the system's default speed.
    static Device externalMouse(std::string product);
    void disconnectAll();
    std::optional<platform::HIDValue> property(uint64_t service, const std::string& key) const;
    const std::vector<Write>& writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    class Client;
    struct Service {
        uint64_t id = 0;
        Device device;
    };
    Service* find(uint64_t id);
    std::vector<Service> m_services;
    std::vector<Write> m_writes;
    uint64_t m_nextID = 0x100000500;
};

} // namespace irvo::sim
