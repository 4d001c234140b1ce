#pragma once

#include "ui/Canvas.h"
#include "ui/Geometry.h"

namespace irvo {

// The island mark: a screen outline with the island's pill under its top
// edge. It stands for the island page in its icon tile and in the sidebar.
namespace IslandSymbol {

    // Where the two parts lie in a `side` × `side` image, top-left origin.
    struct Geometry {
        ui::Rect outline; // stroked with `lineWidth`, centred on this rectangle
        double outlineRadius;
        ui::Rect pill; // filled, corners of half its height
        double lineWidth;
    };
    Geometry geometry(double side, double line);

    // The mark drawn in black, `side` × `side` points at `scale` pixels per
    // point. Show it as a template image (`ui::Image(...).renderingMode(
    // templateMode)`) so that it takes the colour of its surroundings.
    ui::Bitmap image(double side, double line, double scale = 2);

} // namespace IslandSymbol

} // namespace irvo
