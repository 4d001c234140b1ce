#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// The system's private multitouch framework, opened by path and its functions
// looked up by name at run time. It hands out opaque device references and
// calls a registered function once per finger frame of a started device, on a
// thread of its own. Every function may be called from any thread.
class Multitouch {
public:
    // An opaque device; valid for the life of the process.
    using DeviceRef = const void*;
    // One frame: `count` touch records of `touchRecordSize` bytes each; the
    // touch's position on the surface, normalised to 0…1, is the 32-bit
    // floats at `touchXOffset` and `touchYOffset`. Returns 0.
    using ContactFrameCallback
        = int32_t (*)(DeviceRef device, const void* touches, int32_t count, double timestamp, int32_t frame);
    static constexpr size_t touchRecordSize = 96;
    static constexpr size_t touchXOffset = 32;
    static constexpr size_t touchYOffset = 36;

    // The devices connected when it was made. Destroying it releases it;
    // the devices stay valid.
    struct DeviceList {
        virtual ~DeviceList() = default;
        std::vector<DeviceRef> devices;
    };

    // The framework's functions, each empty when the framework lacks it.
    struct Functions {
        std::function<std::unique_ptr<DeviceList>()> createList; // "MTDeviceCreateList"
        std::function<bool(DeviceRef)> isBuiltIn; // "MTDeviceIsBuiltIn"
        std::function<int32_t(DeviceRef, int32_t& family)> getFamilyID; // "MTDeviceGetFamilyID"
        std::function<int32_t(DeviceRef, uint64_t& id)> getDeviceID; // "MTDeviceGetDeviceID"
        std::function<void(DeviceRef, ContactFrameCallback)>
            registerContactFrameCallback; // "MTRegisterContactFrameCallback"
        std::function<int32_t(DeviceRef, int32_t)> start; // "MTDeviceStart"
    };

    virtual ~Multitouch() = default;
    // Opens the framework at `image`, resolving its symbols at once; none
    // when it does not load.
    virtual std::optional<Functions> load(const std::string& image) = 0;
};

} // namespace irvo::platform
