/*
 * Draws the equaliser's band panel and the views it is built from. The panel takes the Equalizer
 * from the environment and binds each slider to it: the preamp directly, each band through
 * `bandBinding`. Every value written is rounded to 0.1 dB. Behind the band sliders, a grid and a
 * response curve share one dB-to-height mapping, `ResponseGrid::y`. The curve is computed by
 * building filters from the gains and evaluating their response. The slider converts between
 * pointer height and value with `valueAt` and `knobY`, and keeps its drag and hover flags in its
 * own state.
 */
#include "mixer/EQPanel.h"

#include "app/Localization.h"
#include "base/Text.h"
#include "mixer/Equalizer.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace irvo {

namespace eq_panel_detail {
    using namespace ui;

    // The curve is clipped to this many dB either side of 0, the span the grid shows.
    constexpr double sliderRange = 12;

    // Reading a band beyond the stored gains gives 0. Writing rounds the value and goes through
    // setGain, so the Equalizer's range check and preset matching apply.
    Binding<double> bandBinding(Equalizer& equalizer, int band)
    {
        return Binding<double>(
            [&equalizer, band] {
                const auto& gains = equalizer.gains.get();
                return size_t(band) < gains.size() ? gains[size_t(band)] : 0.0;
            },
            [&equalizer, band](double v) { equalizer.setGain(EQPanel::rounded(v), band); });
    }
}

using namespace eq_panel_detail;

// Halves round away from zero: 0.25 becomes 0.3, -0.25 becomes -0.3, and 3.14 becomes 3.1.
double EQPanel::rounded(double value) { return std::round(value * 10) / 10; }

ui::View EQPanel::body(ui::Context& cx) const
{
    auto& equalizer = cx.env<Equalizer>();
    Equalizer* eq = &equalizer;

    // The preamp slider sets preamp directly rather than through setGain, so no preset matching
    // follows a preamp change.
    View preamp = VStack(
                      {.spacing = 6},
                      {
                          View(VerticalGainSlider(
                                   Binding<double>(
                                       [eq] { return eq->preamp.get(); },
                                       [eq](double v) { eq->preamp.set(EQPanel::rounded(v)); }),
                                   Color::secondary()))
                              .frame(Frame {.width = 26})
                              .id("preamp"),
                          Text(L("Ön")).font(Font::caption2()).foregroundStyle(Color::secondary()),
                      })
                      .frame(Frame {.height = 230});

    Children sliders;
    Children captions;
    // Each band gets one slider and one caption. The caption text comes from labels at the same
    // index, and the band number serves as the slider's id.
    for (int band = 0; band < Equalizer::bandCount; ++band) {
        sliders.push_back(View(VerticalGainSlider(bandBinding(equalizer, band), Color::purple()))
                              .frame(Frame {.maxWidth = infinity})
                              .id(band));
        captions.push_back(Text(labels[size_t(band)])
                               .font(Font::caption2())
                               .monospacedDigit()
                               .foregroundStyle(Color::secondary())
                               .frame(Frame {.maxWidth = infinity}));
    }
    // The grid and the curve sit under the sliders in one 210-point layer. The curve takes no
    // pointer input, so drags reach the sliders.
    View bands = VStack(
        {.spacing = 6},
        {
            ZStack({
                       View(ResponseGrid()),
                       View(ResponseCurve(equalizer.gains.get(), equalizer.isEnabled.get())),
                       HStack({.spacing = 0}, std::move(sliders)),
                   })
                .frame(Frame {.height = 210}),
            HStack({.spacing = 0}, std::move(captions)),
        });
    return HStack({.alignment = VAlign::top, .spacing = 14}, {std::move(preamp), std::move(bands)});
}

std::string ResponseGrid::label(int decibels)
{
    // 6 gives "+6", -12 gives "-12", and 0 gives "0".
    return decibels > 0 ? "+" + base::format("%lld", {int64_t(decibels)}) : base::format("%lld", {int64_t(decibels)});
}

ui::View ResponseGrid::body(ui::Context&) const
{
    return Canvas([](GraphicsContext& g, Size size) {
               // Each line's height comes from y: in a 210-point layer, +6 dB sits at 52.5 and 0
               // dB at 105. The 0 dB line is solid and stronger; the others are dashed and
               // labelled.
               for (int d : {-12, -6, 0, 6, 12}) {
                   const double y = ResponseGrid::y(d, size.height);
                   Path line;
                   line.moveTo({0, y}).lineTo({size.width, y});
                   StrokeStyle style {.lineWidth = 1};
                   if (d != 0)
                       style.dash = {3, 4};
                   g.stroke(line, Color::primary().opacity(d == 0 ? 0.18 : 0.07), style);
                   if (d != 0)
                       g.drawText(label(d), {10, y - 7}, Font::system(9), Color::tertiary());
               }
           })
        .background(Color::primary().opacity(0.035), RoundedRectangle(10));
}

// t = 0 gives 2^4.5, about 22.6 Hz. t = 1 would give about 23170 Hz but is capped at 48000 / 2.1,
// about 22857 Hz.
double ResponseCurve::frequency(double t) { return std::min(std::pow(2.0, 10 * t + 4.5), sampleRate / 2.1); }

double ResponseCurve::level(std::span<const Biquad> sections, double frequency)
{
    // z1 and z2 are e^-jw and e^-2jw, the points on the unit circle where each section's transfer
    // function is evaluated.
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2 * w);
    double total = 0;
    for (const auto& s : sections) {
        const auto n = double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2;
        const auto d = 1.0 + double(s.a1) * z1 + double(s.a2) * z2;
        // The floors keep a zero denominator or a zero magnitude from dividing by zero or taking
        // log10 of 0. Adding the sections' dB equals multiplying their responses.
        const double magnitude = std::sqrt(std::norm(n) / std::max(std::norm(d), 1e-12));
        total += 20 * std::log10(std::max(magnitude, 1e-9));
    }
    return total;
}

