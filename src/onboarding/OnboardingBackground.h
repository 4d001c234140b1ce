#pragma once

#include "base/Clock.h"
#include "ui/Color.h"
#include "ui/View.h"

#include <array>

namespace irvo::ui {
class GraphicsContext;
}

namespace irvo {

// Seconds since the start of 1 January 2001 (UTC): the clock the moving
// pieces of the onboarding read, so that a frame depends on its date alone.
double referenceSeconds(base::Date date);

// One glow of the background: an ellipse `size` wide and 0.62 × `size` high,
// filled with `color` at the glow opacity (0.3 on the dark backdrop, 0.2 on
// the light one), blurred with a radius of 0.22 × `size`.
struct GlowBlob {
    ui::Color color;
    double size = 0;
    ui::Point centre {};
};

// The onboarding window's backdrop: three glows drifting slowly along its
// lower edge, fading out towards the top, over a plain colour. Dark when
// `dark` is set or the colour scheme is dark. Redraws at most 30 times a
// second; each glow is blurred once and only moved afterwards.
struct OnboardingBackground : ui::Component {
    explicit OnboardingBackground(bool dark = false)
        : dark(dark)
    {
    }
    bool dark;
    bool operator==(const OnboardingBackground&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The glows of a `width` × `height` backdrop at reference time `seconds`.
    static std::array<GlowBlob, 3> blobs(double width, double height, double seconds);
    static ui::Color baseColor(bool dark);
    // Pixels a backdrop keeps from frame to frame, so that a frame draws over
    // them instead of allocating its own.
    struct Kept;
    // One frame, drawn into `g`; with `kept`, the pixels of the last frame
    // are drawn over.
    static void drawFrame(ui::GraphicsContext& g, ui::Size size, bool dark, double seconds, Kept* kept = nullptr);
};

// The hello intro's backdrop, always dark: three soft colour clouds at the top
// and middle, fading to the base colour at the bottom.
struct HelloBackground : ui::Component {
    bool operator==(const HelloBackground&) const = default;
    ui::View body(ui::Context& cx) const override;

    struct Cloud {
        ui::Color color;
        ui::Size size;
        ui::Point centre;
    };
    static std::array<Cloud, 3> clouds(double width, double height, double seconds);
};

} // namespace irvo
