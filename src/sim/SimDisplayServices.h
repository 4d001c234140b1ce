#pragma once

#include "platform/DisplayServices.h"

#include <map>
#include <optional>

namespace irvo::sim {

class SimScreens;

// The simulated displays' modes. Every screen of SimScreens that is not built
// in gets a default list of modes (a 4K panel's) unless a test sets its own.
// A configuration applies its modes only when completed; a display can be
// made to refuse a mode. The permanent choice of each display is recorded, as
// it would survive a restart.
class SimDisplayServices final : public platform::DisplayServices {
public:
    explicit SimDisplayServices(const SimScreens& screens);

    bool isBuiltin(DisplayID display) const override;
    Identity identity(DisplayID display) const override;
    std::vector<Mode> allModes(DisplayID display) const override;
    std::optional<Mode> currentMode(DisplayID display) const override;
    int32_t beginConfiguration(ConfigRef& outConfig) override;
    int32_t configureDisplayWithMode(ConfigRef config, DisplayID display, const Mode& mode) override;
    int32_t completeConfiguration(ConfigRef config, ConfigureOption option) override;
    int32_t cancelConfiguration(ConfigRef config) override;

    // Drivers.
    void setModes(DisplayID display, std::vector<Mode> modes, std::optional<Mode> current);
    void setIdentity(DisplayID display, Identity identity) { m_identities[display] = identity; }
    void setRefusesModes(DisplayID display, bool refuses) { m_refusing[display] = refuses; }
    void setBeginFails(bool fails) { m_beginFails = fails; }
    // The mode last completed with the permanent option, if any.
    std::optional<Mode> permanentMode(DisplayID display) const;
    // A 3840 × 2160 panel's modes, current 1920 × 1080 HiDPI.
    static std::vector<Mode> defaultModes();

    static constexpr int32_t errorFailure = 1000; // kCGErrorFailure
    static constexpr int32_t errorIllegalArgument = 1001;

private:
    struct Display {
        std::vector<Mode> modes;
        std::optional<Mode> current;
        std::optional<Mode> permanent;
    };
    Display& display(DisplayID id) const;

    const SimScreens& m_screens;
    mutable std::map<DisplayID, Display> m_displays;
    std::map<DisplayID, Identity> m_identities;
    std::map<DisplayID, bool> m_refusing;
    std::map<ConfigRef, std::map<DisplayID, Mode>> m_pending;
    ConfigRef m_nextConfig = 1;
    bool m_beginFails = false;
};

} // namespace irvo::sim
