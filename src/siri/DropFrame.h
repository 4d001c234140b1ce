#pragma once

#include "platform/Geometry.h"

#include <array>
#include <vector>

namespace irvo::ui {
struct Shader;
}

namespace irvo {

using Float4 = std::array<float, 4>;

// One displayed frame of the glass drop, as the drop's two shaders, its
// shadow and its outline tracer read it. Rectangles and positions are in view
// points unless said otherwise; radii and the island in drop units.
struct DropFrame {
    platform::Rect island {}; // drop units about the drop centre
    Float4 drop {0, 0, 1, 1}; // centre x, y (points); radii x, y (drop units)
    float exponent = 3;
    float presence = 0;
    float neck = 0;
    float time = 0;
    Float4 amps {}; // low, mid, high ripple; w: loudness while not thinking
    Float4 phases {};
    Float4 light {}; // glow, thinking blend, shading offset, 0
    Float4 extra {0, 0, 1, 0}; // growth, glass only, scale, backdrop
    double clock = 0;

    bool operator==(const DropFrame&) const = default;

    // The seven arguments of "siriGlassDrop", in order.
    std::vector<Float4> shaderArguments() const;
    // "siriGlassDrop" with those arguments, from the default shader library.
    ui::Shader shader() const;
};

// The drop's shared curves.
namespace dropcurve {
    double smoothstep(double x); // x already within 0…1
    double clamp01(double x);
    // Step response of a damped spring with decay rate a and damped frequency b.
    double spring(double t, double a, double b);
    // The entry spring, 0.09 s late.
    double entry(double t);
    // The exit: a swell of up to 3.5 % and a shrink to nothing over 0.36 s.
    double leave(double t);
}

} // namespace irvo
