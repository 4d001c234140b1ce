/*
 * Draws the building blocks the panel's cards share: the card frame, the title row, the round
 * header button and a capsule button style. Each body only lays out its fields. HeaderButton is
 * the one piece that changes its own state, which it does by tracking the pointer.
 */
#include "menu/PanelControls.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

View Module::body(Context&) const
{
    // One shape serves both the fill and the border, so the two outlines always line up.
    const Shape shape = RoundedRectangle(14);
    return VStack({.alignment = HAlign::leading, .spacing = 10}, content)
        .padding(inset)
        .frame(Frame {.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(Color::primary().opacity(0.055), shape)
        // The border is drawn only: clicks go through to the card's controls.
        .overlay(View(ShapeView(shape).strokeBorder(Color::primary().opacity(0.06), 1)).allowsHitTesting(false));
}

View ModuleTitle::body(Context&) const
{
    Children row {
        Text(title).font(Font::system(13, FontWeight::semibold)),
        Spacer(),
    };
    // Without a trailing text, the row holds only the title and a spacer. The numeric content
    // transition animates a change of digits, for example a percent going from 40 to 41.
    if (trailing)
        row.push_back(Text(*trailing)
                          .font(Font::system(12).monospacedDigit())
                          .foregroundStyle(Color::secondary())
                          .contentTransition(ContentTransition::numericText)
                          .id("trailing"));
    return HStack(std::move(row));
}

View HeaderButton::body(Context&) const
{
    const bool hovered = hovering.get();
    // Active wins over hover: the red fill stays the same under the pointer. An inactive fill
    // rises from 0.08 to 0.14 opacity on hover.
    const Color fill = isActive ? Color::red() : Color::primary().opacity(hovered ? 0.14 : 0.08);
    // The hover closure keeps a copy of the State, so pointer events can set it after body
    // returns.
    auto state = hovering;
    return Button(
               SystemImage(symbol)
                   .font(Font::system(13, FontWeight::semibold))
                   .foregroundStyle(isActive ? Color::white() : Color::secondary())
                   .frame(28, 28)
                   .background(Circle().fill(fill)),
               action)
        .buttonStyle(ButtonStyle::plain)
        .onHover([state](bool inside) { state.set(inside); })
        .help(help);
}

ButtonStyleBody PanelButtonStyle(Color fill, Color foreground)
{
    // The style captures both colours by value, so it stays usable after this call returns.
    // Pressing drops the fill to 75% opacity, and the capsule content shape lets the whole capsule
    // take the click, not just the text.
    return [fill, foreground](View label, bool isPressed) {
        return std::move(label)
            .font(Font::system(12, FontWeight::semibold))
            .foregroundStyle(foreground)
            .padding(EdgeInsets {6, 0, 6, 0})
            .background(Capsule().fill(fill.opacity(isPressed ? 0.75 : 1)))
            .contentShape(Capsule());
    };
}

} // namespace irvo
