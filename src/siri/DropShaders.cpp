/*
 * Two CPU shader functions for the drop, plus their one-time registration. glassDrop turns the
 * arguments into a DropFrame and a DropField, then takes a signed distance to the drop whose rim
 * is rippled by three voice bands. From that distance it composites the notch's black, a tinted
 * glass body, a coloured ring and a highlight, or a halo outside the rim, and scales the result by
 * presence. lens maps the pixel into drop units. Inside the bead it samples the captured layer at
 * an offset toward the centre, which magnifies, and then lightens that sample.
 */
#include "siri/DropShaders.h"

#include "siri/DropField.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace irvo::dropshaders {

namespace shaderdetail {
    using platform::Point;

    // Missing components stay zero, so a two-value argument gives {a0, a1, 0, 0}.
    Float4 f4(const ui::ShaderArgument& a)
    {
        Float4 out {};
        std::copy_n(a.begin(), std::min<size_t>(a.size(), 4), out.begin());
        return out;
    }

    // The frame fields a field needs: island, drop, (exponent, presence,
    // neck, time) and extra, from the arguments at `first`.
    DropFrame frameOf(std::span<const ui::ShaderArgument> args, size_t first, size_t extra)
    {
        DropFrame f;
        const Float4 island = f4(args[first]);
        f.island = {island[0], island[1], island[2], island[3]};
        f.drop = f4(args[first + 1]);
        const Float4 shape = f4(args[first + 2]);
        f.exponent = shape[0];
        f.presence = shape[1];
        f.neck = shape[2];
        f.time = shape[3];
        // The extra argument's index is passed separately because glassDrop keeps it at 6 and lens
        // at 4.
        f.extra = f4(args[extra]);
        return f;
    }

    double smooth(double e0, double e1, double x)
    {
        // A Hermite smoothstep. With e0 > e1 it falls instead of rising, so smooth(0.5, -0.5, x)
        // is 1 for x ≤ -0.5 and 0 for x ≥ 0.5. For example, smooth(0, 20, 10) gives t = 0.5 and a
        // result of 0.5.
        const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
        return t * t * (3 - 2 * t);
    }

    // A hue wheel of the voice colours: pink, violet, blue and cyan.
    ui::Rgba palette(double h)
    {
        const double tau = 2 * std::numbers::pi;
        return {
            0.62 + 0.38 * std::cos(tau * (h + 0.00)), 0.42 + 0.33 * std::cos(tau * (h + 0.42)),
            0.78 + 0.22 * std::cos(tau * (h + 0.70)), 1};
    }

    // Premultiplied "over" of two straight colours.
    ui::Rgba over(const ui::Rgba& top, const ui::Rgba& under)
    {
        // When both colours are fully transparent the composite is clear, and the division by a is
        // never reached.
        const double a = top.a + under.a * (1 - top.a);
        if (a <= 0)
            return {};
        auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
        return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
    }
}

