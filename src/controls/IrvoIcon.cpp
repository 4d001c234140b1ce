#include "controls/IrvoIcon.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

namespace {
    // The bars' heights in design units, left to right; the logo tile is 408
    // units across, the tallest bar 206.
    constexpr std::array<double, 6> heights {44, 130, 206, 106, 163, 68};

    // The bars at `s` points per design unit, filled with `paint`.
    View bars(double s, const Paint& paint)
    {
        Children capsules;
        for (double h : heights)
            capsules.push_back(Capsule().fill(paint).frame(22 * s, h * s));
        return HStack({.spacing = 12.8 * s}, std::move(capsules));
    }
}

View IrvoIcon::body(Context&) const
{
    const double radius = size * 0.225;
    const Gradient shade {{{Color(0.245, 0.246, 0.27), 0}, {Color(0.04, 0.041, 0.06), 1}}};
    return ZStack({
                      RoundedRectangle(radius).fill(Paint::linear(shade, UnitPoint::top(), UnitPoint::bottom())),
                      bars(size / 408, Color::white()),
                      RoundedRectangle(radius).strokeBorder(Color::white().opacity(0.08), 1),
                  })
        .frame(size, size);
}

View IrvoWave::body(Context&) const { return bars(height / 206, Color::primary()).frame(Frame {.height = height}); }

} // namespace irvo
