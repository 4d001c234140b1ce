#include "displays/ResolutionMenu.h"

#include "app/Localization.h"
#include "platform/DisplayServices.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

namespace resolutionmenu_detail {
    std::optional<DisplayModeOption> modeInEffect(platform::DisplayServices& services, uint32_t display)
    {
        if (auto mode = services.currentMode(display))
            return DisplayModeOption {*mode};
        return std::nullopt;
    }

    // A failed begin skips the change; the mode stays after logout and restart.
    void applyMode(platform::DisplayServices& services, uint32_t display, const DisplayModeOption& option)
    {
        platform::DisplayServices::ConfigRef config = 0;
        if (services.beginConfiguration(config) != 0)
            return;
        services.configureDisplayWithMode(config, display, option.mode);
        services.completeConfiguration(config, platform::DisplayServices::ConfigureOption::permanently);
    }
}

using namespace resolutionmenu_detail;

std::vector<ResolutionMenu::Entry>
ResolutionMenu::entries(const std::vector<DisplayModeOption>& modes, const std::optional<DisplayModeOption>& current)
{
    std::vector<Entry> list;
    for (const auto& mode : modes)
        list.push_back({mode.id(), mode.title(), current && current->id() == mode.id()});
    return list;
}

View ResolutionMenu::body(Context& cx) const
{
    auto& controller = cx.env<DisplayController>();
    auto& services = cx.env<platform::DisplayServices>();
    auto* servicesPtr = &services;
    // The mode in effect, read at every build: the menu opens on it, and a
    // choice the system refused shows the old mode again.
    const auto shown = modeInEffect(services, displayID);
    current.get(); // a choice stores what it read back here, which rebuilds the menu
    auto state = current;
    const auto display = displayID;
    const auto modes = controller.modes(displayID);

    Children items;
    for (const auto& entry : entries(modes, shown)) {
        const auto mode = *std::ranges::find(modes, entry.id, &DisplayModeOption::id);
        View label = entry.isChecked ? Label(entry.title, "checkmark") : Text(entry.title);
        items.push_back(Button(std::move(label), [servicesPtr, display, mode, state] {
                            applyMode(*servicesPtr, display, mode);
                            state.set(modeInEffect(*servicesPtr, display));
                        }).id(entry.id));
    }
    return MenuButton(
               HStack(
                   {.spacing = 4},
                   {
                       SystemImage("rectangle.expand.diagonal"),
                       Text(shown ? shown->title() : L("Çözünürlük")).id("label"),
                   })
                   .font(Font::system(11)),
               std::move(items))
        .buttonStyle(ButtonStyle::borderless)
        .fixedSize()
        .foregroundStyle(Color::secondary())
        // A new identity when the mode changes, so the menu's label is built anew.
        .id(shown ? shown->id() : std::string());
}

} // namespace irvo