ui::Rgba glassDrop(platform::Point p, std::span<const ui::ShaderArgument> args)
{
    using namespace shaderdetail;
    // Arguments 0 through 6 are read, so a shorter list draws nothing.
    if (args.size() < 7)
        return {};
    const DropFrame frame = frameOf(args, 0, 6);
    const Float4 amps = f4(args[3]), phases = f4(args[4]), light = f4(args[5]);
    const double presence = frame.presence;
    if (presence <= 0.001)
        return {};
    const DropField field(frame);
    const Point q = field.toDropUnits(p);
    const double dx = q.x - field.center.x, dy = q.y - field.center.y;
    // The angle is taken in radius-normalised space, so the ripple bands spread evenly around an
    // oval rim.
    const double theta = std::atan2(dy / field.radii.y, dx / field.radii.x);
    // The voice ripples the rim in three bands.
    const double ripple = amps[0] * std::sin(3 * theta + phases[0]) + amps[1] * std::sin(5 * theta + phases[1])
        + amps[2] * std::sin(8 * theta + phases[2]);
    const double island = field.capsule(q);
    // The ripple ramps from zero at the island's bottom edge to full strength 20 drop units below
    // it, so the neck joined to the notch stays smooth.
    const double d = field.field(q) - ripple * 0.35 * smooth(0, 20, q.y - field.island.maxY());
    const double glow = light[0], thinking = light[1];
    // Glass-only zeroes the body and ring alpha and suppresses the halo, leaving only the
    // highlight.
    const bool glassOnly = frame.extra[1] > 0.5;
    const double backdrop = frame.extra[3];

    ui::Rgba out {};
    // The island itself is the notch's black, melting into the drop's neck.
    if (island < 0.5 && d < 0.5)
        out = {0, 0, 0, smooth(0.5, -0.5, island)};
    // The band up to d = 1.5 antialiases the edge: inside falls from 1 at d = -1.5 to 0 at d =
    // 1.5.
    if (d < 1.5) {
        const double inside = smooth(1.5, -1.5, d);
        // The rim weight peaks on the edge: at d = -5.5 it is e⁻¹ ≈ 0.37.
        const double rim = std::exp(-std::abs(d) / 5.5);
        // palette is periodic in h, so the hue wraps. phases[3] drifts the wheel, and thinking
        // wobbles it.
        const double hue = theta / (2 * std::numbers::pi) + 0.08 * phases[3] + thinking * 0.25 * std::sin(phases[0]);
        ui::Rgba color = palette(hue);
        // A soft highlight toward the top-left, shifted by the shading offset.
        const double hx = dx / field.radii.x + 0.35, hy = (dy - light[2]) / field.radii.y + 0.45;
        const double highlight = std::exp(-(hx * hx + hy * hy) * 9) * 0.55;
        // The body's alpha grows with the backdrop, from 0.10 at 0 to 0.26 at 1.
        const double body = glassOnly ? 0.0 : 0.10 + 0.16 * backdrop;
        const double colourful = glassOnly ? 0.0 : glow * (0.85 * rim + 0.12 + 0.25 * thinking * (1 - rim));
        ui::Rgba tint {0.08, 0.04, 0.16, body};
        ui::Rgba ring {color.r, color.g, color.b, std::clamp(colourful, 0.0, 1.0)};
        ui::Rgba shine {1, 1, 1, highlight * (0.4 + 0.6 * glow)};
        ui::Rgba drop = over(shine, over(ring, tint));
        // The island stays black: the glass begins where the island ends.
        drop.a *= inside * smooth(-0.5, 2.5, island);
        out = over(drop, out);
    } else if (!glassOnly && glow > 0) {
        // The glow outside the rim fades within a few drop units.
        const double halo = glow * 0.55 * std::exp(-(d - 1.5) / 7) * (0.6 + 0.4 * std::sin(theta * 2 + phases[3]));
        const ui::Rgba color = palette(theta / (2 * std::numbers::pi) + 0.08 * phases[3]);
        out = {color.r, color.g, color.b, std::clamp(halo, 0.0, 1.0)};
    }
    out.a *= presence;
    // Negligible alpha becomes exactly clear.
    return out.a < 0.002 ? ui::Rgba {} : out;
}

ui::Rgba lens(platform::Point p, const ui::LayerSampler& layer, std::span<const ui::ShaderArgument> args)
{
    using namespace shaderdetail;
    // Arguments 0 through 4 are read; with fewer, the layer shows through unchanged.
    if (args.size() < 5)
        return layer.sample(p);
    const Float4 origin = f4(args[0]);
    const DropFrame frame = frameOf(args, 1, 4);
    const DropField field(frame);
    // The origin shifts view coordinates into the coordinates the field was built in.
    const Point view {p.x + origin[0], p.y + origin[1]};
    const Point q = field.toDropUnits(view);
    const double d = field.bead(q);
    // A bead distance of zero or more is outside the glass.
    if (d >= 0 || frame.presence <= 0.001)
        return layer.sample(p);
    // Magnify toward the middle and bend the rim outward, at most 60 points.
    const double nx = (q.x - field.center.x) / field.radii.x, ny = (q.y - field.center.y) / field.radii.y;
    const double r2 = std::min(nx * nx + ny * ny, 1.0);
    // The bend grows from 0.22 at the centre to 0.72 at the rim, times presence.
    const double bend = (0.22 + 0.5 * r2 * r2) * frame.presence;
    // The sample moves opposite the normalised direction, toward the centre, which magnifies. For
    // example, nx = 0.5, ny = 0, radius 40, scale 2 and presence 1 give a bend of 0.25125 and an
    // ox of -10.05.
    const double ox = std::clamp(-nx * field.radii.x * field.scale * bend, -60.0, 60.0);
    const double oy = std::clamp(-ny * field.radii.y * field.scale * bend, -60.0, 60.0);
    ui::Rgba seen = layer.sample({p.x + ox, p.y + oy});
    // A shifted sample that lands on transparent pixels falls back to the unshifted one.
    if (seen.a <= 0)
        seen = layer.sample(p);
    // Glass lightens what it shows a little.
    const double lift = 0.06 + 0.1 * r2;
    return {seen.r + (1 - seen.r) * lift, seen.g + (1 - seen.g) * lift, seen.b + (1 - seen.b) * lift, seen.a};
}

ui::ShaderLibrary& library()
{
    static std::once_flag once;
    // call_once registers both effects a single time even across threads; later calls only return
    // the default library.
    std::call_once(once, [] {
        auto& lib = ui::ShaderLibrary::defaultLibrary();
        lib.registerColorEffect(
            "siriGlassDrop",
            [](platform::Point p, ui::Rgba, std::span<const ui::ShaderArgument> a) { return glassDrop(p, a); });
        lib.registerLayerEffect("siriLens", lens);
    });
    return ui::ShaderLibrary::defaultLibrary();
}

} // namespace irvo::dropshaders
