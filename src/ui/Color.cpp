/*
 * Resolves colours against a light or dark scheme, mixes them perceptually in Oklab, and builds
 * gradient paints and material looks. A system colour is looked up in a light/dark pair table, and
 * its own alpha scales the pair's alpha. A mix keeps its two inputs and fraction in a shared
 * recipe. When either side is a system colour or another mix, the result stays adaptive until
 * `resolved` is given a scheme. Mixes of plain colours are resolved at once.
 */
#include "ui/Color.h"

#include <cmath>

namespace irvo::ui {

// Recipe shared by every copy of a mixed colour: inputs `a` and `b`, and fraction `t` (0 gives
// `a`, 1 gives `b`).
struct Color::Mix {
    Color a;
    Color b;
    double t;
};

namespace {
    struct Pair {
        Color light;
        Color dark;
    };

    // Light and dark values for each system colour; `accent` resolves exactly like `blue`. `none`,
    // and any value the switch does not list, give a default-constructed Color.
    Pair systemPair(Color::System s)
    {
        using S = Color::System;
        switch (s) {
        case S::none:
            return {Color(), Color()};
        case S::red:
            return {Color::rgb8(255, 59, 48), Color::rgb8(255, 69, 58)};
        case S::orange:
            return {Color::rgb8(255, 149, 0), Color::rgb8(255, 159, 10)};
        case S::yellow:
            return {Color::rgb8(255, 204, 0), Color::rgb8(255, 214, 10)};
        case S::green:
            return {Color::rgb8(40, 205, 65), Color::rgb8(50, 215, 75)};
        case S::mint:
            return {Color::rgb8(0, 199, 190), Color::rgb8(102, 212, 207)};
        case S::teal:
            return {Color::rgb8(89, 173, 196), Color::rgb8(106, 196, 220)};
        case S::cyan:
            return {Color::rgb8(85, 190, 240), Color::rgb8(90, 200, 245)};
        case S::blue:
        case S::accent:
            return {Color::rgb8(0, 122, 255), Color::rgb8(10, 132, 255)};
        case S::indigo:
            return {Color::rgb8(88, 86, 214), Color::rgb8(94, 92, 230)};
        case S::purple:
            return {Color::rgb8(175, 82, 222), Color::rgb8(191, 90, 242)};
        case S::pink:
            return {Color::rgb8(255, 45, 85), Color::rgb8(255, 55, 95)};
        case S::brown:
            return {Color::rgb8(162, 132, 94), Color::rgb8(172, 142, 104)};
        case S::gray:
            return {Color::rgb8(142, 142, 147), Color::rgb8(152, 152, 157)};
        case S::primary:
            return {Color(0, 0, 0, 0.85), Color(1, 1, 1, 0.85)};
        case S::secondary:
            return {Color(0, 0, 0, 0.5), Color(1, 1, 1, 0.55)};
        case S::tertiary:
            return {Color(0, 0, 0, 0.26), Color(1, 1, 1, 0.25)};
        case S::quaternary:
            return {Color(0, 0, 0, 0.1), Color(1, 1, 1, 0.1)};
        case S::placeholder:
            return {Color(0, 0, 0, 0.25), Color(1, 1, 1, 0.25)};
        case S::separator:
            return {Color(0, 0, 0, 0.1), Color(1, 1, 1, 0.1)};
        case S::windowBackground:
            return {Color::rgb8(236, 236, 236), Color::rgb8(41, 41, 41)};
        case S::controlBackground:
            return {Color::rgb8(255, 255, 255), Color::rgb8(30, 30, 30)};
        case S::sidebarBackground:
            return {Color::rgb8(226, 224, 226), Color::rgb8(46, 44, 48)};
        case S::sectionBackground:
            return {Color(0, 0, 0, 0.028), Color(1, 1, 1, 0.04)};
        case S::sectionBorder:
            return {Color(0, 0, 0, 0.06), Color(1, 1, 1, 0.07)};
        case S::controlFill:
            return {Color(0, 0, 0, 0.09), Color(1, 1, 1, 0.14)};
        case S::controlBezel:
            return {Color::rgb8(255, 255, 255), Color(1, 1, 1, 0.2)};
        case S::selectedContentBackground:
            return {Color::rgb8(0, 100, 225), Color::rgb8(0, 88, 208)};
        case S::shadow:
            return {Color(0, 0, 0, 0.25), Color(0, 0, 0, 0.5)};
        }
        return {Color(), Color()};
    }

