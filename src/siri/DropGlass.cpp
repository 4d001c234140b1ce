/*
 * Views that paint the drop's glass and shadow from a DropFrame and outline points. OrbShadow
 * draws a flat ellipse of radial shade below the drop. LensGlass refracts a captured image through
 * "siriLens" and masks it to the outline. DropGlass chooses by OS major version between the system
 * glass hosted in MaskedGlassView and an outline filled with material.
 */
#include "siri/DropGlass.h"

#include "siri/DropShaders.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

ui::View OrbShadow::body(ui::Context&) const
{
    // The frame and strength are copied into the closure, so drawing does not depend on the
    // component's lifetime.
    return ui::Canvas([f = frame, strength = strength](ui::GraphicsContext& g, platform::Size) {
        if (f.presence <= 0.001)
            return;
        // Radii times the scale in extra give sizes in points.
        const double r = f.drop[2] * f.extra[2];
        const double v = f.drop[3] * f.extra[2];
        // With strength 1 and full presence, the shade has alpha 0.24 at the centre, 0.096 halfway
        // and 0 at the edge.
        const double e = strength * 0.24 * f.presence;
        const double width = r * 1.72, height = v * 0.24;
        if (width <= 0 || height <= 0)
            return;
        const ui::Gradient shade {{
            {ui::Color(0, 0, 0, e), 0},
            {ui::Color(0, 0, 0, 0.4 * e), 0.5},
            {ui::Color(0, 0, 0, 0), 1},
        }};
        // A circle squashed into the ellipse, its shade reaching r × 0.86.
        g.translate(f.drop[0], f.drop[1] + 1.13 * v);
        // Scaling y by height / width squashes a circle as wide as the ellipse into it. For r = 20
        // and v = 30, this gives 34.4 × 7.2 points.
        g.scaleBy(1, height / width);
        ui::Path circle;
        circle.addEllipse({-width / 2, -width / 2, width, width});
        g.fill(circle, ui::Paint::radial(shade, ui::UnitPoint::center(), 0, r * 0.86));
    });
}

ui::Shader LensGlass::lensShader() const
{
    dropshaders::library();
    const DropFrame& f = frame;
    return ui::Shader {
        "siriLens",
        {
            {float(rect.x), float(rect.y)},
            {float(f.island.x), float(f.island.y), float(f.island.width), float(f.island.height)},
            {f.drop.begin(), f.drop.end()},
            {f.exponent, f.presence, f.neck, f.time},
            {f.extra.begin(), f.extra.end()},
        }};
}

ui::View LensGlass::body(ui::Context&) const
{
    return ui::ZStack(
               ui::Alignment::topLeading(),
               {
                   ui::Image(image)
                       .resizable()
                       .frame(rect.width, rect.height)
                       .layerEffect(lensShader(), {60, 60})
                       .accessibilityHidden()
                       .offset(rect.x, rect.y),
               })
        .frame(size.width, size.height, ui::Alignment::topLeading())
        .mask(ui::ShapeView(DropOutline {points}.shape()).fill(ui::Color::white()), ui::Alignment::topLeading());
}

// The glass is a single white layer at 16 % opacity, fitted to the view at once.
MaskedGlassView::MaskedGlassView(platform::Size size)
    : ui::LayerView(size)
    , m_glass(addLayer(ui::Color(1, 1, 1, 0.16), 0))
{
    layout();
}

void MaskedGlassView::layout() { LayerView::setFrame(m_glass, {0, 0, size().width, size().height}); }

void MaskedGlassView::setOutline(std::optional<ui::Path> outline)
{
    m_outline = outline;
    // Set outside any transaction: the glass follows the drop without lag.
    setMask(std::move(outline));
}

ui::View WindowGlass(ui::Path path, platform::Size size)
{
    // The update closure reapplies size, layout and outline on every update, so the glass keeps
    // tracking the drop.
    return ui::Representable<MaskedGlassView>(
        [size] { return std::make_shared<MaskedGlassView>(size); },
        [path = std::move(path), size](MaskedGlassView& view) {
            view.setSize(size);
            view.layout();
            view.setOutline(path);
        });
}

ui::View DropGlass(std::vector<platform::Point> points, platform::Size size, int64_t osMajorVersion)
{
    const DropOutline outline {std::move(points)};
    // The path ignores its rectangle, so the outline's absolute points are used as they stand.
    if (osMajorVersion >= 26)
        return WindowGlass(outline.path(), size);
    return ui::View(ui::ShapeView(outline.shape()).fill(ui::Paint::material(ui::Material::ultraThin)))
        .frame(size.width, size.height, ui::Alignment::topLeading());
}

} // namespace irvo
