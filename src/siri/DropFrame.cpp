/*
 * Holds the drop's shared motion curves and DropEngine::render, which condenses the engine's state
 * at one clock into the numbers the drop shaders read. render combines three entry springs, the
 * exit curve, loudness, the thinking blend and a slow breath. From them it sets the drop's centre,
 * radii, exponent, presence, neck, ripple amplitudes, phases and light. The island is rescaled
 * into drop units about the drop centre. shaderArguments packs all of it into seven Float4s in
 * shader order.
 */
#include "siri/DropFrame.h"

#include "siri/DropEngine.h"
#include "siri/DropShaders.h"
#include "ui/Shader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace irvo {

namespace dropcurve {
    double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

    double smoothstep(double x) { return x * x * (3 - 2 * x); }

    double spring(double t, double a, double b)
    {
        if (t <= 0)
            return 0;
        // Starts at 0 for t ≤ 0 and settles at 1; a sets how fast the swing decays and b how fast
        // it oscillates.
        return 1 - std::exp(-a * t) * (std::cos(b * t) + (a / b) * std::sin(b * t));
    }

    double entry(double t) { return spring(t - 0.09, 6.408849013323178, 8.545132017764237); }

    double leave(double t)
    {
        const double x = t / DropEngine::exitDuration;
        // This also catches NaN, and leave is 0 from 0.36 s on. At t ≈ 0.05 s (x = 0.14) the swell
        // peaks at 1.035 while the shrink has barely begun, giving about 1.033. From x = 0.28 on,
        // only the shrink remains.
        if (!(x < 1))
            return 0;
        return (1 + 0.035 * std::sin(std::numbers::pi * std::min(x / 0.28, 1.0)))
            * (1 - smoothstep(clamp01((x - 0.12) / 0.88)));
    }
}

std::vector<Float4> DropFrame::shaderArguments() const
{
    return {
        Float4 {float(island.x), float(island.y), float(island.width), float(island.height)},
        drop,
        Float4 {exponent, presence, neck, time},
        amps,
        phases,
        light,
        extra,
    };
}

ui::Shader DropFrame::shader() const
{
    dropshaders::library();
    ui::Shader s {"siriGlassDrop", {}};
    for (const Float4& a : shaderArguments())
        s.arguments.emplace_back(a.begin(), a.end());
    return s;
}

namespace framedetail {
    using namespace dropcurve;

    Float4 f4(double x, double y, double z, double w) { return {float(x), float(y), float(z), float(w)}; }

    double lerp(double a, double b, double u) { return a + (b - a) * u; }

    // The notch rectangle, or for the orb a 2-point dot about its centre.
    platform::Rect shapeRect(const DropEngine::Layout& layout)
    {
        if (auto* notch = std::get_if<DropEngine::Notch>(&layout))
            return notch->rect;
        const auto& orb = std::get<DropEngine::Orb>(layout);
        return {orb.center.x - 1, orb.center.y - 1, 2, 2};
    }

    double scaleOf(const DropEngine::Layout& layout)
    {
        return std::visit([](const auto& l) { return l.scale; }, layout);
    }
}

