#include "controls/PageFooter.h"

#include "app/Site.h"
#include "controls/LinkRow.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

View PageFooter()
{
    // The address is taken at the click, in the language in use then.
    return Section({
        Button(Text(std::string(Site::host())).font(Font::footnote()), [] { openURL(Site::url("/")); })
            .buttonStyle(ButtonStyle::link)
            .frame(Frame {.maxWidth = infinity, .alignment = Alignment::center()})
            .padding(Edges::top, 4),
    });
}

} // namespace irvo
