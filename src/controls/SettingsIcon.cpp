/*
 * Draws the icon tile: a square of the given size holding a rounded rectangle filled with the
 * colour's standard gradient, with a white glyph over it. Every measure scales with size; at 40
 * points the corners are 10.4, a system symbol is 22 and the island mark 24 wide.
 */
#include "controls/SettingsIcon.h"

#include "controls/IslandSymbol.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

// 5.5% of the tile, but never under 1.2 points: 40 gives 2.2, and 20 gives 1.1, which becomes 1.2.
double SettingsIcon::islandLine(double size) { return std::max(size * 0.055, 1.2); }

View SettingsIcon::body(Context&) const
{
    // The island name is compared exactly; any other string is taken as a system symbol name.
    View glyph = symbol == islandSymbolName ? View(Image(IslandSymbol::image(islandSide(size), islandLine(size)))
                                                       .renderingMode(ImageRenderingMode::templateMode)
                                                       .foregroundStyle(Color::white()))
                                            : SystemImage(symbol)
                                                  .font(Font::system(symbolSize(size), FontWeight::semibold))
                                                  .foregroundStyle(Color::white());
    return ZStack({
                      RoundedRectangle(cornerRadius(size)).fill(Paint::standardGradient(color)).frame(size, size),
                      std::move(glyph).id("symbol"),
                  })
        .frame(size, size);
}

Color color(SystemColor tint)
{
    switch (tint) {
    case SystemColor::red:
        return Color::red();
    case SystemColor::orange:
        return Color::orange();
    case SystemColor::yellow:
        return Color::yellow();
    case SystemColor::green:
        return Color::green();
    case SystemColor::teal:
        return Color::teal();
    case SystemColor::cyan:
        return Color::cyan();
    case SystemColor::blue:
        return Color::blue();
    case SystemColor::indigo:
        return Color::indigo();
    case SystemColor::purple:
        return Color::purple();
    case SystemColor::pink:
        return Color::pink();
    case SystemColor::brown:
        return Color::brown();
    case SystemColor::gray:
        return Color::gray();
    case SystemColor::black:
        return Color::black();
    }
    // Reached only by a tint outside the listed cases.
    return Color::gray();
}

} // namespace irvo
