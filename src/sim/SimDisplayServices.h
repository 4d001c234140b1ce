#pragma once

#include "platform/DisplayServices.h"
#include "sim/SimDDCMonitor.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace irvo::sim {

class SimScreens;

// The simulated displays' modes. Every screen of SimScreens that is not built
// in gets a default list of modes (a 4K panel's) unless a test sets its own.
// A configuration applies its modes only when completed; a display can be
// made to refuse a mode. The permanent choice of each display is recorded, as
// it would survive a restart.
//
// The I/O registry is made from the screens: each display has a framebuffer
// entry with its product attributes, and a display with a DDC/CI monitor
// attached has an AV-service proxy after it ("Embedded" for the built-in
// one, "External" otherwise). A test may set the registry outright. The I/O
// framework's functions can be made absent one by one, or all at once.
class SimDisplayServices final : public platform::DisplayServices {
public:
    explicit SimDisplayServices(const SimScreens& screens);
    ~SimDisplayServices() override;

    bool isBuiltin(DisplayID display) const override;
    Identity identity(DisplayID display) const override;
    std::vector<Mode> allModes(DisplayID display) const override;
    std::optional<Mode> currentMode(DisplayID display) const override;
    int32_t beginConfiguration(ConfigRef& outConfig) override;
    int32_t configureDisplayWithMode(ConfigRef config, DisplayID display, const Mode& mode) override;
    int32_t completeConfiguration(ConfigRef config, ConfigureOption option) override;
    int32_t cancelConfiguration(ConfigRef config) override;
    std::optional<std::vector<RegistryEntry>> serviceEntries() const override;
    std::string entryName(RegistryEntry entry) const override;
    std::optional<base::Value> entryProperty(RegistryEntry entry, const std::string& key) const override;
    platform::IOKitFunction lookupIOKitFunction(const std::string& name) override;

    // One entry of a registry a test sets; `monitor` names the display whose
    // monitor answers through this entry's AV service.
    struct RegistryNode {
        std::string name;
        base::Dictionary properties;
        std::optional<DisplayID> monitor;
    };
    // The clock the monitors log their transfers by (the Mac's).
    void setClock(const base::Clock& clock) { m_clock = &clock; }
    // Attaches a DDC/CI monitor to a display (replacing one it had).
    SimDDCMonitor& attachMonitor(DisplayID display, uint16_t maximum = 100, uint16_t current = 100);
    // The monitor goes, and its channel fails from now on.
    void detachMonitor(DisplayID display);
    SimDDCMonitor* monitor(DisplayID display) const;
    // None: the registry made from the screens again.
    void setRegistry(std::optional<std::vector<RegistryNode>> nodes) { m_registryOverride = std::move(nodes); }
    void setRegistryWalkFails(bool fails) { m_walkFails = fails; }
    void setIOKitPresent(bool present) { m_ioKitPresent = present; }
    void removeIOKitFunction(const std::string& name) { m_removedFunctions.insert(name); }
    // Product attributes as a framebuffer's "DisplayAttributes" holds them.
    static base::Dictionary displayAttributes(Identity identity);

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

    std::vector<RegistryNode> registryNodes() const;

    const SimScreens& m_screens;
    const base::Clock* m_clock = nullptr;
    mutable std::map<DisplayID, Display> m_displays;
    std::map<DisplayID, std::shared_ptr<SimDDCMonitor>> m_monitors;
    std::optional<std::vector<RegistryNode>> m_registryOverride;
    // The entries of the latest walk; an entry's number is its index plus one
    // with the walk's generation above.
    mutable std::vector<RegistryNode> m_walked;
    mutable uint64_t m_generation = 0;
    bool m_walkFails = false;
    bool m_ioKitPresent = true;
    std::set<std::string> m_removedFunctions;
    std::map<DisplayID, Identity> m_identities;
    std::map<DisplayID, bool> m_refusing;
    std::map<ConfigRef, std::map<DisplayID, Mode>> m_pending;
    ConfigRef m_nextConfig = 1;
    bool m_beginFails = false;
};

} // namespace irvo::sim
