#include "menu/BatteryModule.h"

#include "app/Localization.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelControls.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

BatteryGlyph batteryGlyph(int percent)
{
    if (percent <= 12)
        return {"battery.0percent", true};
    if (percent <= 37)
        return {"battery.25percent", percent < 21};
    if (percent < 63)
        return {"battery.50percent", false};
    if (percent < 88)
        return {"battery.75percent", false};
    return {"battery.100percent", false};
}

namespace batterymodule_detail {
    View levelGroup(const HeadphoneBattery::Device::Level& level)
    {
        const auto glyph = batteryGlyph(level.percent);
        Children group;
        if (!level.label.empty())
            group.push_back(Text(level.label).foregroundStyle(Color::secondary()));
        group.push_back(
            SystemImage(glyph.symbol).foregroundStyle(glyph.isLow ? Color::red() : Color::secondary()).id("battery"));
        group.push_back(Text(std::to_string(level.percent) + "%").font(Font::system(11).monospacedDigit()));
        // Short and never wrapped: the name gives way first.
        return HStack({.spacing = 3}, std::move(group)).font(Font::system(11)).fixedSize().id(level.label);
    }

    View deviceRow(const HeadphoneBattery::Device& device)
    {
        Children row {
            SystemImage(device.isHeadphones ? "headphones" : "hifispeaker.fill")
                .font(Font::system(11))
                .foregroundStyle(Color::secondary()),
            Text(device.name).font(Font::system(12, FontWeight::medium)).lineLimit(1).layoutPriority(1),
            Spacer(4),
        };
        for (const auto& level : device.levels)
            row.push_back(levelGroup(level));
        return HStack({.spacing = 8}, std::move(row)).id(device.name);
    }
}

View BatteryModule::body(Context& cx) const
{
    auto& battery = cx.env<HeadphoneBattery>();
    Children content {ModuleTitle(L("Pil"))};
    for (const auto& device : battery.devices.get())
        content.push_back(batterymodule_detail::deviceRow(device));
    return Module(std::move(content));
}

} // namespace irvo
