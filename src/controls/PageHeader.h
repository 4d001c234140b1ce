#pragma once

#include "app/Page.h"
#include "ui/View.h"

namespace irvo {

// The first row of a settings page: the page's icon tile, its title and its
// summary, in the interface language.
struct PageHeader : ui::Component {
    explicit PageHeader(Page page)
        : page(page)
    {
    }
    Page page;

    bool operator==(const PageHeader&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
