#pragma once

#include "ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace irvo::ui {

enum class ColorScheme : uint8_t { light, dark };

// A colour: either plain sRGB, or one of the system's adaptive colours, which
// resolve differently in light and dark appearance. Opacity multiplies.
class Color {
public:
    enum class System : uint8_t {
        none,
        // Named adaptive colours.
        red,
        orange,
        yellow,
        green,
        mint,
        teal,
        cyan,
        blue,
        indigo,
        purple,
        pink,
        brown,
        gray,
        // Hierarchical label colours and the accent.
        primary,
        secondary,
        tertiary,
        quaternary,
        accent,
        // Surfaces.
        separator,
        windowBackground,
        controlBackground,
        sidebarBackground,
        sectionBackground,
        sectionBorder,
        controlFill,
        controlBezel,
        selectedContentBackground,
        placeholder,
        shadow,
    };

    Color() = default;
    Color(double r, double g, double b, double a = 1)
        : r(r)
        , g(g)
        , b(b)
        , a(a)
    {
    }
    static Color rgb8(int r, int g, int b, double a = 1) { return Color(r / 255.0, g / 255.0, b / 255.0, a); }
    static Color white(double w, double a = 1) { return Color(w, w, w, a); }
    static Color system(System s, double opacity = 1)
    {
        Color c;
        c.sys = s;
        c.a = opacity;
        return c;
    }

    static Color black() { return Color(0, 0, 0); }
    static Color white() { return Color(1, 1, 1); }
    static Color clear() { return Color(0, 0, 0, 0); }
    static Color red() { return system(System::red); }
    static Color orange() { return system(System::orange); }
    static Color yellow() { return system(System::yellow); }
    static Color green() { return system(System::green); }
    static Color mint() { return system(System::mint); }
    static Color teal() { return system(System::teal); }
    static Color cyan() { return system(System::cyan); }
    static Color blue() { return system(System::blue); }
    static Color indigo() { return system(System::indigo); }
    static Color purple() { return system(System::purple); }
    static Color pink() { return system(System::pink); }
    static Color brown() { return system(System::brown); }
    static Color gray() { return system(System::gray); }
    static Color primary() { return system(System::primary); }
    static Color secondary() { return system(System::secondary); }
    static Color tertiary() { return system(System::tertiary); }
    static Color quaternary() { return system(System::quaternary); }
    static Color accent() { return system(System::accent); }
    static Color separator() { return system(System::separator); }
    static Color windowBackground() { return system(System::windowBackground); }

    Color opacity(double o) const
    {
        Color c = *this;
        c.a *= o;
        return c;
    }
    // Mixes in perceptual (OKLab) space; `t` = 0 gives this colour, 1 gives `other`.
    Color mix(const Color& other, double t) const;

    bool isSystem() const { return sys != System::none; }
    // The plain sRGB colour in an appearance (adaptive colours looked up, mixes evaluated).
    Color resolved(ColorScheme scheme) const;

    friend bool operator==(const Color& x, const Color& y);

    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    System sys = System::none;

private:
    struct Mix;
    std::shared_ptr<const Mix> m_mix;
};

// Interpolates two plain colours component by component (for animations).
Color lerp(const Color& a, const Color& b, double t);

struct GradientStop {
    Color color {};
    double location = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Gradient {
    std::vector<GradientStop> stops {};
    friend bool operator==(const Gradient&, const Gradient&) = default;
    // Evenly spaced colours.
    static Gradient colors(std::vector<Color> colors);
};

enum class Material : uint8_t {
    ultraThin,
    thin,
    regular,
    thick,
    ultraThick,
    bar,
};

// What fills or strokes a shape or colours text: a colour, a gradient or a
// material. Hierarchical styles are the system label colours; `foreground`
// stands for the style inherited from the environment.
class Paint {
public:
    enum class Kind : uint8_t {
        color,
        linear,
        radial,
        angular,
        material,
        foreground,
    };

    Paint()
        : m_kind(Kind::foreground)
    {
    }
    Paint(Color c)
        : m_kind(Kind::color)
        , m_color(c)
    {
    }
    static Paint linear(Gradient g, UnitPoint start, UnitPoint end);
    static Paint radial(Gradient g, UnitPoint center, double startRadius, double endRadius);
    static Paint angular(Gradient g, UnitPoint center, double startDegrees = 0);
    static Paint material(Material m);
    static Paint foreground() { return Paint(); }
    // The system's subtle top-to-bottom gradient of a colour.
    static Paint standardGradient(Color c);

    Paint opacity(double o) const;

    Kind kind() const { return m_kind; }
    const Color& color() const { return m_color; }
    const Gradient& gradient() const { return m_gradient; }
    UnitPoint start() const { return m_start; }
    UnitPoint end() const { return m_end; }
    double startRadius() const { return m_r0; }
    double endRadius() const { return m_r1; }
    Material materialKind() const { return m_material; }
    double alpha() const { return m_opacity; }

    friend bool operator==(const Paint&, const Paint&) = default;

private:
    Kind m_kind;
    Color m_color;
    Gradient m_gradient;
    UnitPoint m_start {};
    UnitPoint m_end {};
    double m_r0 = 0;
    double m_r1 = 0;
    Material m_material = Material::regular;
    double m_opacity = 1;
};

// The fill colour of a material in an appearance where nothing is known of what
// lies beneath it (a view drawn on its own, off screen): an even, nearly opaque
// wash.
Color materialColor(Material m, ColorScheme scheme);

// How a material is drawn over what lies beneath it on the screen: that backdrop
// blurred (`blurRadius` points, the spread of the Gaussian it stands for),
// its colours boosted by `saturation`, then `tint` laid over it. Thinner
// materials blur a little less and tint less; thicker ones more.
struct MaterialLook {
    double blurRadius = 0;
    double saturation = 1;
    Color tint {};
};
MaterialLook materialLook(Material m, ColorScheme scheme);

} // namespace irvo::ui
