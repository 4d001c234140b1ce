/*
 * Draws one device as a plain button: a checkmark, the device symbol, then the name over the
 * transport label, all calling the stored action.
 */
#include "audio/DeviceRow.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

// The context is unused; everything comes from the row's own fields.
View DeviceRow::body(Context&) const
{
    // The checkmark is hidden by opacity, not removed, so unselected rows keep the same indent.
    // The content shape makes the spacer's empty area clickable too.
    return Button(
               HStack(
                   {.spacing = 10},
                   {
                       SystemImage("checkmark")
                           .font(Font::body().weight(FontWeight::semibold))
                           .foregroundStyle(Color::accent())
                           .opacity(isSelected ? 1 : 0)
                           .frame(Frame {.width = 14})
                           .id("checkmark"),
                       SystemImage(device.symbolName(scope))
                           .font(Font::title3())
                           .foregroundStyle(Color::secondary())
                           .frame(Frame {.width = 26})
                           .id("symbol"),
                       VStack(
                           {.alignment = HAlign::leading, .spacing = 1},
                           {
                               Text(device.name),
                               Text(device.transportLabel()).font(Font::caption()).foregroundStyle(Color::secondary()),
                           }),
                       Spacer(),
                   })
                   .contentShape(Shape {}),
               action)
        .buttonStyle(ButtonStyle::plain);
}

} // namespace irvo
