/*
 * Lays out a notice row, the symbol and text top-aligned and 10 points apart.
 */
#include "controls/NoticeRow.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

View NoticeRow::body(Context&) const
{
    return HStack(
        {.alignment = VAlign::top, .spacing = 10},
        {
            SystemImage(symbol).foregroundStyle(color),
            Text(text).font(Font::callout()).foregroundStyle(Color::secondary()).fixedSize(false, true),
        });
}

} // namespace irvo
