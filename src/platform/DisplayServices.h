#pragma once

#include "base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace irvo::platform {

// An external display's AV service: the object through which the system
// talks to the display over its cable. Opaque to the app.
struct AVServiceObject;
using AVService = std::shared_ptr<AVServiceObject>;

// The private AV-service functions of the I/O framework, as a lookup by name
// returns them. The I2C functions may be called from any thread; each blocks
// for the transfer and returns 0 on success.
using AVServiceCreateWithService = std::function<AVService(uint64_t registryEntry)>; // default allocator
using AVServiceWriteI2C = std::function<int32_t(
    const AVService&, uint32_t chip, uint32_t dataAddress, const uint8_t* buffer, uint32_t count)>;
using AVServiceReadI2C
    = std::function<int32_t(const AVService&, uint32_t chip, uint32_t dataAddress, uint8_t* buffer, uint32_t count)>;
using IOKitFunction = std::variant<std::monostate, AVServiceCreateWithService, AVServiceWriteI2C, AVServiceReadI2C>;

// Quartz Display Services: a display's modes, its current mode, its identity
// numbers, and changing its mode inside a configuration; and the I/O
// registry's framebuffer and AV-service entries with the I/O framework's
// functions looked up by name. Main thread, except the I2C functions.
class DisplayServices {
public:
    using DisplayID = uint32_t;
    using ConfigRef = uint64_t;
    using RegistryEntry = uint64_t;

    // One display mode. Width and height are in points; a HiDPI mode has more
    // pixels than points.
    struct Mode {
        uint32_t ioModeID = 0; // the system's identifier of the mode
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t pixelWidth = 0;
        uint32_t pixelHeight = 0;
        double refreshRate = 0; // Hz; 0 for a display that does not say
        bool usableForDesktop = true;
        bool operator==(const Mode&) const = default;
    };
    struct Identity {
        uint32_t vendor = 0;
        uint32_t model = 0;
        uint32_t serial = 0; // 0 without a serial number
    };
    enum class ConfigureOption { forSession, permanently };

    virtual ~DisplayServices() = default;
    virtual bool isBuiltin(DisplayID display) const = 0;
    virtual Identity identity(DisplayID display) const = 0;
    // Every mode, with the duplicate low-resolution modes included; none for
    // an unknown display.
    virtual std::vector<Mode> allModes(DisplayID display) const = 0;
    virtual std::optional<Mode> currentMode(DisplayID display) const = 0;
    // 0 and a configuration on success, else an error status.
    virtual int32_t beginConfiguration(ConfigRef& outConfig) = 0;
    virtual int32_t configureDisplayWithMode(ConfigRef config, DisplayID display, const Mode& mode) = 0;
    virtual int32_t completeConfiguration(ConfigRef config, ConfigureOption option) = 0;
    virtual int32_t cancelConfiguration(ConfigRef config) = 0;

    // The I/O registry: every entry of the "IOService" plane from the root,
    // recursively, in registry order; none when the iterator cannot be made.
    virtual std::optional<std::vector<RegistryEntry>> serviceEntries() const = 0;
    // The entry's name as the registry keeps it (at most 128 bytes, possibly
    // not UTF-8); a property as a property-list value, none when absent.
    virtual std::string entryName(RegistryEntry entry) const = 0;
    virtual std::optional<base::Value> entryProperty(RegistryEntry entry, const std::string& key) const = 0;
    // Opens "/System/Library/Frameworks/IOKit.framework/IOKit" and looks a
    // function up by name: "IOAVServiceCreateWithService",
    // "IOAVServiceWriteI2C" or "IOAVServiceReadI2C". Empty (monostate) when
    // the library cannot be opened or has no such function.
    virtual IOKitFunction lookupIOKitFunction(const std::string& name) = 0;
};

} // namespace irvo::platform
