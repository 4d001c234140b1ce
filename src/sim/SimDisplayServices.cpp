/*
 * Stores each display's modes, current mode and permanent mode in a map that fills a display in
 * with default modes on first use. It runs the begin, configure, complete transaction: modes are
 * staged per configuration reference and applied together only on completion. Built-in screens
 * report no modes. Other ids report none unless they are on a screen or already have an entry. The
 * driver calls let a test set modes, identities, refusal and begin failure.
 */
#include "sim/SimDisplayServices.h"

#include "sim/SimScreens.h"

#include <algorithm>

namespace irvo::sim {

SimDisplayServices::SimDisplayServices(const SimScreens& screens)
    : m_screens(screens)
{
}

SimDisplayServices::~SimDisplayServices() = default;

std::vector<SimDisplayServices::Mode> SimDisplayServices::defaultModes()
{
    // The size is given twice, the second time multiplied by scale: 2560 × 1440 at scale 2 also
    // gives 5120 × 2880. Only the 640 × 480 mode is marked unusable.
    auto mode = [](uint32_t id, uint32_t w, uint32_t h, uint32_t scale, double hz, bool usable = true) {
        return Mode {id, w, h, w * scale, h * scale, hz, usable};
    };
    return {
        mode(1, 3840, 2160, 1, 60), mode(2, 2560, 1440, 2, 60),      mode(3, 2560, 1440, 1, 60),
        mode(4, 1920, 1080, 2, 60), mode(5, 1920, 1080, 1, 60),      mode(6, 1920, 1080, 1, 30),
        mode(7, 1280, 720, 2, 60),  mode(8, 640, 480, 1, 60, false),
    };
}

SimDisplayServices::Display& SimDisplayServices::display(DisplayID id) const
{
    // Though const, this adds an entry to the mutable map on first call for any id. The new
    // entry's current mode is the fourth default, id 4. Once created, the entry makes later
    // allModes and currentMode calls report that id.
    auto [it, added] = m_displays.try_emplace(id);
    if (added) {
        it->second.modes = defaultModes();
        it->second.current = it->second.modes[3];
    }
    return it->second;
}

bool SimDisplayServices::isBuiltin(DisplayID id) const
{
    const auto screens = m_screens.screens();
    auto screen = std::ranges::find_if(screens, [&](const platform::ScreenInfo& s) { return s.number == id; });
    return screen != screens.end() && screen->isBuiltin;
}

SimDisplayServices::Identity SimDisplayServices::identity(DisplayID id) const
{
    if (auto it = m_identities.find(id); it != m_identities.end())
        return it->second;
    // Without a set identity, the second field is 0xAE40 plus the id, so each display differs.
    return {0x610, 0xAE40 + id, 0};
}

std::vector<SimDisplayServices::Mode> SimDisplayServices::allModes(DisplayID id) const
{
    // A built-in display has no modes, even after setModes.
    if (isBuiltin(id))
        return {};
    const auto screens = m_screens.screens();
    if (std::ranges::none_of(screens, [&](const platform::ScreenInfo& s) { return s.number == id; })
        && !m_displays.contains(id))
        return {};
    return display(id).modes;
}

std::optional<SimDisplayServices::Mode> SimDisplayServices::currentMode(DisplayID id) const
{
    // An entry made by setModes with no current mode also yields nullopt here.
    if (allModes(id).empty() && !m_displays.contains(id))
        return std::nullopt;
    return display(id).current;
}

int32_t SimDisplayServices::beginConfiguration(ConfigRef& outConfig)
{
    if (m_beginFails)
        return errorFailure;
    // References start at 1 and only grow. Indexing creates an empty staging map for the new
    // reference.
    outConfig = m_nextConfig++;
    m_pending[outConfig];
    return 0;
}

int32_t SimDisplayServices::configureDisplayWithMode(ConfigRef config, DisplayID id, const Mode& mode)
{
    auto pending = m_pending.find(config);
    if (pending == m_pending.end())
        return errorIllegalArgument;
    // A refused display or a mode outside its list fails, but the configuration stays open.
    // Staging the same display twice keeps the later mode.
    if (m_refusing[id] || std::ranges::find(display(id).modes, mode) == display(id).modes.end())
        return errorIllegalArgument;
    pending->second[id] = mode;
    return 0;
}

int32_t SimDisplayServices::completeConfiguration(ConfigRef config, ConfigureOption option)
{
    auto pending = m_pending.find(config);
    if (pending == m_pending.end())
        return errorIllegalArgument;
    // Every staged mode is applied, and with the permanent option it is recorded as well. Erasing
    // the reference means a second completion returns errorIllegalArgument.
    for (const auto& [id, mode] : pending->second) {
        display(id).current = mode;
        if (option == ConfigureOption::permanently)
            display(id).permanent = mode;
    }
    m_pending.erase(pending);
    return 0;
}

int32_t SimDisplayServices::cancelConfiguration(ConfigRef config)
{
    // Unknown or already completed references give errorIllegalArgument.
    return m_pending.erase(config) ? 0 : errorIllegalArgument;
}

void SimDisplayServices::setModes(DisplayID id, std::vector<Mode> modes, std::optional<Mode> current)
{
    // Unlike display(), this fills in no defaults, and `current` need not be in `modes`.
    auto& d = m_displays[id];
    d.modes = std::move(modes);
    d.current = current;
}

std::optional<SimDisplayServices::Mode> SimDisplayServices::permanentMode(DisplayID id) const
{
    auto it = m_displays.find(id);
    return it == m_displays.end() ? std::nullopt : it->second.permanent;
}

} // namespace irvo::sim
