/*
 * Implements timing curves (cubic Bézier eases and damped springs), the per-thread animation
 * transaction, view transition builders and symbol-effect motion. Factories build an Animation and
 * each modifier returns a changed copy. progress() takes elapsed time through delay, speed and
 * repetition before once() evaluates a single run. withAnimation and withoutAnimation push a
 * TransactionScope that points a thread-local at its state for the duration of the body, so the
 * currentTransaction queries see the innermost call. SymbolEffect::parse turns a dotted name into
 * flags that timing, scale, opacity and layerOpacity read.
 */
#include "ui/Animation.h"

#include "base/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace irvo::ui {

namespace {
    struct TransactionState {
        std::optional<Animation> animation;
        bool disabled = false;
    };
    // Null outside any scope; otherwise it points at the innermost live scope's stack-held state.
    thread_local TransactionState* t_transaction = nullptr;

    double cubicBezier(double x1, double y1, double x2, double y2, double x)
    {
        // Solve for the curve parameter whose x is `x` (Newton, then bisection).
        auto bx = [&](double t) { return 3 * (1 - t) * (1 - t) * t * x1 + 3 * (1 - t) * t * t * x2 + t * t * t; };
        auto by = [&](double t) { return 3 * (1 - t) * (1 - t) * t * y1 + 3 * (1 - t) * t * t * y2 + t * t * t; };
        // Bisection on the curve parameter, starting at t = x; bx rises monotonically here because
        // every control x passed in lies in [0,1].
        double lo = 0, hi = 1, t = x;
        for (int i = 0; i < 30; ++i) {
            double v = bx(t);
            if (std::abs(v - x) < 1e-6)
                break;
            if (v < x)
                lo = t;
            else
                hi = t;
            t = (lo + hi) / 2;
        }
        return by(t);
    }

    // Displacement from the target (starting at -1, at rest) of a unit-mass spring.
    double springDisplacement(double response, double zeta, double t)
    {
        double w0 = 2 * std::numbers::pi / response;
        // Each branch starts at -1 with zero velocity; b is chosen so the underdamped derivative
        // cancels at t = 0.
        if (zeta < 1) {
            double wd = w0 * std::sqrt(1 - zeta * zeta);
            double b = -zeta * w0 / wd;
            return std::exp(-zeta * w0 * t) * (-std::cos(wd * t) + b * std::sin(wd * t));
        }
        if (zeta == 1)
            return (-1 - w0 * t) * std::exp(-w0 * t);
        double s = std::sqrt(zeta * zeta - 1);
        double r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
        // c1 + c2 = -1 fixes the start, and c1·r1 + c2·r2 = 0 makes the start velocity zero.
        double c1 = r2 / (r1 - r2), c2 = -1 - c1;
        return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }

    double springSettleTime(double response, double zeta)
    {
        // The first time after which the displacement stays under 0.1%.
        double step = response / 120;
        double lastOutside = 0;
        for (double t = 0; t < 20; t += step) {
            if (std::abs(springDisplacement(response, zeta, t)) >= 0.001)
                lastOutside = t;
            else if (t - lastOutside > response)
                break;
        }
        return lastOutside + step;
    }
}

Animation Animation::spring(double response, double dampingFraction, double blendDuration)
{
    Animation a(Curve::spring, 0);
    // A floor on response keeps 2π/response finite, and a negative damping fraction is treated as
    // undamped.
    a.m_response = std::max(response, 1e-3);
    a.m_damping = std::max(dampingFraction, 0.0);
    a.m_blend = blendDuration;
    a.m_duration = springSettleTime(a.m_response, a.m_damping);
    return a;
}

Animation Animation::delay(double seconds) const
{
    Animation a = *this;
    a.m_delay += seconds;
    return a;
}

Animation Animation::speed(double factor) const
{
    Animation a = *this;
    // Non-positive factors are ignored, and factors compound, so speed(2).speed(3) runs 6× faster.
    a.m_speed *= factor > 0 ? factor : 1;
    return a;
}

Animation Animation::repeatForever(bool autoreverses) const
{
    Animation a = *this;
    a.m_repeat = -1;
    a.m_autoreverses = autoreverses;
    return a;
}

Animation Animation::repeatCount(int count, bool autoreverses) const
{
    Animation a = *this;
    // Counts below 1 become a single run.
    a.m_repeat = std::max(count, 1);
    a.m_autoreverses = autoreverses;
    return a;
}

double Animation::once(double t) const
{
    if (t <= 0)
        return 0;
    switch (m_curve) {
    case Curve::spring:
        // At m_duration this snaps to exactly 1, which drops the remaining <0.1% offset; before
        // that a spring may exceed 1 by overshooting.
        return t >= m_duration ? 1 : 1 + springDisplacement(m_response, m_damping, t);
    case Curve::linear:
        // A zero duration never divides, because any t > 0 already satisfies t >= 0.
        return t >= m_duration ? 1 : t / m_duration;
    case Curve::easeIn:
        return t >= m_duration ? 1 : cubicBezier(0.42, 0, 1, 1, t / m_duration);
    case Curve::easeOut:
        return t >= m_duration ? 1 : cubicBezier(0, 0, 0.58, 1, t / m_duration);
    case Curve::easeInOut:
        return t >= m_duration ? 1 : cubicBezier(0.42, 0, 0.58, 1, t / m_duration);
    }
    return 1;
}

