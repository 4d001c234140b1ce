#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace irvo::platform {

// Quartz Display Services: a display's modes, its current mode, its identity
// numbers, and changing its mode inside a configuration. Main thread.
class DisplayServices {
public:
    using DisplayID = uint32_t;
    using ConfigRef = uint64_t;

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
};

} // namespace irvo::platform