    // Standard sRGB transfer curves. `toGamma` clamps first, so channels that come back out of
    // gamut from Oklab end up in 0…1 before the power is taken.
    double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
    double toGamma(double c)
    {
        c = std::clamp(c, 0.0, 1.0);
        return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    }

    struct Lab {
        double L, a, b;
    };
    // Linearises, applies the LMS matrix, takes cube roots, then applies the Lab matrix. Alpha is
    // not carried here; `fromOklab` takes it separately.
    Lab toOklab(const Color& c)
    {
        double r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
        double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
        double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
        double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
        return {
            0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
    }
    Color fromOklab(const Lab& lab, double alpha)
    {
        double l = lab.L + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
        double m = lab.L - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
        double s = lab.L - 0.0894841775 * lab.a - 1.2914855480 * lab.b;
        // Undoes the cube root taken in `toOklab` before converting back to linear sRGB.
        l = l * l * l, m = m * m * m, s = s * s * s;
        return Color(
            toGamma(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            toGamma(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            toGamma(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s), alpha);
    }
}

// Plain colours on both sides resolve to themselves, so resolving with the light scheme here loses
// nothing. Otherwise `sys` is set only so the colour counts as adaptive. `resolved` checks `m_mix`
// first, so the `primary` pair is never used for it.
Color Color::mix(const Color& other, double t) const
{
    Color c;
    c.m_mix = std::make_shared<Mix>(Mix {*this, other, t});
    if (!isSystem() && !other.isSystem() && !m_mix && !other.m_mix)
        return c.resolved(ColorScheme::light);
    c.sys = System::primary; // marks it adaptive; the recipe decides
    return c;
}

// Resolves recursively through nested mixes and interpolates L, a, b and alpha linearly. Example:
// mixing white and black at 0.5 gives L = 0.5. Cubing gives 0.125 linear, which comes out as a
// grey of about 0.389 in sRGB, not 0.5.
Color Color::resolved(ColorScheme scheme) const
{
    if (m_mix) {
        Color x = m_mix->a.resolved(scheme), y = m_mix->b.resolved(scheme);
        Lab p = toOklab(x), q = toOklab(y);
        double t = m_mix->t;
        Color out
            = fromOklab({p.L + (q.L - p.L) * t, p.a + (q.a - p.a) * t, p.b + (q.b - p.b) * t}, x.a + (y.a - x.a) * t);
        // The mixed colour's own alpha scales the interpolated alpha, as in the system case below.
        out.a *= a;
        return out;
    }
    if (sys == System::none)
        return *this;
    Pair p = systemPair(sys);
    Color c = scheme == ColorScheme::dark ? p.dark : p.light;
    // Example: `secondary` with alpha 0.5 in the dark scheme gives 0.55 × 0.5 = 0.275.
    c.a *= a;
    return c;
}

// Mixes compare by recipe pointer. Two mixes built separately from the same inputs are therefore
// unequal, while copies of one mix are equal.
bool operator==(const Color& x, const Color& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a && x.sys == y.sys && x.m_mix == y.m_mix;
}

// Interpolates the stored components directly, with no scheme resolution and no Oklab. The result
// is built from the four channels only, so system identity and mix recipes are dropped.
Color lerp(const Color& a, const Color& b, double t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Spaces stops evenly. Three colours land at 0, 0.5 and 1, a single colour sits at 0, and an empty
// list gives no stops.
Gradient Gradient::colors(std::vector<Color> colors)
{
    Gradient g;
    size_t n = colors.size();
    for (size_t i = 0; i < n; ++i)
        g.stops.push_back({colors[i], n > 1 ? double(i) / double(n - 1) : 0.0});
    return g;
}

Paint Paint::linear(Gradient g, UnitPoint start, UnitPoint end)
{
    Paint p;
    p.m_kind = Kind::linear;
    p.m_gradient = std::move(g);
    p.m_start = start;
    p.m_end = end;
    return p;
}

Paint Paint::radial(Gradient g, UnitPoint center, double startRadius, double endRadius)
{
    Paint p;
    p.m_kind = Kind::radial;
    p.m_gradient = std::move(g);
    p.m_start = center;
    p.m_r0 = startRadius;
    p.m_r1 = endRadius;
    return p;
}

// Reuses `m_start` for the centre, as `radial` does, and `m_r0` for the start angle in degrees.
Paint Paint::angular(Gradient g, UnitPoint center, double startDegrees)
{
    Paint p;
    p.m_kind = Kind::angular;
    p.m_gradient = std::move(g);
    p.m_start = center;
    p.m_r0 = startDegrees;
    return p;
}

Paint Paint::material(Material m)
{
    Paint p;
    p.m_kind = Kind::material;
    p.m_material = m;
    return p;
}

// The top stop is the colour mixed 18% toward white. When `c` is a system colour, this mix keeps
// the gradient adaptive to the scheme.
Paint Paint::standardGradient(Color c)
{
    return linear(Gradient {{{c.mix(Color::white(), 0.18), 0}, {c, 1}}}, UnitPoint::top(), UnitPoint::bottom());
}

// Multiplies rather than replaces, so calls compound: `opacity(0.5).opacity(0.5)` leaves a quarter
// of the original opacity.
Paint Paint::opacity(double o) const
{
    Paint p = *this;
    p.m_opacity *= o;
    return p;
}

// Returns a flat grey whose alpha depends on the material and whose level depends on the scheme.
// Only `bar` also changes the grey level. A material the switch does not list keeps alpha 0.8.
Color materialColor(Material m, ColorScheme scheme)
{
    bool dark = scheme == ColorScheme::dark;
    double base = dark ? 0.16 : 0.97;
    double alpha = 0.8;
    switch (m) {
    case Material::ultraThin:
        alpha = 0.55;
        break;
    case Material::thin:
        alpha = 0.7;
        break;
    case Material::regular:
        alpha = 0.82;
        break;
    case Material::thick:
        alpha = 0.9;
        break;
    case Material::ultraThick:
        alpha = 0.96;
        break;
    case Material::bar:
        alpha = 0.88;
        base = dark ? 0.2 : 0.94;
        break;
    }
    return Color::white(base, alpha);
}

// The tint's alpha comes from the light or dark column of the material's row. `regular`, and any
// material the switch does not list, keep the default row of 26, 0.6 and 0.62. The second field of
// the result is always 1.8.
MaterialLook materialLook(Material m, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    // Light materials lighten what shows through them, dark ones darken it.
    const double base = dark ? 0.12 : 0.98;
    struct Row {
        double radius, light, dark;
    };
    Row row {26, 0.6, 0.62};
    switch (m) {
    case Material::ultraThin:
        row = {18, 0.32, 0.38};
        break;
    case Material::thin:
        row = {22, 0.46, 0.5};
        break;
    case Material::regular:
        break;
    case Material::thick:
        row = {28, 0.7, 0.72};
        break;
    case Material::ultraThick:
        row = {30, 0.82, 0.84};
        break;
    case Material::bar:
        row = {24, 0.66, 0.68};
        break;
    }
    return {row.radius, 1.8, Color::white(base, dark ? row.dark : row.light)};
}

} // namespace irvo::ui
