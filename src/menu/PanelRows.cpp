/*
 * Draws the clickable row with a hover highlight and the round symbol badge that the device and
 * duration lists share.
 */
#include "menu/PanelRows.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

View HoverRow::body(Context&) const
{
    const Shape shape = RoundedRectangle(7);
    auto state = hovering;
    return Button(
               HStack({.spacing = 8}, content)
                   .padding(EdgeInsets {3, 4, 3, 4})
                   .background(Color::primary().opacity(hovering.get() ? 0.08 : 0), shape)
                   .contentShape(Rectangle()),
               action)
        .buttonStyle(ButtonStyle::plain)
        .onHover([state](bool inside) { withoutAnimation([&] { state.set(inside); }); });
}

View DeviceBadge::body(Context&) const
{
    // Selection swaps both colours: white on the accent colour, instead of the primary colour on a
    // faint circle.
    return SystemImage(symbol)
        .font(Font::system(12, FontWeight::medium))
        .foregroundStyle(isSelected ? Color::white() : Color::primary())
        .frame(26, 26)
        .background(Circle().fill(isSelected ? Color::accent() : Color::primary().opacity(0.09)))
        .id("badge");
}

} // namespace irvo