DropFrame DropEngine::render(double c, const Layout& layout, double backdrop) const
{
    using namespace framedetail;
    DropFrame f;
    // The shader's float time wraps every 1000 s, keeping it small enough for float precision;
    // `clock` keeps the full value.
    f.time = float(std::fmod(c, 1000.0));
    f.clock = c;
    // If the drop is not summoned yet, or is summoned at a later time, the frame has zero
    // presence. A notch still reports its rectangle as the island.
    if (!summonedAt || *summonedAt > c) {
        if (auto* notch = std::get_if<Notch>(&layout))
            f.island = notch->rect;
        return f;
    }

    const double t = c - *summonedAt;
    const double p1 = spring(t, 11.272034441080176, 9.043343888526692); // the descent
    const double p2 = spring(t - 0.03, 7.791149780902687, 9.859597127112737); // vertical growth
    const double p3 = entry(t); // horizontal growth
    // A dismissal later than c does not count yet.
    const bool dismissed = dismissedAt && *dismissedAt <= c;
    const double exit = dismissed ? leave(c - *dismissedAt) : 1;

    const double loud = drive.levels.loudness;
    const double th = think.value(c);
    const double breath = 1 + 0.006 * std::sin(2 * std::numbers::pi * 0.38 * c);
    const double scale = scaleOf(layout);
    const bool isNotch = std::holds_alternative<Notch>(layout);
    // The stretch in points becomes drop units; an orb ignores it.
    const double stretchRatio = isNotch ? stretch / std::max(scale, 0.01) : 0;

    // With no loudness, thinking or stretch and a neutral breath, the target is jw = 85 and jh =
    // 63. Full thinking narrows both by 7 %.
    const double jw = (1 + 0.034 * loud) * (85 + 0.3 * stretchRatio) * breath * (1 - 0.07 * th);
    const double jh = (1 + 0.028 * loud) * (126 + stretchRatio) / 2 * breath * (1 - 0.07 * th);
    // The radii grow from 16 × 13 toward jw × jh with the entry springs. Both are scaled by the
    // exit, so a dismissal shrinks them back.
    const double rx = 16 + p3 * exit * (jw - 16);
    const double ry = 13 + p2 * exit * (jh - 13);
    const double growth = clamp01(p3 * exit);

    double cx, cy;
    if (auto* notch = std::get_if<Notch>(&layout)) {
        cx = notch->rect.midX();
        const double y0 = notch->rect.midY() + 3;
        // The centre descends from 3 points below the notch middle toward anchor + scale × jh. At
        // full height the drop's top then meets the anchor line.
        cy = y0 + p1 * exit * ((notch->anchor + scale * jh) - y0);
    } else {
        const auto& orb = std::get<Orb>(layout);
        cx = orb.center.x;
        cy = orb.center.y;
    }

    // The glow fades in between 0.16 s and 0.58 s after the summon, and fades out over 0.22 s
    // after a dismissal.
    double glow = smoothstep(clamp01((t - 0.16) / 0.42));
    if (dismissed)
        glow *= 1 - smoothstep(clamp01((c - *dismissedAt) / 0.22));

    const platform::Rect r = shapeRect(layout);
    // The island is mapped into drop units about (cx, cy), the inverse of DropField::toView; an
    // orb contributes a 2-point dot.
    f.island = {cx + (r.minX() - cx) / scale, cy + (r.minY() - cy) / scale, r.width / scale, r.height / scale};
    f.drop = f4(cx, cy, std::max(1.0, rx), std::max(1.0, ry));
    // The exponent goes from 2 (an ellipse) toward 2.4 as the drop grows.
    f.exponent = float(2 + 0.39999999999999991 * growth);
    f.presence = float(clamp01(2.5 * exit * (p1 + p2)));
    // A notch's neck narrows from 18 to 6 as growth goes from 0.78 to 1; an orb keeps a neck of 1.
    f.neck = float(isNotch ? 6 + 12 * (1 - smoothstep(clamp01((growth - 0.78) / 0.22))) : 1);
    const auto& lv = drive.levels;
    f.amps = f4(
        glow * lerp(3.6 + 17 * lv.low, 9, th), glow * lerp(2.2 + 11 * lv.mid, 3.8, th),
        glow * lerp(1.4 + 8 * lv.high, 2.3, th), (1 - th) * loud);
    // Each phase is the voice drive's phase plus the swirl times that band's rest speed, wrapped
    // into 0 to 2π.
    for (size_t i = 0; i < 4; ++i)
        f.phases[i] = float(std::fmod(drive.phases[i] + 1.6 * swirl * VoiceDrive::restSpeed[i], 2 * std::numbers::pi));
    const double x = 0.5 * std::max(growth, 0.0) * stretchRatio;
    f.light = f4(glow, th, 0.07 * (ry - x) - x, 0);
    f.extra = f4(growth, glassOnly ? 1 : 0, scale, backdrop);
    return f;
}

} // namespace irvo
