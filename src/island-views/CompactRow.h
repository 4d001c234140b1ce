#pragma once

#include "island/NotchIsland.h"
#include "ui/View.h"

namespace irvo {

// The compact form of a call, timer or transfer: its two wings beside the
// notch. Media draws nothing here (the media layer shows it).
struct CompactRow : ui::Component {
    CompactRow(NotchIsland& island, NotchIsland::Live live)
        : island(&island)
        , live(std::move(live))
    {
    }
    NotchIsland* island;
    NotchIsland::Live live;

    bool operator==(const CompactRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
