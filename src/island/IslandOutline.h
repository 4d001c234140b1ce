#pragma once

#include "ui/View.h"

namespace irvo {

class NotchIsland;

// The island's plain face: a black shape of the island's `size` hanging from
// the top of the panel, centred on the notch, with rounded lower corners. It
// shows where the island is and how large; the island's own views draw the
// content in it.
struct IslandOutline : ui::Component {
    explicit IslandOutline(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    bool operator==(const IslandOutline&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
