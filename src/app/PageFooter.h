#pragma once

#include "ui/View.h"

namespace irvo {

// The last section of every settings page: the web site's host name, small
// and centred, linking to the site's home page in the interface language.
struct PageFooter : ui::Component {
    bool operator==(const PageFooter&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
