#include "onboarding/OnboardingBackground.h"

#include "ui/BlurredSprite.h"
#include "ui/Canvas.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace onboarding_background_detail {

    // 2001-01-01T00:00:00Z in Unix seconds.
    constexpr double referenceEpoch = 978'307'200;
    constexpr double frameInterval = 1.0 / 30;

    ui::Color helloBase() { return ui::Color(0.09, 0.10, 0.14); }

} // namespace onboarding_background_detail

double referenceSeconds(base::Date date)
{
    using namespace std::chrono;
    return duration<double>(date.time_since_epoch()).count() - onboarding_background_detail::referenceEpoch;
}

std::array<GlowBlob, 3> OnboardingBackground::blobs(double w, double h, double seconds)
{
    const double t = seconds * 0.28;
    return {
        GlowBlob {
            ui::Color(0.35, 0.55, 1.0),
            0.62 * w,
            {w * (0.22 + 0.10 * std::sin(t)), h * (1.02 + 0.03 * std::cos(1.4 * t))}},
        GlowBlob {
            ui::Color(0.62, 0.42, 1.0),
            0.58 * w,
            {w * (0.52 + 0.12 * std::sin(0.8 * t + 2)), h * (1.06 + 0.03 * std::sin(1.1 * t))}},
        GlowBlob {
            ui::Color(1.0, 0.45, 0.68),
            0.55 * w,
            {w * (0.80 + 0.10 * std::cos(0.9 * t + 1)), h * (1.02 + 0.04 * std::cos(1.2 * t + 1))}},
    };
}

ui::Color OnboardingBackground::baseColor(bool dark) { return dark ? ui::Color(0.09, 0.09, 0.10) : ui::Color::white(); }

void OnboardingBackground::drawFrame(ui::GraphicsContext& g, ui::Size size, bool dark, double seconds)
{
    using namespace ui;
    Path all;
    all.addRect({0, 0, size.width, size.height});
    g.fill(all, baseColor(dark));
    const double opacity = dark ? 0.3 : 0.2;
    // The glows rise from the lower edge and fade out upwards: the group is
    // masked from clear at the top through 0.6 to full at the bottom, which
    // is taking away 1, 0.4 and 0 of it.
    const Paint fade = Paint::linear(
        Gradient {{{Color::black(), 0}, {Color(0, 0, 0, 0.4), 0.5}, {Color::clear(), 1}}}, UnitPoint::top(),
        UnitPoint::bottom());
    const auto glows = blobs(size.width, size.height, seconds);
    // The glows are blurred over tens of points and the fade is a gradient:
    // nothing in the group has an edge, so a sixteenth of the pixels does.
    constexpr double resolution = 0.25;
    std::array<BlurredSprite, 3> sprites;
    // The group only needs the part of the window the glows reach.
    double top = size.height;
    for (size_t i = 0; i < glows.size(); ++i) {
        const GlowBlob& blob = glows[i];
        sprites[i] = BlurredSprite::ellipse(
            {blob.size, blob.size * 0.62}, blob.color.opacity(opacity), blob.size * 0.22,
            g.displayScale() * resolution);
        top = std::min(top, blob.centre.y - blob.size * 0.31 - sprites[i].padding());
    }
    top = std::clamp(std::floor(top), 0.0, size.height);
    Path reach;
    reach.addRect({0, top, size.width, size.height - top});
    g.clip(reach);
    g.drawLayer(
        [&](GraphicsContext& layer) {
            for (size_t i = 0; i < glows.size(); ++i)
                sprites[i].draw(layer, glows[i].centre);
            layer.setBlendMode(BlendMode::destinationOut);
            layer.fill(all, fade);
        },
        resolution);
}

ui::View OnboardingBackground::body(ui::Context& cx) const
{
    using namespace ui;
    const bool isDark = dark || cx.colorScheme() == ColorScheme::dark;
    return TimelineView(
        TimelineSchedule::animation(onboarding_background_detail::frameInterval),
        [isDark](const TimelineContext& time) -> View {
            const double seconds = referenceSeconds(time.date);
            return Canvas([isDark, seconds](GraphicsContext& g, Size size) { drawFrame(g, size, isDark, seconds); });
        });
}

std::array<HelloBackground::Cloud, 3> HelloBackground::clouds(double w, double h, double seconds)
{
    const double t = seconds * 0.25;
    return {
        Cloud {ui::Color(0.55, 0.66, 0.86), {0.9 * w, 0.55 * h}, {w * (0.25 + 0.05 * std::sin(t)), 0.12 * h}},
        Cloud {ui::Color(0.93, 0.62, 0.38), {0.8 * w, 0.5 * h}, {w * (0.78 + 0.05 * std::cos(0.8 * t)), 0.18 * h}},
        Cloud {ui::Color(0.78, 0.18, 0.32), {1.2 * w, 0.42 * h}, {w * (0.50 + 0.06 * std::sin(0.7 * t + 1)), 0.48 * h}},
    };
}

ui::View HelloBackground::body(ui::Context&) const
{
    using namespace ui;
    using onboarding_background_detail::helloBase;
    return TimelineView(
        TimelineSchedule::animation(onboarding_background_detail::frameInterval),
        [](const TimelineContext& time) -> View {
            const double seconds = referenceSeconds(time.date);
            return Canvas([seconds](GraphicsContext& g, Size size) {
                Path all;
                all.addRect({0, 0, size.width, size.height});
                g.fill(all, helloBase());
                // The three clouds are blurred together; each is blurred once
                // here, which looks the same for shapes that barely overlap in
                // their cores.
                for (const Cloud& cloud : clouds(size.width, size.height, seconds))
                    BlurredSprite::ellipse(cloud.size, cloud.color, 90, g.displayScale()).draw(g, cloud.centre);
                g.fill(
                    all,
                    Paint::linear(
                        Gradient {{{helloBase().opacity(0), 0}, {helloBase(), 1}}}, UnitPoint::center(),
                        UnitPoint::bottom()));
            });
        });
}

} // namespace irvo
