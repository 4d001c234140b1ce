#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace irvo::platform {

// A property value of a HID service: a Boolean, an integer, a floating-point
// number or a string.
using HIDValue = std::variant<bool, int64_t, double, std::string>;

// One HID service (a mouse, a trackpad, a keyboard) as an event-system client
// lists it. `id` is its registry entry's id: stable while the device stays
// connected, new after a reconnection.
struct HIDService {
    uint64_t id = 0;
    bool operator==(const HIDService&) const = default;
};

// A simple client of the HID event system (IOHIDEventSystemClient). Main
// thread. Calls on a service that has gone answer nothing and change nothing.
class HIDEventSystemClient {
public:
    virtual ~HIDEventSystemClient() = default;
    // The services now present; empty when the system lists none.
    virtual std::vector<HIDService> copyServices() = 0;
    // Whether the service reports this usage page and usage (1, 2: a mouse).
    virtual bool conformsTo(HIDService service, uint32_t usagePage, uint32_t usage) = 0;
    virtual std::optional<HIDValue> copyProperty(HIDService service, const std::string& key) = 0;
    // False when the service rejects the property; it then keeps its old value.
    virtual bool setProperty(HIDService service, const std::string& key, HIDValue value) = 0;
};

// The HID event system, through which pointer parameters of the connected
// devices are read and written.
class HIDEventSystem {
public:
    virtual ~HIDEventSystem() = default;
    virtual std::unique_ptr<HIDEventSystemClient> createClient() = 0;
};

} // namespace irvo::platform
