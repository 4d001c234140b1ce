#pragma once

#include "ui/Geometry.h"
#include "ui/Path.h"

namespace irvo {

// The word "hello" written by hand as one open stroke of 23 cubic curves, for
// the hello intro to trace. It is drawn in a design box of 308 × 146 points at
// (6, 16), stretched 18 % wider, and fitted as large as fits into a rectangle,
// centred. Pure geometry; any thread.
struct HelloScript {
    static inline const ui::Rect designBox {6, 16, 308, 146};
    static constexpr double widthStretch = 1.18;
    static constexpr int segmentCount = 23;

    // The stroke in design space (points, y growing downwards).
    static const ui::Path& designPath();
    // The stroke fitted into `rect`.
    static ui::Path path(const ui::Rect& rect);
    // The scale `path` uses for `rect`: the smaller of the height's and the
    // stretched width's.
    static double fitScale(const ui::Rect& rect);
};

} // namespace irvo
