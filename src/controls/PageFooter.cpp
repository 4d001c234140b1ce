#include "controls/PageFooter.h"

#include "app/Site.h"
#include "controls/LinkRow.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

namespace {
    // A component, so that the link finds the platform in its environment.
    struct SiteLink : Component {
        bool operator==(const SiteLink&) const = default;
        View body(Context& cx) const override
        {
            // The address is taken at the click, in the language in use then.
            return Button(
                       Text(std::string(Site::host())).font(Font::footnote()),
                       [platform = cx.envIf<platform::Platform>()] { openURL(platform, Site::url("/")); })
                .buttonStyle(ButtonStyle::link)
                .frame(Frame {.maxWidth = infinity, .alignment = Alignment::center()})
                .padding(Edges::top, 4);
        }
    };
}

View PageFooter() { return Section({View(SiteLink {})}); }

} // namespace irvo
