#pragma once

#include "ui/Path.h"

#include <utility>

namespace irvo {

// The island's outline: a body hanging from the top edge through two concave
// ears `flare` wide, with rounded bottom corners of (at most) `radius`. The
// corners shrink to fit a short or narrow rect; a rect narrower than the two
// ears folds the outline rather than failing.
struct IslandShape {
    double flare = 0;
    double radius = 0;

    ui::Path path(const ui::Rect& rect) const;
    ui::Shape shape() const;
    // What animates between two outlines.
    std::pair<double, double> animatableData() const { return {flare, radius}; }
    bool operator==(const IslandShape&) const = default;
};

} // namespace irvo
