#pragma once

#include "ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::ui {

// A timing curve: the fraction of a change shown `t` seconds after it started.
// Springs have unit mass, stiffness (2π/response)² and damping 4π·ζ/response, and
// may overshoot; the rest end after their duration.
class Animation {
public:
    enum class Curve : uint8_t {
        linear,
        easeIn,
        easeOut,
        easeInOut,
        spring,
    };

    static Animation linear(double duration = 0.35) { return Animation(Curve::linear, duration); }
    static Animation easeIn(double duration = 0.35) { return Animation(Curve::easeIn, duration); }
    static Animation easeOut(double duration = 0.35) { return Animation(Curve::easeOut, duration); }
    static Animation easeInOut(double duration = 0.35) { return Animation(Curve::easeInOut, duration); }
    static Animation spring(double response = 0.5, double dampingFraction = 0.825, double blendDuration = 0);
    // The platform's default animation (a critically damped spring).
    static Animation standard() { return spring(0.55, 1.0); }

    Animation delay(double seconds) const;
    Animation speed(double factor) const;
    Animation repeatForever(bool autoreverses = true) const;
    Animation repeatCount(int count, bool autoreverses = true) const;

    // Progress `t` seconds after the change (delay included): 0 before, 1 after the end.
    double progress(double t) const;
    bool isFinished(double t) const;
    // Seconds until the end (delay included); infinity when repeating forever.
    double totalDuration() const;

    Curve curve() const { return m_curve; }
    double duration() const { return m_duration; }
    double response() const { return m_response; }
    double dampingFraction() const { return m_damping; }
    double blendDuration() const { return m_blend; }
    double delaySeconds() const { return m_delay; }
    bool repeatsForever() const { return m_repeat < 0; }

    friend bool operator==(const Animation&, const Animation&) = default;

private:
    Animation(Curve c, double duration)
        : m_curve(c)
        , m_duration(duration)
    {
    }
    double once(double t) const; // one run, without delay or repetition

    Curve m_curve = Curve::easeInOut;
    double m_duration = 0.35; // springs: their settling time
    double m_response = 0;
    double m_damping = 0;
    double m_blend = 0;
    double m_delay = 0;
    double m_speed = 1;
    int m_repeat = 1; // runs; -1 forever
    bool m_autoreverses = false;
};

// Runs `body` as one transaction: the view changes it causes animate with `animation`.
void withAnimation(const Animation& animation, const std::function<void()>& body);
void withAnimation(const std::function<void()>& body);
// As above; `completion` runs on the main loop once the animation has ended.
void withAnimation(const Animation& animation, const std::function<void()>& body, std::function<void()> completion);
// Runs `body` with animations turned off for the changes it causes.
void withoutAnimation(const std::function<void()>& body);
// The animation of the transaction running on this thread, if any.
std::optional<Animation> currentTransactionAnimation();
bool currentTransactionDisablesAnimation();

// How a view enters and leaves when it is inserted or removed under an animation.
struct Transition {
    enum class Kind : uint8_t {
        identity,
        opacity,
        scale,
        move,
        offset,
        combined,
        asymmetric,
        modifier,
    };
    // What a modifier transition draws at an amount: 0 at rest, 1 fully away;
    // `blur` is a radius in points.
    struct Effect {
        double scaleX = 1;
        double scaleY = 1;
        UnitPoint anchor = UnitPoint::center();
        double opacity = 1;
        double blur = 0;
    };
    Kind kind = Kind::identity;
    double scale = 1;
    UnitPoint anchor = UnitPoint::center();
    Edges edge = Edges::top;
    Point offset {};
    std::vector<Transition> parts {}; // combined: all; asymmetric: insertion, removal
    std::function<Effect(double amount)> effect {}; // modifier
    // The transition's own timing, used in place of the change's animation.
    std::optional<Animation> ownAnimation {};

    static Transition identity() { return {}; }
    static Transition opacity()
    {
        Transition t;
        t.kind = Kind::opacity;
        return t;
    }
    static Transition scaled(double factor = 0, UnitPoint anchor = UnitPoint::center());
    static Transition move(Edges edge);
    static Transition offsetBy(Point p);
    static Transition asymmetric(Transition insertion, Transition removal);
    static Transition modifier(std::function<Effect(double amount)> effect);
    Transition combined(Transition other) const;
    // This transition, timed by `animation` whatever animation the change has.
    Transition animation(const Animation& animation) const;
    // The timing a view entering (or leaving) with this transition takes, if its own.
    std::optional<Animation> animationFor(bool removing) const;
};

// How a view's content (text, symbol) changes in place under an animation.
enum class ContentTransition : uint8_t {
    identity,
    opacity,
    interpolate,
    numericText,
    numericTextCountsDown,
    symbolReplace,
};

// What a symbol effect, named as `View::symbolEffect` takes it, does to a glyph
// `t` seconds after it started. A bounce ends; a repeating bounce, a pulse and
// variable colour run while they are active.
struct SymbolEffect {
    enum class Kind : uint8_t {
        none, // a name the kit does not draw
        bounce,
        pulse,
        variableColor,
        replace, // drawn by the image's change of symbol, not over time
    };
    Kind kind = Kind::none;
    bool repeating = false; // bounce
    bool iterative = false; // variable colour: one layer at a time, else filling up
    bool reversing = false; // variable colour: back and forth
    bool hidesInactiveLayers = false; // variable colour: unlit layers hidden, else dimmed

    static SymbolEffect parse(const std::string& name);
    // Whether it runs over time (everything but `none` and `replace`).
    bool isTimed() const { return kind == Kind::bounce || kind == Kind::pulse || kind == Kind::variableColor; }
    bool isIndefinite() const { return isTimed() && !(kind == Kind::bounce && !repeating); }
    // The timing of one run; indefinite effects repeat for ever.
    Animation timing() const;
    // The glyph's scale (a bounce: up and back on a spring, 1 at rest).
    double scale(double t) const;
    // The glyph's opacity factor (a pulse).
    double opacity(double t) const;
    // The opacity factor of variable layer `layer` of `layers`.
    double layerOpacity(double t, int layer, int layers) const;

    // One bounce: up to its peak and back, a little under, and at rest.
    static constexpr double bounceDuration = 0.485;
    static constexpr double bouncePeak = 0.2;
    static constexpr double repeatingBouncePeriod = 1.1;
    static constexpr double pulsePeriod = 1.5;
    static constexpr double pulseLowest = 0.35;
    static constexpr double layerStep = 0.2; // seconds per variable layer
    static constexpr double dimmedLayer = 0.35;
};

} // namespace irvo::ui
