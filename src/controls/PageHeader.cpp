/*
 * Draws a settings page's header row from its Page: the page's symbol in a 40-point tile of its
 * tint, beside a leading-aligned column of the title over the summary in the secondary colour.
 */
#include "controls/PageHeader.h"

#include "controls/SettingsIcon.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

View PageHeader::body(Context&) const
{
    return HStack(
               {.spacing = 12},
               {
                   SettingsIcon(std::string(page.symbol()), color(page.tint()), 40),
                   VStack(
                       {.alignment = HAlign::leading, .spacing = 2},
                       {
                           Text(page.title()).font(Font::title3().weight(FontWeight::semibold)),
                           Text(page.summary()).font(Font::subheadline()).foregroundStyle(Color::secondary()),
                       }),
               })
        .padding(Edges::vertical, 4);
}

} // namespace irvo
