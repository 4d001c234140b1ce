#pragma once

#include "mixer/Biquad.h"
#include "ui/View.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace irvo {

// The Equalizer page's band panel: the preamp slider and the ten band sliders
// over the dB grid and the response curve of the current gains. Every slider
// writes through the Equalizer (from the environment) in steps of 0.1 dB.
struct EQPanel : ui::Component {
    static constexpr std::array<const char*, 10> labels {"32", "64", "125", "250", "500",
                                                         "1K", "2K", "4K",  "8K",  "16K"};
    bool operator==(const EQPanel&) const = default;
    ui::View body(ui::Context& cx) const override;

    // What a slider's value is stored as: one decimal, halves away from zero.
    static double rounded(double value);
};

// The dB grid behind the sliders: lines at -12, -6, 0, +6 and +12 dB, labelled
// but for 0 dB.
struct ResponseGrid : ui::Component {
    bool operator==(const ResponseGrid&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The height of a level in a layer of height `height`: +12 dB at the top.
    static double y(double decibels, double height) { return height * (1 - (decibels + 12) / 24); }
    // "+6", "-12": the label of a grid line.
    static std::string label(int decibels);
};

// The frequency response of `gains` as the filters built from them give it,
// one octave per tenth of the width from 2^4.5 Hz to 2^14.5 Hz, clipped to
// +-12 dB. Takes no pointer input.
struct ResponseCurve : ui::Component {
    ResponseCurve(std::vector<double> gains, bool isEnabled)
        : gains(std::move(gains))
        , isEnabled(isEnabled)
    {
    }
    std::vector<double> gains;
    bool isEnabled;

    static constexpr int pointCount = 161;
    static constexpr double sampleRate = 48000;

    bool operator==(const ResponseCurve&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The frequency at `t` (0 the left edge, 1 the right), capped below Nyquist.
    static double frequency(double t);
    // The summed level of `sections` at `frequency`, in dB (unclipped).
    static double level(std::span<const Biquad> sections, double frequency);
    // The curve's points in a layer of `size`, left to right.
    static std::vector<ui::Point> points(std::span<const double> gains, ui::Size size);
};

// A vertical slider drawn by the app: a track, a knob with a tinted ring, and
// a value bubble while dragged or hovered. A drag (a click included) sets the
// value from the pointer's height, snapping to 0 within 0.4 of it; a double
// click sets 0.
struct VerticalGainSlider : ui::Component {
    VerticalGainSlider(ui::Binding<double> value, ui::Color tint, double lower = -12, double upper = 12)
        : value(std::move(value))
        , tint(std::move(tint))
        , lower(lower)
        , upper(upper)
    {
    }
    ui::Binding<double> value;
    ui::Color tint;
    ui::State<bool> isDragging {false};
    ui::State<bool> isHovering {false};
    double lower;
    double upper;

    static constexpr double knobSize = 14;

    ui::View body(ui::Context& cx) const override;

    // The value at a pointer height `y` in a slider of `height` points.
    static double valueAt(double y, double height, double lower, double upper);
    // The knob centre's height for `value`.
    static double knobY(double value, double height, double lower, double upper);
    // The bubble's text: "0" at exactly 0, else a signed value with one decimal.
    static std::string bubbleText(double value);
};

} // namespace irvo
