/*
 * Maps battery percentages to symbols and lays out the battery card's device rows.
 * BatteryModule::body builds one row per device in the HeadphoneBattery's list. deviceRow measures
 * the device name and each level group with the text engine; levelWidth mirrors levelGroup's
 * layout for this. With those widths it chooses between a single line and a wrapped layout in
 * which the level groups flow under the name. The fonts and spacings below are shared by drawing
 * and measuring, so changing one side alone makes the fit test disagree with what is drawn.
 */
#include "menu/BatteryModule.h"

#include "app/Localization.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelControls.h"
#include "menu/PanelRoot.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

using namespace ui;

BatteryGlyph batteryGlyph(int percent)
{
    // Traced through the steps: 10 gives 0percent, low. 20 gives 25percent, low because 20 < 21.
    // 21 gives 25percent, not low. 62 gives 50percent, 63 gives 75percent, and 88 gives
    // 100percent.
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
    const Font nameFont = Font::system(12, FontWeight::medium);
    const Font levelFont = Font::system(11);
    constexpr double spacing = 8;
    constexpr double levelSpacing = 3;
    constexpr double nameGap = 4; // the spacer's least length
    // The width of a device row: the dashboard's, less its and the card's insets.
    constexpr double rowWidth = MenuBarView::width - 2 * MenuBarView::inset - 2 * Module::inset;

    std::string percentText(int percent) { return std::to_string(percent) + "%"; }

    View levelGroup(const HeadphoneBattery::Device::Level& level)
    {
        // Only the symbol turns red for a low level; the label and percentage keep their styling.
        const auto glyph = batteryGlyph(level.percent);
        Children group;
        if (!level.label.empty())
            group.push_back(Text(level.label).foregroundStyle(Color::secondary()));
        group.push_back(
            SystemImage(glyph.symbol).foregroundStyle(glyph.isLow ? Color::red() : Color::secondary()).id("battery"));
        group.push_back(Text(percentText(level.percent)).font(levelFont.monospacedDigit()));
        // Short and never wrapped.
        return HStack({.spacing = levelSpacing}, std::move(group)).font(levelFont).fixedSize().id(level.label);
    }

    // What a level group takes, as the row lays it out.
    double levelWidth(const HeadphoneBattery::Device::Level& level)
    {
        // The sum follows levelGroup's children: symbol, gap, ceiled percentage, and for a label
        // its ceiled width plus one more gap. Example: symbol 20, percentage 22.3 rounded up to
        // 23, gap 3 gives 46; a 15.2-wide label adds 16 + 3 for 65.
        double width = symbolSize(batteryGlyph(level.percent).symbol, levelFont.pointSize).width + levelSpacing
            + std::ceil(measureLine(percentText(level.percent), levelFont.monospacedDigit()).width);
        if (!level.label.empty())
            width += std::ceil(measureLine(level.label, levelFont).width) + levelSpacing;
        return width;
    }

    View deviceRow(const HeadphoneBattery::Device& device)
    {
        const std::string symbol = device.isHeadphones ? "headphones" : "hifispeaker.fill";
        View icon = SystemImage(symbol).font(Font::system(11)).foregroundStyle(Color::secondary());
        std::vector<View> levels;
        double levelsWidth = 0;
        for (const auto& level : device.levels) {
            // The spacing is counted only between groups, never before the first one.
            levelsWidth += (levels.empty() ? 0 : spacing) + levelWidth(level);
            levels.push_back(levelGroup(level));
        }
        const double iconWidth = symbolSize(symbol, 11).width;
        // The room excludes the icon and the spacing that follows it, which is also how far later
        // lines are indented.
        const double room = rowWidth - iconWidth - spacing;
        const double nameWidth = std::ceil(measureLine(device.name, nameFont).width);
        // A device with no levels always takes the single-line layout, whatever its name's length.
        if (levels.empty() || nameWidth + nameGap + levelsWidth <= room) {
            Children row {
                std::move(icon), Text(device.name).font(nameFont).lineLimit(1).layoutPriority(1), Spacer(nameGap)};
            for (auto& level : levels)
                row.push_back(std::move(level));
            return HStack({.spacing = spacing}, std::move(row)).id(device.name);
        }
        // Too long for one line with its levels: the name keeps the first line
        // (two if it must) and the levels follow under the name, on as many
        // lines as they need.
        Children lines {HStack(
            {.alignment = VAlign::firstTextBaseline, .spacing = spacing},
            {std::move(icon), Text(device.name).font(nameFont).lineLimit(2).fixedSize(false, true)})};
        Children line;
        double used = 0;
        // Greedy wrap: a group opens a new line when adding it would pass the room. A group wider
        // than the room still goes alone on an empty line. With room 200, spacing 8 and three
        // 80-wide groups: 80, then 168, then 256 > 200, so the third group wraps.
        for (size_t i = 0; i < levels.size(); ++i) {
            const double width = levelWidth(device.levels[i]);
            if (!line.empty() && used + spacing + width > room) {
                lines.push_back(
                    HStack({.spacing = spacing}, std::move(line)).padding(Edges::leading, iconWidth + spacing));
                line.clear();
                used = 0;
            }
            used += (line.empty() ? 0 : spacing) + width;
            line.push_back(std::move(levels[i]));
        }
        // The last partial line is always flushed. Its leading padding lines it up under the name
        // rather than the icon.
        lines.push_back(HStack({.spacing = spacing}, std::move(line)).padding(Edges::leading, iconWidth + spacing));
        return VStack({.alignment = HAlign::leading, .spacing = 3}, std::move(lines)).id(device.name);
    }
}

View BatteryModule::body(Context& cx) const
{
    auto& battery = cx.env<HeadphoneBattery>();
    Children content {ModuleTitle(L("Pil"))};
    // Devices appear in the order of the HeadphoneBattery's list.
    for (const auto& device : battery.devices.get())
        content.push_back(batterymodule_detail::deviceRow(device));
    return Module(std::move(content));
}

} // namespace irvo
