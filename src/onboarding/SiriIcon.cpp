#include "onboarding/SiriIcon.h"

#include "app/Localization.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/Views.h"

#include <cmath>
#include <numbers>

namespace irvo {

const std::array<SiriIcon::Strand, 3> SiriIcon::strands {{
    {ui::Color(0.25, 0.85, 1.0), 1.0, 2.1, 0.0},
    {ui::Color(1.0, 0.3, 0.65), 0.8, 2.9, 2.1},
    {ui::Color(1.0, 0.62, 0.25), 0.6, 3.7, 4.2},
}};

double SiriIcon::level(int i, double tau, bool on) { return on ? 0.55 + 0.45 * std::sin(1.3 * tau + i) : 0.15; }

std::array<ui::Point, SiriIcon::pointCount>
SiriIcon::strandPoints(int i, double tau, bool on, double width, double height)
{
    const Strand& s = strands[size_t(i)];
    const double swing = s.amplitude * level(i, tau, on) * height * 0.2;
    constexpr double pi = std::numbers::pi;
    std::array<ui::Point, pointCount> points;
    for (int j = 0; j < pointCount; ++j) {
        const double x = double(j) / (pointCount - 1);
        points[size_t(j)]
            = {width * x, height / 2 + std::sin(s.phase + s.speed * tau + 2.4 * pi * x) * std::sin(pi * x) * swing};
    }
    return points;
}

void SiriIcon::drawStrands(ui::GraphicsContext& g, ui::Size size, double side, double tau, bool on)
{
    using namespace ui;
    const double unit = side / 44;
    std::array<Path, 3> paths;
    for (int i = 0; i < 3; ++i) {
        const auto points = strandPoints(i, tau, on, size.width, size.height);
        paths[size_t(i)].addLines(std::vector<Point>(points.begin(), points.end()));
    }
    // Glow and cores go into one layer that meets the sphere's round clip
    // once: clipping each stroke on its own costs a mask per stroke. Adding
    // light is associative, so the sum is the same. The glow is blurred over
    // several pixels anyway, so it is drawn at half the pixels.
    g.setBlendMode(BlendMode::plusLighter);
    g.drawLayer([&](GraphicsContext& light) {
        light.setBlendMode(BlendMode::plusLighter);
        light.drawLayer(
            [&](GraphicsContext& glow) {
                glow.addBlurFilter(unit * 2.5);
                glow.setBlendMode(BlendMode::plusLighter);
                for (size_t i = 0; i < 3; ++i)
                    glow.stroke(
                        paths[i], Paint(strands[i].color.opacity(0.9)),
                        StrokeStyle {.lineWidth = unit * 4, .cap = LineCap::round, .join = LineJoin::round});
            },
            0.5);
        for (const Path& path : paths)
            light.stroke(
                path, Paint(Color(1, 1, 1, 0.85)),
                StrokeStyle {.lineWidth = unit * 0.9, .cap = LineCap::round, .join = LineJoin::round});
    });
}

ui::View SiriIcon::body(ui::Context&) const
{
    using namespace ui;
    const double s = side;
    const double inner = s * (1 - 2 * 0.16);
    View strandsLayer
        = TimelineView(TimelineSchedule::animation(1.0 / 30, !on), [on = on, s](const TimelineContext& time) -> View {
              const double tau = referenceSeconds(time.date);
              return Canvas([on, s, tau](GraphicsContext& g, Size size) { drawStrands(g, size, s, tau, on); });
          });
    View sphere = ZStack(
        {Circle().fill(Paint::radial(
             Gradient::colors({Color(1, 1, 1, 0.14), Color(1, 1, 1, 0.02)}), UnitPoint {0.35, 0.25}, 0, s * 0.6)),
         std::move(strandsLayer).clipShape(Circle()),
         Circle().strokeBorder(
             Paint::linear(
                 Gradient::colors({Color(1, 1, 1, 0.55), Color(1, 1, 1, 0.06), Color(1, 1, 1, 0.25)}), UnitPoint::top(),
                 UnitPoint::bottom()),
             s * 0.8 / 44),
         Capsule().fill(Color(1, 1, 1, 0.4)).frame(s * 0.27, s * 0.07).blur(s / 44).offset(0, -s * 0.27)});
    // The icon's silhouette is its tile, so the tile alone casts the shadow:
    // it is blurred once, not on every frame of the strands.
    return ZStack({RoundedRectangle(s * 0.25)
                       .fill(Paint::linear(
                           Gradient::colors({Color::white(0.16), Color::white(0.03)}), UnitPoint::top(),
                           UnitPoint::bottom()))
                       .shadow(Color(0, 0, 0, 0.25), s * 0.14, 0, s * 0.07),
                   std::move(sphere).frame(inner, inner).saturation(on ? 1 : 0)})
        .frame(s, s)
        .animation(Animation::spring(0.4, 1), on);
}

ui::View SiriCard::body(ui::Context&) const
{
    using namespace ui;
    const bool isOn = on.get();
    Children status;
    if (isOn)
        status.push_back(SystemImage("arrow.up")
                             .font(Font::caption().weight(FontWeight::bold))
                             .symbolEffect("bounce.repeating")
                             .transition(Transition::scaled(0).combined(Transition::opacity()))
                             .id("arrow"));
    status.push_back(Text(isOn ? L("Şu an çentikte görünüyor.") : L("Kapalı. Siri her zamanki gibi açılır."))
                         .contentTransition(ContentTransition::opacity)
                         .id(isOn ? "onText" : "offText"));
    return GlassCard(
        Color::clear(), 18,
        HStack(
            {.alignment = VAlign::center, .spacing = 14},
            {View(SiriIcon(isOn, 44)),
             VStack(
                 {.alignment = HAlign::leading, .spacing = 3},
                 {Text(title).font(Font::headline()),
                  HStack({.alignment = VAlign::center, .spacing = 5}, std::move(status))
                      .font(Font::callout())
                      .foregroundStyle(Color::secondary())}),
             Spacer(8),
             Toggle(
                 "",
                 Binding<bool>(
                     isOn, [on = on](bool value) { withAnimation(Animation::spring(0.3, 1), [&] { on.set(value); }); }))
                 .toggleStyle(ToggleStyle::switchStyle)
                 .labelsHidden()
                 .controlSize(ControlSize::large)})
            .padding(Edges::horizontal, 18)
            .padding(Edges::vertical, 14));
}

} // namespace irvo
