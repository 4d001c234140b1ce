#pragma once

#include "ui/Color.h"

#include <functional>
#include <vector>

namespace irvo {

// The colours of a level fill that may go above 100 %: the base colour up to
// 100 %, a blend to orange at 120 %, orange to 150 %, a blend to red at 170 %,
// red above. Used by the capsule slider and the volume HUD's bar.
namespace BoostStyle {

    // Gradient stops for a fill drawn leading to trailing. `maximum` is the top
    // of the level range the fill stands for (at most 1.001: a plain base fill),
    // `fillLength` the fill's length in points, and `position` where a level
    // sits, in points from the start of the fill. A fill that ends between two
    // colour points ends in the colour blended up to its end.
    std::vector<ui::GradientStop>
    fillStops(const ui::Color& base, float maximum, double fillLength, const std::function<double(float)>& position);

} // namespace BoostStyle

} // namespace irvo
