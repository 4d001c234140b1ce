#pragma once

#include "app/Page.h"
#include "ui/View.h"

#include <string>

namespace irvo {

// The coloured rounded-square tile with a white symbol that stands for a page
// or a feature. The symbol is a system symbol, or "irvo.island" for the
// island mark (only that exact name).
struct SettingsIcon : ui::Component {
    SettingsIcon(std::string symbol, ui::Color color, double size)
        : symbol(std::move(symbol))
        , color(std::move(color))
        , size(size)
    {
    }

    std::string symbol;
    ui::Color color;
    double size;

    static constexpr const char* islandSymbolName = "irvo.island";
    static double cornerRadius(double size) { return size * 0.26; }
    static double symbolSize(double size) { return size * 0.55; }
    // The island mark's side and line width in a tile of `size`.
    static double islandSide(double size) { return size * 0.6; }
    static double islandLine(double size);

    bool operator==(const SettingsIcon&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The kit's colour for a page's tint.
ui::Color color(SystemColor tint);

} // namespace irvo