double Animation::progress(double t) const
{
    // The delay is measured in real seconds and is not scaled by speed.
    t = (t - m_delay) * m_speed;
    if (t <= 0)
        return 0;
    double d = m_duration;
    if (m_repeat == 1 || d <= 0)
        return once(t);
    // Example: duration 1 with repeatCount(3, true) at t = 1.5 gives run 1, which plays backwards
    // as 1 − once(0.5); at t = 3.2 the run count reaches 3, and an odd count ends at 1.
    double run = std::floor(t / d);
    if (m_repeat > 0 && run >= m_repeat)
        return (m_autoreverses && m_repeat % 2 == 0) ? 0 : 1;
    double local = t - run * d;
    bool backwards = m_autoreverses && (int64_t(run) % 2 == 1);
    double p = once(local);
    return backwards ? 1 - p : p;
}

double Animation::totalDuration() const
{
    if (m_repeat < 0)
        return infinity;
    // Example: duration 0.35, 2 runs, speed 2 and delay 0.1 give 0.1 + 0.35 = 0.45 s.
    return m_delay + m_duration * m_repeat / m_speed;
}

bool Animation::isFinished(double t) const { return t >= totalDuration(); }

namespace {
    struct TransactionScope {
        TransactionState state;
        TransactionState* saved;
        // The previous pointer is restored on destruction, including when the body throws, so
        // nesting unwinds in order.
        explicit TransactionScope(TransactionState s)
            : state(std::move(s))
            , saved(t_transaction)
        {
            t_transaction = &state;
        }
        ~TransactionScope() { t_transaction = saved; }
    };
}

void withAnimation(const Animation& animation, const std::function<void()>& body)
{
    TransactionScope scope({animation, false});
    body();
}

void withAnimation(const std::function<void()>& body) { withAnimation(Animation::standard(), body); }

void withAnimation(const Animation& animation, const std::function<void()>& body, std::function<void()> completion)
{
    // The body runs synchronously first, and the completion is then timed from that point.
    withAnimation(animation, body);
    if (!completion)
        return;
    double seconds = animation.totalDuration();
    if (!std::isfinite(seconds))
        return; // a repeating animation never completes
    base::RunLoop* loop = base::RunLoop::mainIfAny();
    // Without a main loop the completion runs immediately rather than being dropped.
    if (!loop) {
        completion();
        return;
    }
    loop->postAfter(base::seconds(seconds), std::move(completion));
}

void withoutAnimation(const std::function<void()>& body)
{
    // A withAnimation nested inside replaces this state, turning animation back on for its own
    // body.
    TransactionScope scope({std::nullopt, true});
    body();
}

std::optional<Animation> currentTransactionAnimation()
{
    return t_transaction ? t_transaction->animation : std::nullopt;
}

bool currentTransactionDisablesAnimation() { return t_transaction && t_transaction->disabled; }

Transition Transition::scaled(double factor, UnitPoint anchor)
{
    Transition t;
    t.kind = Kind::scale;
    t.scale = factor;
    t.anchor = anchor;
    return t;
}

Transition Transition::move(Edges edge)
{
    Transition t;
    t.kind = Kind::move;
    t.edge = edge;
    return t;
}

Transition Transition::offsetBy(Point p)
{
    Transition t;
    t.kind = Kind::offset;
    t.offset = p;
    return t;
}

Transition Transition::asymmetric(Transition insertion, Transition removal)
{
    Transition t;
    t.kind = Kind::asymmetric;
    t.parts = {std::move(insertion), std::move(removal)};
    return t;
}

Transition Transition::modifier(std::function<Effect(double)> effect)
{
    Transition t;
    t.kind = Kind::modifier;
    t.effect = std::move(effect);
    return t;
}

Transition Transition::animation(const Animation& animation) const
{
    Transition t = *this;
    t.ownAnimation = animation;
    return t;
}

std::optional<Animation> Transition::animationFor(bool removing) const
{
    if (ownAnimation)
        return ownAnimation;
    // Own timing wins; an asymmetric transition defers to the part for its direction, and a
    // combined one to the first part that has any.
    if (kind == Kind::asymmetric && parts.size() == 2)
        return parts[removing ? 1 : 0].animationFor(removing);
    if (kind == Kind::combined)
        for (const auto& part : parts)
            if (auto a = part.animationFor(removing))
                return a;
    return std::nullopt;
}

Transition Transition::combined(Transition other) const
{
    Transition t;
    t.kind = Kind::combined;
    // Chaining a.combined(b).combined(c) nests into a tree of pairs rather than a flat list.
    t.parts = {*this, std::move(other)};
    return t;
}