std::vector<ui::Point> ResponseCurve::points(std::span<const double> gains, ui::Size size)
{
    // The filters come from Equalizer::filters at the fixed 48000 Hz rate, so the curve shows what
    // those filters do.
    const auto sections = Equalizer::filters(gains, sampleRate);
    std::vector<ui::Point> out;
    out.reserve(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        // This gives 161 points, with t from 0 to 1 in steps of 1/160. With no sections, the curve
        // is flat at 0 dB.
        const double t = double(i) / (pointCount - 1);
        const double db = sections.empty() ? 0 : level(sections, frequency(t));
        out.push_back({size.width * t, ResponseGrid::y(std::clamp(db, -sliderRange, sliderRange), size.height)});
    }
    return out;
}

ui::View ResponseCurve::body(ui::Context&) const
{
    const Color k = isEnabled ? Color::purple() : Color::secondary();
    // points always returns pointCount points, so front() is valid. The fill runs between the
    // curve and the 0 dB line at half the height.
    return Canvas([gains = gains, k](GraphicsContext& g, Size size) {
               const auto pts = points(gains, size);
               Path curve;
               curve.moveTo(pts.front());
               for (size_t i = 1; i < pts.size(); ++i)
                   curve.lineTo(pts[i]);
               Path area = curve;
               area.lineTo({size.width, size.height / 2}).lineTo({0, size.height / 2}).close();
               g.fill(area, k.opacity(0.14));
               g.stroke(curve, k.opacity(0.9), StrokeStyle {.lineWidth = 2, .join = LineJoin::round});
           })
        .allowsHitTesting(false);
}

double VerticalGainSlider::valueAt(double y, double height, double lower, double upper)
{
    // The knob centre travels from knobSize / 2 to height - knobSize / 2. In a 210-point slider
    // from -12 to 12: y = 7 gives +12, y = 105 gives 0, and y = 108 gives about -0.37, which snaps
    // to 0. Pointers beyond either end clamp to that end.
    const double usable = height - knobSize;
    const double p = usable > 0 ? (y - knobSize / 2) / usable : 0;
    const double fraction = p <= 0 ? 1 : 1 - std::min(p, 1.0);
    const double v = lower + (upper - lower) * fraction;
    return std::abs(v) < 0.4 ? 0 : v;
}

double VerticalGainSlider::knobY(double value, double height, double lower, double upper)
{
    // The inverse of valueAt, without the snap. A value of 0 in a 210-point slider from -12 to 12
    // puts the knob centre at 196 * 0.5 + 7 = 105.
    const double usable = height - knobSize;
    return usable * (1 - (value - lower) / (upper - lower)) + knobSize / 2;
}

std::string VerticalGainSlider::bubbleText(double value)
{
    // 3.5 gives "+3.5" and -1 gives "-1.0".
    return value == 0 ? std::string("0") : base::format("%+.1f", {value});
}

ui::View VerticalGainSlider::body(ui::Context&) const
{
    // Values are read into plain locals here, so the layout closure captures copies rather than
    // the state.
    const double v = value.get();
    const bool dragging = isDragging.get();
    const bool showsBubble = dragging || isHovering.get();
    const double lo = lower, hi = upper;
    const Color ring = tint;

    auto layers = [=](const GeometryProxy& geometry) {
        const double height = geometry.size.height;
        const double y = knobY(v, height, lo, hi);
        Children children {
            Capsule()
                .fill(Color::primary().opacity(0.08))
                .frame(3, std::max(0.0, height - knobSize))
                .padding(Edges::top, knobSize / 2),
            Circle()
                .fill(Color::white())
                .overlay(Circle().strokeBorder(ring.opacity(0.9), 2))
                .frame(knobSize, knobSize)
                .shadow(Color::black().opacity(0.25), 1.5, 0, 0.5)
                .scaleEffect(dragging ? 1.2 : 1.0)
                .offset(0, y - knobSize / 2)
                .id("knob"),
        };
        // The bubble sits 25 points above the knob centre, but never higher than 2 points above
        // the top.
        if (showsBubble)
            children.push_back(Text(bubbleText(v))
                                   .font(Font::system(9, FontWeight::semibold))
                                   .monospacedDigit()
                                   .padding(EdgeInsets {1, 4, 1, 4})
                                   .background(Paint::material(Material::regular), Capsule())
                                   .fixedSize()
                                   .offset(0, std::max(y - 25, -2.0))
                                   .id("bubble"));
        return ZStack(Alignment::top(), std::move(children))
            .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
    };

    auto binding = value;
    auto drag = isDragging;
    auto hover = isHovering;
    // With a minimum distance of 0, a plain click also sets the value; a double tap sets 0. The
    // spring animation is keyed to dragging, so the knob's scale change animates.
    return GeometryReader(layers)
        .contentShape(Rectangle())
        .gesture(DragGesture {
            .minimumDistance = 0,
            .onChanged =
                [binding, drag, lo, hi](const DragValue& d) {
                    drag.set(true);
                    binding.set(valueAt(d.location.y, d.size.height, lo, hi));
                },
            .onEnded = [drag](const DragValue&) { drag.set(false); },
        })
        .onTapGesture([binding] { binding.set(0); }, 2)
        .onHover([hover](bool inside) { hover.set(inside); })
        .animation(Animation::spring(0.15, 0.85), dragging);
}

} // namespace irvo
