#include "displays/DisplayController.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "base/Value.h"
#include "platform/Platform.h"
#include "platform/Screens.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace displaycontroller_detail {
    // The stored levels; a value of another type counts as empty, and
    // entries that are not numbers are skipped.
    std::map<std::string, double> storedLevels(const base::Defaults& defaults)
    {
        std::map<std::string, double> levels;
        if (auto stored = defaults.dictionary(DisplayController::brightnessKey))
            for (const auto& [key, value] : *stored) {
                if (const auto* d = std::get_if<double>(&value.v))
                    levels[key] = *d;
                else if (const auto* i = std::get_if<int64_t>(&value.v))
                    levels[key] = double(*i);
            }
        return levels;
    }
}

using namespace displaycontroller_detail;

std::string DisplayModeOption::id() const
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "-" + (isHiDPI() ? "true" : "false");
}

std::string DisplayModeOption::title() const
{
    auto text = std::to_string(mode.width) + " × " + std::to_string(mode.height);
    if (isHiDPI())
        text += " " + L("(keskin)");
    return text;
}

DisplayController::DisplayController(platform::Platform& platform)
    : m_platform(platform)
{
    m_screensChanged = platform.screens.didChangeScreenParameters().connect([this] { refresh(); });
    refresh();
}

std::string DisplayController::displayKey(uint32_t display) const
{
    const auto id = m_platform.displayServices.identity(display);
    return std::to_string(id.vendor) + "-" + std::to_string(id.model) + "-" + std::to_string(id.serial);
}

void DisplayController::refresh()
{
    const auto old = displays.peek();
    const auto stored = storedLevels(m_platform.defaults);
    std::vector<ExternalDisplay> list;
    for (const auto& screen : m_platform.screens.screens()) {
        if (screen.number == 0 || m_platform.displayServices.isBuiltin(screen.number))
            continue;
        ExternalDisplay display {
            screen.number, screen.localizedName.empty() ? L("Harici Ekran") : screen.localizedName, false, 1};
        if (auto before = std::ranges::find(old, screen.number, &ExternalDisplay::id); before != old.end())
            display.brightness = before->brightness;
        else if (auto level = stored.find(displayKey(screen.number)); level != stored.end())
            display.brightness = std::clamp(level->second, 0.0, 1.0);
        list.push_back(std::move(display));
    }
    displays = std::move(list);
}

void DisplayController::setBrightness(double level, uint32_t display)
{
    if (!std::isfinite(level))
        return;
    level = std::clamp(level, 0.0, 1.0);
    auto list = displays.peek();
    auto entry = std::ranges::find(list, display, &ExternalDisplay::id);
    if (entry == list.end())
        return;
    entry->brightness = level;
    displays = std::move(list);
    // Other displays' entries stay as stored, whatever their type.
    auto stored = m_platform.defaults.dictionary(brightnessKey).value_or(base::Dictionary {});
    stored[displayKey(display)] = base::Value(level);
    m_platform.defaults.set(brightnessKey, base::Value(std::move(stored)));
}

std::vector<DisplayModeOption> DisplayController::modes(uint32_t display) const
{
    std::vector<DisplayModeOption> options;
    for (const auto& mode : m_platform.displayServices.allModes(display)) {
        if (!mode.usableForDesktop)
            continue;
        DisplayModeOption option {mode};
        auto same = std::ranges::find(options, option);
        if (same == options.end())
            options.push_back(option);
        else if (mode.refreshRate > same->mode.refreshRate)
            *same = option;
    }
    std::ranges::stable_sort(options, [](const DisplayModeOption& a, const DisplayModeOption& b) {
        if (a.mode.width != b.mode.width)
            return a.mode.width > b.mode.width;
        if (a.mode.height != b.mode.height)
            return a.mode.height > b.mode.height;
        return a.isHiDPI() && !b.isHiDPI();
    });
    return options;
}

} // namespace irvo