SymbolEffect SymbolEffect::parse(const std::string& name)
{
    SymbolEffect e;
    auto has = [&](std::string_view option) {
        // An option matches only as a whole dot-separated component after the first one, so
        // "bounce.repeating" matches but "bounce.repeatingX" and "repeating" do not.
        for (size_t at = name.find(option); at != std::string::npos; at = name.find(option, at + 1)) {
            const size_t end = at + option.size();
            if (at > 0 && name[at - 1] == '.' && (end == name.size() || name[end] == '.'))
                return true;
        }
        return false;
    };
    auto is = [&](std::string_view base) {
        // The base must be followed by the end of the name or a dot, so "bounceUp" is not a
        // bounce; unknown names keep Kind::none.
        return name.starts_with(base) && (name.size() == base.size() || name[base.size()] == '.');
    };
    if (is("bounce")) {
        e.kind = Kind::bounce;
        e.repeating = has("repeating");
    } else if (is("pulse")) {
        e.kind = Kind::pulse;
    } else if (is("variableColor")) {
        e.kind = Kind::variableColor;
        e.iterative = has("iterative");
        e.reversing = has("reversing");
        e.hidesInactiveLayers = has("hideInactiveLayers");
    } else if (is("replace")) {
        e.kind = Kind::replace;
    }
    return e;
}

Animation SymbolEffect::timing() const
{
    if (!isIndefinite())
        return Animation::linear(bounceDuration);
    // Indefinite effects get 1 s linear runs with no reversing; their look comes from the time
    // functions below rather than from this progress.
    return Animation::linear(1).repeatForever(false);
}

namespace {
    // A spring's answer to a kick: zero at both ends of one bounce, its peak
    // scaled to 1 and a small dip below zero after it.
    double bounceShape(double t)
    {
        if (t <= 0 || t >= SymbolEffect::bounceDuration)
            return 0;
        // Two half periods of the damped swing end exactly at the bounce's end.
        const double wd = 2 * std::numbers::pi / SymbolEffect::bounceDuration;
        const double zeta = 0.5;
        const double decay = wd * zeta / std::sqrt(1 - zeta * zeta);
        // The curve's derivative is zero where tan(wd·t) = wd/decay; dividing by the value there
        // makes the peak exactly 1, and the second half period gives the dip.
        const double peakAt = std::atan(wd / decay) / wd;
        const double peak = std::exp(-decay * peakAt) * std::sin(wd * peakAt);
        return std::exp(-decay * t) * std::sin(wd * t) / peak;
    }
}

double SymbolEffect::scale(double t) const
{
    if (kind != Kind::bounce)
        return 1;
    if (repeating)
        t = std::fmod(std::max(t, 0.0), repeatingBouncePeriod);
    return 1 + bouncePeak * bounceShape(t);
}

double SymbolEffect::opacity(double t) const
{
    if (kind != Kind::pulse || t <= 0)
        return 1;
    // A raised cosine: at t = 0.75 the wave is 1 and opacity bottoms at 0.35, returning to 1 at
    // 1.5 s.
    const double wave = (1 - std::cos(2 * std::numbers::pi * t / pulsePeriod)) / 2;
    return 1 - (1 - pulseLowest) * wave;
}

double SymbolEffect::layerOpacity(double t, int layer, int layers) const
{
    if (kind != Kind::variableColor || layers <= 0 || t < 0)
        return 1;
    const double n = layers;
    const double steps = t / layerStep;
    double lit;
    if (iterative) {
        // A lit layer walks across, one step per layer, and off the end (or back).
        double at;
        // Reversing bounces the lit position between 0 and n−1 over 2(n−1) steps; otherwise it
        // starts at −1 (none lit) and runs to n−1 before wrapping.
        if (reversing && layers > 1)
            at = n - 1 - std::abs(std::fmod(steps, 2 * (n - 1)) - (n - 1));
        else
            at = std::fmod(steps, n + 1) - 1;
        // Brightness falls linearly with distance: with n = 3 at t = 0.3, at is 0.5 and layers 0
        // and 1 are each half lit.
        lit = std::max(0.0, 1 - std::abs(at - layer));
    } else {
        // The layers fill up one after another, then go out together (or empty backwards).
        if (reversing) {
            // The fill level rises 0→n and falls back over 2n steps, and each layer shows the part
            // of the level above its index.
            const double level = n - std::abs(std::fmod(steps, 2 * n) - n);
            lit = std::clamp(level - layer, 0.0, 1.0);
        } else {
            const double at = std::fmod(steps, n + 2);
            // Layers fill over n steps, then all fade together over two more steps, from 1 at at =
            // n to 0 at n+2.
            lit = at < n ? std::clamp(at - layer, 0.0, 1.0) : 1 - (at - n) / 2;
        }
    }
    // Unlit layers sit at the dimmed floor, or are hidden, and lit maps linearly from that floor
    // up to 1.
    const double inactive = hidesInactiveLayers ? 0.0 : dimmedLayer;
    return inactive + (1 - inactive) * lit;
}

} // namespace irvo::ui
