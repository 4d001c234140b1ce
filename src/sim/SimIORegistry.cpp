/*
 * Simulates the registry side of display services. registryNodes builds a flat node list from the
 * screens and attached monitors, and serviceEntries snapshots and numbers that list. entryName,
 * entryProperty and the AV service functions resolve those numbers against the snapshot. Each walk
 * starts a new generation, so entries from an earlier walk stop resolving.
 */
#include "sim/SimDisplayServices.h"
#include "sim/SimScreens.h"

// The simulated AV service: the channel to one monitor. A service made for a
// proxy whose monitor was detached later keeps failing.
struct irvo::platform::AVServiceObject {
    std::shared_ptr<irvo::sim::SimDDCMonitor> monitor;
};

namespace irvo::sim {

namespace simioregistry_detail {
    constexpr const char* framebufferName = "AppleCLCD2";
    constexpr const char* proxyName = "DCPAVServiceProxy";
    // An entry keeps the generation above these low 32 bits and a 1-based node index within them.
    constexpr uint64_t indexBits = 32;
}

using namespace simioregistry_detail;

base::Dictionary SimDisplayServices::displayAttributes(Identity identity)
{
    base::Dictionary product {
        {"LegacyManufacturerID", base::Value(int64_t(identity.vendor))},
        {"ProductID", base::Value(int64_t(identity.model))},
        {"SerialNumber", base::Value(int64_t(identity.serial))},
    };
    return {{"ProductAttributes", base::Value(std::move(product))}};
}

SimDDCMonitor& SimDisplayServices::attachMonitor(DisplayID display, uint16_t maximum, uint16_t current)
{
    // Used when no clock was set; one instance serves every monitor made that way.
    static const base::RealClock realClock;
    // Detaching first marks any previous monitor of this display as disconnected, so AV services
    // still holding it do not reach the new one.
    detachMonitor(display);
    auto monitor = std::make_shared<SimDDCMonitor>(m_clock ? *m_clock : realClock, maximum, current);
    m_monitors[display] = monitor;
    return *monitor;
}

void SimDisplayServices::detachMonitor(DisplayID display)
{
    if (auto it = m_monitors.find(display); it != m_monitors.end()) {
        it->second->setConnected(false);
        m_monitors.erase(it);
    }
}

SimDDCMonitor* SimDisplayServices::monitor(DisplayID display) const
{
    auto it = m_monitors.find(display);
    return it == m_monitors.end() ? nullptr : it->second.get();
}

std::vector<SimDisplayServices::RegistryNode> SimDisplayServices::registryNodes() const
{
    if (m_registryOverride)
        return *m_registryOverride;
    // Proxy nodes follow their screen's framebuffer node and appear only for screens with an
    // attached monitor. Their monitor field holds the screen number that the AV lookup later
    // resolves.
    std::vector<RegistryNode> nodes {{"Root", {}, std::nullopt}, {"IOResources", {}, std::nullopt}};
    for (const auto& screen : m_screens.screens()) {
        nodes.push_back(
            {framebufferName,
             {{"DisplayAttributes", base::Value(displayAttributes(identity(screen.number)))}},
             std::nullopt});
        if (m_monitors.contains(screen.number))
            nodes.push_back(
                {proxyName, {{"Location", base::Value(screen.isBuiltin ? "Embedded" : "External")}}, screen.number});
    }
    return nodes;
}

std::optional<std::vector<SimDisplayServices::RegistryEntry>> SimDisplayServices::serviceEntries() const
{
    if (m_walkFails)
        return std::nullopt;
    m_walked = registryNodes();
    ++m_generation;
    std::vector<RegistryEntry> entries;
    for (size_t i = 0; i < m_walked.size(); ++i)
        entries.push_back(m_generation << indexBits | (i + 1));
    return entries;
}

namespace simioregistry_detail {
    const SimDisplayServices::RegistryNode*
    node(const std::vector<SimDisplayServices::RegistryNode>& walked, uint64_t generation, uint64_t entry)
    {
        const uint64_t index = entry & ((uint64_t(1) << indexBits) - 1);
        // Rejects entries from an older walk, index 0, and indexes past the snapshot; a valid
        // index n maps to walked[n - 1].
        if (entry >> indexBits != generation || index == 0 || index > walked.size())
            return nullptr;
        return &walked[index - 1];
    }
}

std::string SimDisplayServices::entryName(RegistryEntry entry) const
{
    const auto* found = node(m_walked, m_generation, entry);
    // Names longer than 128 characters are cut, and an unknown entry gives an empty name.
    return found ? found->name.substr(0, 128) : std::string();
}

std::optional<base::Value> SimDisplayServices::entryProperty(RegistryEntry entry, const std::string& key) const
{
    const auto* found = node(m_walked, m_generation, entry);
    if (!found)
        return std::nullopt;
    auto it = found->properties.find(key);
    return it == found->properties.end() ? std::nullopt : std::optional(it->second);
}

platform::IOKitFunction SimDisplayServices::lookupIOKitFunction(const std::string& name)
{
    // Without IOKit, or for a name in m_removedFunctions, the lookup yields an empty function.
    if (!m_ioKitPresent || m_removedFunctions.contains(name))
        return {};
    if (name == "IOAVServiceCreateWithService")
        return platform::AVServiceCreateWithService([this](uint64_t entry) -> platform::AVService {
            const auto* found = node(m_walked, m_generation, entry);
            if (!found || !found->monitor)
                return nullptr;
            // The monitor is looked up by display at call time, so a proxy whose monitor was
            // detached after the walk gives nullptr.
            auto monitor = m_monitors.find(*found->monitor);
            if (monitor == m_monitors.end())
                return nullptr;
            return std::make_shared<platform::AVServiceObject>(monitor->second);
        });
    if (name == "IOAVServiceWriteI2C")
        return platform::AVServiceWriteI2C([](const platform::AVService& service, uint32_t chip, uint32_t address,
                                              const uint8_t* buffer, uint32_t count) {
            // A null service answers ioError instead of being dereferenced.
            return service ? service->monitor->write(chip, address, buffer, count) : SimDDCMonitor::ioError;
        });
    if (name == "IOAVServiceReadI2C")
        return platform::AVServiceReadI2C(
            [](const platform::AVService& service, uint32_t chip, uint32_t address, uint8_t* buffer, uint32_t count) {
                return service ? service->monitor->read(chip, address, buffer, count) : SimDDCMonitor::ioError;
            });
    return {};
}

} // namespace irvo::sim
