/*
 * Simulates the HID event system as a list of services, each a Device with an id handed out in
 * connection order. Clients read and write the shared list through find and property. Drivers
 * connect, unplug and inspect devices directly on the same list.
 */
#include "sim/SimHIDEventSystem.h"

#include <algorithm>

namespace irvo::sim {

using platform::HIDService;
using platform::HIDValue;

// Holds a reference to the system, so a client must not outlive the SimHIDEventSystem that created
// it.
class SimHIDEventSystem::Client final : public platform::HIDEventSystemClient {
public:
    explicit Client(SimHIDEventSystem& system)
        : m_system(system)
    {
    }

    std::vector<HIDService> copyServices() override
    {
        std::vector<HIDService> out;
        // Service handles carry only the id, in connection order, and properties are fetched later
        // by that id.
        for (const auto& service : m_system.m_services)
            out.push_back({service.id});
        return out;
    }

    bool conformsTo(HIDService service, uint32_t usagePage, uint32_t usage) override
    {
        const auto* s = m_system.find(service.id);
        // A disconnected service answers false, and so does a device without mouseUsage, whatever
        // usage is asked.
        return s && s->device.mouseUsage && usagePage == 1 && usage == 2;
    }

    std::optional<HIDValue> copyProperty(HIDService service, const std::string& key) override
    {
        return m_system.property(service.id, key);
    }

    bool setProperty(HIDService service, const std::string& key, HIDValue value) override
    {
        auto* s = m_system.find(service.id);
        if (!s)
            return false;
        // Logged before the read-only check. A write to an id no longer connected returns false
        // before it reaches the log.
        m_system.m_writes.push_back({service.id, key, value});
        auto& readOnly = s->device.readOnly;
        if (std::ranges::find(readOnly, key) != readOnly.end())
            return false;
        // An accepted write adds or replaces the key in the device's own map, so later property
        // reads see the new value.
        s->device.properties[key] = std::move(value);
        return true;
    }

private:
    SimHIDEventSystem& m_system;
};

SimHIDEventSystem::SimHIDEventSystem() = default;
SimHIDEventSystem::~SimHIDEventSystem() = default;

std::unique_ptr<platform::HIDEventSystemClient> SimHIDEventSystem::createClient()
{
    return std::make_unique<Client>(*this);
}

uint64_t SimHIDEventSystem::connect(Device device)
{
    // The counter only grows, so ids are not reused after a disconnect.
    const uint64_t id = m_nextID++;
    m_services.push_back({id, std::move(device)});
    return id;
}

void SimHIDEventSystem::disconnect(uint64_t service)
{
    std::erase_if(m_services, [service](const Service& s) { return s.id == service; });
}

bool SimHIDEventSystem::disconnect(const std::string& product)
{
    // Every device with that product name goes, not just the first, and erase_if's count decides
    // the result.
    return std::erase_if(m_services, [&product](const Service& s) { return s.device.product == product; }) > 0;
}

void SimHIDEventSystem::disconnectAll() { m_services.clear(); }

void SimHIDEventSystem::connectDefaultDevices()
{
    // Trackpads also report the mouse usage; they are told apart by the
    // built-in flag and their product name.
    connect(
        {.product = "Apple Internal Keyboard / Trackpad",
         .builtIn = true,
         .mouseUsage = true,
         .properties
         = {{"HIDPointerAccelerationType", std::string("HIDTrackpadAcceleration")},
            {"HIDTrackpadAcceleration", int64_t(45056)},
            {"HIDPointerResolution", int64_t(26214400)}},
         .readOnly = {}});
    connect(externalMouse("USB Optical Mouse"));
}

SimHIDEventSystem::Device SimHIDEventSystem::externalMouse(std::string product)
{
    return {
        .product = std::move(product),
        .builtIn = false,
        .mouseUsage = true,
        .properties
        = {{"HIDPointerAccelerationType", std::string("HIDMouseAcceleration")},
           {"HIDMouseAcceleration", int64_t(45056)},
           {"HIDPointerResolution", int64_t(26214400)}},
        .readOnly = {}};
}

std::optional<HIDValue> SimHIDEventSystem::property(uint64_t service, const std::string& key) const
{
    auto it = std::ranges::find(m_services, service, &Service::id);
    if (it == m_services.end())
        return std::nullopt;
    // Product and Built-In come from the Device fields and take precedence over map entries with
    // the same keys.
    if (key == "Product")
        return HIDValue(it->device.product);
    if (key == "Built-In")
        return HIDValue(it->device.builtIn);
    auto p = it->device.properties.find(key);
    if (p == it->device.properties.end())
        return std::nullopt;
    return p->second;
}

SimHIDEventSystem::Service* SimHIDEventSystem::find(uint64_t id)
{
    auto it = std::ranges::find(m_services, id, &Service::id);
    return it == m_services.end() ? nullptr : &*it;
}

} // namespace irvo::sim
