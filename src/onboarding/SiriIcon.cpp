#include "onboarding/SiriIcon.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "ui/CachedPicture.h"
#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/Views.h"

#include <cairo.h>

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
    // several pixels anyway, so it is drawn at half the pixels, and with a
    // coarser edge that the blur cannot tell from a fine one.
    g.setBlendMode(BlendMode::plusLighter);
    g.drawLayer([&](GraphicsContext& light) {
        light.setBlendMode(BlendMode::plusLighter);
        light.drawLayer(
            [&](GraphicsContext& glow) {
                glow.addBlurFilter(unit * 2.5);
                glow.setBlendMode(BlendMode::plusLighter);
                cairo_set_antialias(glow.cairo(), CAIRO_ANTIALIAS_FAST);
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

namespace siri_icon_detail {

    using namespace ui;

    // A box with its edges on whole points, where the layout places views.
    Rect onWholePoints(const Rect& r)
    {
        const double x0 = std::round(r.x), y0 = std::round(r.y);
        return {x0, y0, std::round(r.maxX()) - x0, std::round(r.maxY()) - y0};
    }

    // The sphere's box in an icon of `side` whose tile starts at the origin.
    Rect sphereBox(double side)
    {
        const double inset = side * 0.16;
        return onWholePoints({inset, inset, side - 2 * inset, side - 2 * inset});
    }

    // The dark tile, lighter at the top.
    void drawTile(GraphicsContext& g, double side)
    {
        Path tile;
        tile.addRoundedRect({0, 0, side, side}, side * 0.25, true);
        g.fill(
            tile,
            Paint::linear(
                Gradient::colors({Color::white(0.16), Color::white(0.03)}), UnitPoint::top(), UnitPoint::bottom()));
    }

    // The glass's own faint light, under the strands.
    void drawGlass(GraphicsContext& g, double side)
    {
        Path sphere;
        sphere.addEllipse(sphereBox(side));
        g.fill(
            sphere,
            Paint::radial(
                Gradient::colors({Color(1, 1, 1, 0.14), Color(1, 1, 1, 0.02)}), UnitPoint {0.35, 0.25}, 0, side * 0.6));
    }

    // The rim and the soft highlight at the top, over the strands.
    void drawRim(GraphicsContext& g, double side)
    {
        const Rect box = sphereBox(side);
        const double width = side * 0.8 / 44;
        Path rim;
        rim.addEllipse(box.insetBy(width / 2, width / 2));
        g.stroke(
            rim,
            Paint::linear(
                Gradient::colors({Color(1, 1, 1, 0.55), Color(1, 1, 1, 0.06), Color(1, 1, 1, 0.25)}), UnitPoint::top(),
                UnitPoint::bottom()),
            StrokeStyle {.lineWidth = width});
        const Size highlight {side * 0.27, side * 0.07};
        Path capsule;
        capsule.addCapsule(onWholePoints({box.midX() - highlight.width / 2, box.midY() - highlight.height / 2,
                                          highlight.width, highlight.height})
                               .offsetBy(0, -side * 0.27));
        g.drawLayer([&](GraphicsContext& layer) {
            layer.addBlurFilter(side / 44);
            layer.fill(capsule, Color(1, 1, 1, 0.4));
        });
    }

    std::string pictureName(const char* layer, double side)
    {
        return std::string("SiriIcon.") + layer + " " + std::to_string(side);
    }

    // One frame of everything but the tile: the glass and the rim are kept
    // as pictures, the strands between them are drawn anew.
    void drawFace(GraphicsContext& g, double side, double tau, bool on)
    {
        // The tile beside this canvas snaps the same way: they stay in line.
        CachedPicture::snapToPixels(g);
        const Rect box = sphereBox(side);
        CachedPicture::draw(g, g.colorScheme(), pictureName("glass", side), box, [side](GraphicsContext& picture) {
            drawGlass(picture, side);
        });
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        Path sphere;
        sphere.addEllipse(box);
        g.clip(sphere);
        g.translate(box.x, box.y);
        SiriIcon::drawStrands(g, box.size(), side, tau, on);
        cairo_restore(cr);
        g.setBlendMode(BlendMode::normal);
        CachedPicture::draw(g, g.colorScheme(), pictureName("rim", side), box, [side](GraphicsContext& picture) {
            drawRim(picture, side);
        });
    }

} // namespace siri_icon_detail

ui::View SiriIcon::body(ui::Context&) const
{
    using namespace ui;
    using namespace siri_icon_detail;
    const double s = side;
    // Only the strands move: the tile, the glass and the rim are drawn once
    // and pasted on every frame. The tile alone casts the shadow, which the
    // kit keeps too, as the tile is the icon's silhouette.
    View tile = Canvas([s](GraphicsContext& g, Size) {
                    CachedPicture::snapToPixels(g);
                    CachedPicture::draw(
                        g, g.colorScheme(), pictureName("tile", s), {0, 0, s, s},
                        [s](GraphicsContext& picture) { drawTile(picture, s); });
                }).shadow(Color(0, 0, 0, 0.25), s * 0.14, 0, s * 0.07);
    View face
        = TimelineView(TimelineSchedule::animation(1.0 / 30, !on), [on = on, s](const TimelineContext& time) -> View {
              const double tau = referenceSeconds(time.date);
              return Canvas([on, s, tau](GraphicsContext& g, Size) { drawFace(g, s, tau, on); });
          });
    // The tile is grey: taking the colour out of the face alone greys the
    // whole icon.
    return ZStack({std::move(tile), std::move(face).saturation(on ? 1 : 0)})
        .frame(s, s)
        .animation(Animation::spring(0.4, 1), on);
}

ui::View SiriCard::body(ui::Context& cx) const
{
    followLanguage(cx);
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
