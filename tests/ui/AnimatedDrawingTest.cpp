/*
 * Renders animated views through the UI fixture's host, steps the fixture's clock with settle and
 * advance, and compares pixel measurements of frames taken at the start, the middle and past the
 * end. Switched rebuilds a view from a bool property, so flipping it inside withAnimation, or
 * under an implicit animation, starts the transition under test; a fresh host built with the final
 * value gives the still end state that the animated end must equal exactly. Small helpers measure
 * darkness, mean difference and the leftmost inked column on greyscale pictures, and middle frames
 * are written as PNGs to the output directory.
 */
#include "UiFixture.h"

#include "ui/Symbols.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace irvo;
using namespace irvo::ui;

// What the kit draws while an animation runs, rather than only records: the
// in-between of content transitions, symbol effects and a component's own
// numbers, each checked in the middle of its animation and at its end.

namespace {

class AnimatedDrawingTest : public test::UiFixture {
protected:
    // A view of `on`, rebuilt when it changes.
    struct Switched : Component {
        // Keeps a pointer to the property rather than a copy, so the property must outlive the
        // component; each test's local does.
        Switched(base::Property<bool>& on, std::function<View(bool)> make)
            : on(&on)
            , make(std::move(make))
        {
        }
        base::Property<bool>* on;
        std::function<View(bool)> make;
        // Calls make with the property's current value each time the body is built.
        View body(Context&) const override { return make(on->get()); }
    };

    // How dark a pixel is: 0 white, 1 black.
    static double ink(const Bitmap& b, Point p) { return 1 - b.colorAt(p).r; }
    // The mean difference of two pictures of one size.
    static double difference(const Bitmap& a, const Bitmap& b)
    {
        // Sums the absolute red, green and blue differences of each pixel, so the mean lies
        // between 0 and 3; b must be at least as large as a, since a's size drives the loops.
        double sum = 0;
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth(); ++x) {
                Color p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
            }
        return sum / (a.pixelWidth() * a.pixelHeight());
    }
    // The leftmost column with any ink at all.
    static int leftmostInk(const Bitmap& b, double threshold = 0.02)
    {
        // Scans column by column from the left and returns the width when no pixel is darker than
        // the threshold, so a blank picture counts as having no ink anywhere.
        for (int x = 0; x < b.pixelWidth(); ++x)
            for (int y = 0; y < b.pixelHeight(); ++y)
                if (1 - b.pixel(x, y).r > threshold)
                    return x;
        return b.pixelWidth();
    }
    // Writes into the fixture's output directory; a failed write fails the test.
    void write(const Bitmap& b, const std::string& name) { ASSERT_TRUE(b.writePNG(outputDir() / name)); }
};

// A shape whose left edge stands `inset` points in: a custom outline with a number that animates.
Shape insetShape(double inset)
{
    Shape s;
    s.kind = Shape::Kind::custom;
    // The static outline, used when nothing animates.
    s.custom = [inset](const Rect& r) { return Path().addRect({r.x + inset, r.y, r.width - inset, r.height}); };
    // Exposes the inset as the shape's single animatable number; customAt receives the
    // interpolated value in d[0], so animating the inset from 0 to 60 draws the left edge at 30
    // half way.
    s.animatableData = {inset};
    s.customAt = [](const Rect& r, const std::vector<double>& d) {
        return Path().addRect({r.x + d[0], r.y, r.width - d[0], r.height});
    };
    return s;
}

// A bar drawn by a canvas as wide as its component's number.
struct WidthBar : Component {
    explicit WidthBar(double width)
        : width(width)
    {
    }
    double width;
    // The width is the component's only animatable number; in-between values come back through
    // setAnimatableData.
    std::vector<double> animatableData() const { return {width}; }
    void setAnimatableData(const std::vector<double>& values) { width = values.at(0); }
    View body(Context&) const override
    {
        // The width is copied into the canvas closure so the drawing uses the value the body was
        // built with.
        double w = width;
        return Canvas([w](GraphicsContext& g, Size s) {
            g.fill(Path().addRect({0, 0, w, s.height}), Paint(Color::black()));
        });
    }
};

} // namespace

TEST_F(AnimatedDrawingTest, ContentTransitionsDrawTheInBetweenAndBlurWhereTheyShould)
{
    struct Case {
        const char* name;
        ContentTransition transition;
        bool blurs;
    };
    const std::vector<Case> cases {
        {"numeric", ContentTransition::numericText, true},
        {"countdown", ContentTransition::numericTextCountsDown, true},
        {"interpolate", ContentTransition::interpolate, true},
        {"opacity", ContentTransition::opacity, false},
    };
    // Makes a view maker for one transition: "11" turning into "18", bold black on white in a 120
    // × 60 frame.
    auto text = [](ContentTransition t) {
        return [t](bool on) {
            return View(Text(on ? "18" : "11")
                            .font(Font::system(40, FontWeight::bold))
                            .foregroundColor(Color::black())
                            .contentTransition(t))
                .frame(120, 60)
                .background(Color::white());
        };
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh property per case, so each case starts from "11" with nothing animating.
        base::Property<bool> on {false};
        auto h = host(View(Switched(on, text(c.transition))), {120, 60});
        Bitmap start = h->render();
        // Linear over one second; settle lets the change take effect before the clock moves.
        withAnimation(Animation::linear(1), [&] { on.set(true); });
        settle();
        advance(0.5);
        Bitmap mid = h->render();
        write(mid, std::string("content-") + c.name + "-mid.png");
        // 0.6 more takes the clock to 1.1 s, past the end of the animation.
        advance(0.6);
        Bitmap end = h->render();
        // A host built while on is already true draws the end state with no animation, as the
        // reference.
        Bitmap still = host(View(Switched(on, text(c.transition))), {120, 60})->render();
        EXPECT_GT(difference(mid, start), 0.01) << "no longer the start";
        EXPECT_GT(difference(mid, end), 0.01) << "not yet the end";
        // The end frame must equal the still one pixel for pixel, so no blur or fade is left
        // behind.
        EXPECT_EQ(difference(end, still), 0) << "the end is the end state";
        // Out of focus, the ink spreads past both sharp pictures' left edge.
        const int sharpLeft = std::min(leftmostInk(start), leftmostInk(end));
        // A blurring transition must put ink at least two columns left of the sharp edge; a plain
        // cross-fade stays within one column of it.
        if (c.blurs)
            EXPECT_LT(leftmostInk(mid), sharpLeft - 1);
        else
            EXPECT_GE(leftmostInk(mid), sharpLeft - 1);
    }
}

TEST_F(AnimatedDrawingTest, AnIdentityContentTransitionJumps)
{
    base::Property<bool> on {false};
    auto make = [](bool v) {
        return View(Text(v ? "18" : "11").font(Font::system(40)).contentTransition(ContentTransition::identity))
            .frame(120, 60);
    };
    auto h = host(View(Switched(on, make)), {120, 60});
    withAnimation(Animation::linear(1), [&] { on.set(true); });
    settle();
    advance(0.5);
    Bitmap mid = h->render();
    // Half way, the frame already equals the end state: the content changes with no in-between.
    EXPECT_EQ(difference(mid, host(View(Switched(on, make)), {120, 60})->render()), 0);
}

TEST_F(AnimatedDrawingTest, ModifierTransitionsBlurTheViewOnItsWayInAndOut)
{
    base::Property<bool> shown {false};
    // Effect at progress a: at a = 0.5 the square is half transparent and blurred by 4 points.
    auto away = Transition::modifier([](double a) { return Transition::Effect {.opacity = 1 - a, .blur = 8 * a}; });
    auto make = [away](bool v) {
        // A 40-point black square centred on white, spanning 30 to 70 on each axis, present only
        // while shown.
        return ZStack(
            {View(Color::white()).frame(100, 100),
             v ? View(Color::black()).frame(40, 40).transition(away).id(1) : EmptyView()});
    };
    auto h = host(View(Switched(shown, make)), {100, 100});
    // Shows and then hides the square on the same host, so the second pass checks the way out.
    for (bool in : {true, false}) {
        SCOPED_TRACE(in ? "in" : "out");
        withAnimation(Animation::linear(1), [&] { shown.set(in); });
        settle();
        advance(0.5);
        Bitmap mid = h->render();
        write(mid, in ? "transition-blur-in.png" : "transition-blur-out.png");
        // Half faded and blurred by 4 points: grey inside, a soft edge outside.
        EXPECT_GT(ink(mid, {50, 50}), 0.2);
        EXPECT_LT(ink(mid, {50, 50}), 0.8);
        // x = 28 lies 2 points left of the square's edge at 30 and can only be reached by the
        // blur.
        EXPECT_GT(ink(mid, {28, 50}), 0.02) << "the blur reaches past the square's edge";
        advance(0.6);
        Bitmap end = h->render();
        // In, the square is fully black; out, it is gone, leaving white.
        EXPECT_DOUBLE_EQ(ink(end, {50, 50}), in ? 1.0 : 0.0);
        EXPECT_DOUBLE_EQ(ink(end, {28, 50}), 0.0) << "sharp again, or gone";
    }
}

TEST_F(AnimatedDrawingTest, ShapesAndComponentsMoveTheirOwnNumbers)
{
    struct Case {
        const char* name;
        std::function<View(bool)> make;
        Point early; // changes before the middle of the animation
        Point late; // changes after it
    };
    const StrokeStyle thick {.lineWidth = 8};
    // Each case's two probes straddle the half-way point of the linear second: the early one
    // changes before 0.5 s and the late one after, so the middle frame must match the end at one
    // probe and the start at the other.
    const std::vector<Case> cases {
        // A ring's trim from a quarter to three quarters, from its rightmost point clockwise.
        {"trim",
         [thick](bool on) {
             // The ring has radius 40 about (50, 50); the early probe lies 0.8π clockwise from the
             // rightmost point, 0.4 of a turn, the late one at 1.2π, 0.6 of a turn, and the trim's
             // end passes 0.5 half way, so only the early probe is inked by then.
             return View(Circle().trim(0, on ? 0.75 : 0.25).stroke(Paint(Color::black()), thick)).frame(80, 80);
         },
         {50 - 40 * std::cos(0.2 * std::numbers::pi), 50 + 40 * std::sin(0.2 * std::numbers::pi)},
         {50 - 40 * std::cos(0.2 * std::numbers::pi), 50 - 40 * std::sin(0.2 * std::numbers::pi)}},
        {"corner radius",
         [](bool on) { return View(RoundedRectangle(on ? 40 : 0, false).fill(Color::black())).frame(100, 100); },
         {2, 2},
         {8, 8}},
        {"custom outline",
         [](bool on) { return View(ShapeView(insetShape(on ? 60 : 0)).fill(Color::black())); },
         {10, 50},
         {45, 50}},
        {"clip shape",
         [](bool on) { return View(Color::black()).frame(100, 100).clipShape(RoundedRectangle(on ? 40 : 0, false)); },
         {2, 2},
         {8, 8}},
        {"component", [](bool on) { return View(WidthBar(on ? 0 : 100)); }, {80, 50}, {20, 50}},
    };
    // Worked crossings: probe (p, p) leaves a rounded corner once the radius exceeds about 3.41 p,
    // so radius 6.8 for (2, 2) at 0.17 s and 27.3 for (8, 8) at 0.68 s; the inset passes 10 at
    // 0.17 s and 45 at 0.75 s; the bar's width drops below 80 at 0.2 s and below 20 at 0.8 s.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Property<bool> on {false};
        auto make = [&c](bool v) {
            // An implicit animation keyed on v, so setting on without withAnimation still
            // animates; the white layer gives the probes a background.
            return ZStack({View(Color::white()), c.make(v)}).animation(Animation::linear(1), v);
        };
        auto h = host(View(Switched(on, make)), {100, 100});
        Bitmap start = h->render();
        on.set(true);
        settle();
        advance(0.5);
        Bitmap mid = h->render();
        write(mid, std::string("numbers-") + c.name + "-mid.png");
        advance(0.6);
        Bitmap end = h->render();
        // Thresholding at half darkness turns each probe into inked or not.
        EXPECT_NE(ink(start, c.early) > 0.5, ink(end, c.early) > 0.5) << "the early probe changes";
        EXPECT_NE(ink(start, c.late) > 0.5, ink(end, c.late) > 0.5) << "the late probe changes";
        EXPECT_EQ(ink(mid, c.early) > 0.5, ink(end, c.early) > 0.5) << "the early probe has changed half way";
        EXPECT_EQ(ink(mid, c.late) > 0.5, ink(start, c.late) > 0.5) << "the late probe has not yet";
        EXPECT_EQ(difference(end, host(View(Switched(on, make)), {100, 100})->render()), 0);
        // The animation must have finished by 1.1 s.
        EXPECT_FALSE(h->isAnimating());
    }
}

TEST_F(AnimatedDrawingTest, SymbolEffectsFollowTheirCurves)
{
    // A bounce grows by a fifth and comes back with a small dip, then rests.
    const auto bounce = SymbolEffect::parse("bounce");
    EXPECT_EQ(bounce.kind, SymbolEffect::Kind::bounce);
    EXPECT_FALSE(bounce.isIndefinite());
    double peak = 1, dip = 1;
    // Samples the bounce every 5 ms over its duration to find its largest and smallest scale.
    for (double t = 0; t <= SymbolEffect::bounceDuration; t += 0.005) {
        peak = std::max(peak, bounce.scale(t));
        dip = std::min(dip, bounce.scale(t));
    }
    EXPECT_NEAR(peak, 1 + SymbolEffect::bouncePeak, 0.005);
    // The dip below 1 is real but shallow, between 1 % and 5 %.
    EXPECT_LT(dip, 0.99);
    EXPECT_GT(dip, 0.95);
    // At its duration the bounce is exactly back at rest.
    EXPECT_DOUBLE_EQ(bounce.scale(SymbolEffect::bounceDuration), 1);
    const auto repeating = SymbolEffect::parse("bounce.repeating");
    EXPECT_TRUE(repeating.isIndefinite());
    // The repeating bounce restarts each period, so a time one period later gives the single
    // bounce's value.
    EXPECT_NEAR(repeating.scale(SymbolEffect::repeatingBouncePeriod + 0.08), bounce.scale(0.08), 1e-9);
    // A pulse fades to its lowest half way through its period.
    const auto pulse = SymbolEffect::parse("pulse");
    EXPECT_DOUBLE_EQ(pulse.opacity(0), 1);
    EXPECT_NEAR(pulse.opacity(SymbolEffect::pulsePeriod / 2), SymbolEffect::pulseLowest, 1e-9);
    // Variable colour: one layer after another.
    struct Layers {
        const char* name;
        double t;
        std::vector<double> expected; // of three layers
    };
    // The opacity of a layer that is not lit; layerOpacity(t, i, count) gives layer i's opacity at
    // time t.
    const double dim = SymbolEffect::dimmedLayer;
    const std::vector<Layers> table {
        {"variableColor.iterative", 0.2, {1, dim, dim}},
        {"variableColor.iterative", 0.6, {dim, dim, 1}},
        {"variableColor.iterative.hideInactiveLayers", 0.6, {0, 0, 1}},
        {"variableColor", 0.4, {1, 1, dim}},
        {"variableColor", 0.6, {1, 1, 1}},
        {"variableColor.cumulative.reversing", 0.4, {1, 1, dim}},
        {"variableColor.cumulative.reversing", 1.0, {1, dim, dim}},
        {"variableColor.iterative.reversing", 0.6, {dim, 1, dim}},
        {"variableColor.iterative.reversing", 0.8, {1, dim, dim}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.t));
        const auto e = SymbolEffect::parse(row.name);
        ASSERT_EQ(e.kind, SymbolEffect::Kind::variableColor);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e.layerOpacity(row.t, i, 3), row.expected[size_t(i)], 1e-9) << "layer " << i;
    }
    // A name that is not an effect name, such as "bouncy", parses to none rather than failing.
    EXPECT_EQ(SymbolEffect::parse("replace").kind, SymbolEffect::Kind::replace);
    EXPECT_EQ(SymbolEffect::parse("bouncy").kind, SymbolEffect::Kind::none);
}

TEST_F(AnimatedDrawingTest, SymbolEffectsAreDrawn)
{
    // Layer counts of the two symbols, which variable colour steps through.
    EXPECT_EQ(symbolLayerCount("speaker.wave.3"), 3);
    EXPECT_EQ(symbolLayerCount("waveform"), 7);
    // One glyph, big and black on white, with an effect while `on`.
    auto glyph = [](std::string name, std::string effect) {
        return [name, effect](bool on) {
            return View(SystemImage(name)
                            .font(Font::system(60))
                            .foregroundColor(Color::black())
                            .symbolEffect(effect, on))
                .frame(120, 100)
                .background(Color::white());
        };
    };
    // The total ink of a picture.
    auto total = [](const Bitmap& b) {
        // Sums darkness over every pixel, so a glyph drawn larger yields more ink.
        double sum = 0;
        for (int y = 0; y < b.pixelHeight(); ++y)
            for (int x = 0; x < b.pixelWidth(); ++x)
                sum += 1 - b.pixel(x, y).r;
        return sum;
    };

    {
        SCOPED_TRACE("bounce: bigger at its peak, at rest once it has run");
        base::Property<bool> on {false};
        auto h = host(View(Switched(on, glyph("bell.fill", "bounce"))), {120, 100});
        // The ink of the glyph at rest, before the effect is active.
        const double rest = total(h->render());
        on.set(true);
        settle();
        advance(0.08);
        Bitmap peak = h->render();
        write(peak, "effect-bounce-peak.png");
        // Ink grows with area, about the square of the scale, so more than 1.25 times the rest
        // needs a scale above about 1.12 at 0.08 s.
        EXPECT_GT(total(peak), rest * 1.25);
        advance(0.5);
        // By 0.58 s the bounce has ended and the glyph is back to its resting ink.
        EXPECT_NEAR(total(h->render()), rest, rest * 1e-6);
        EXPECT_FALSE(h->isAnimating()) << "a bounce ends";
        // Turning the effect off and on again replays the bounce from its start.
        on.set(false);
        settle();
        on.set(true);
        settle();
        advance(0.08);
        EXPECT_GT(total(h->render()), rest * 1.25) << "and plays again when it turns active again";
    }
    {
        SCOPED_TRACE("pulse: lighter half way through its period, while active");
        // Active from the start, so the pulse runs without any change to trigger it.
        base::Property<bool> on {true};
        auto h = host(View(Switched(on, glyph("bell.fill", "pulse"))), {120, 100});
        const double rest = total(h->render());
        advance(SymbolEffect::pulsePeriod / 2);
        Bitmap low = h->render();
        write(low, "effect-pulse-low.png");
        // Ink scales with the pulse's opacity, checked within 5 %.
        EXPECT_NEAR(total(low), rest * SymbolEffect::pulseLowest, rest * 0.05);
        EXPECT_TRUE(h->isAnimating());
        on.set(false);
        settle();
        // Deactivating restores full opacity at once and stops the animation.
        EXPECT_NEAR(total(h->render()), rest, rest * 1e-6);
        EXPECT_FALSE(h->isAnimating()) << "stops when inactive";
    }
    {
        SCOPED_TRACE("variable colour: the speaker's waves light one after another");
        base::Property<bool> on {true};
        auto h = host(View(Switched(on, glyph("speaker.wave.3", "variableColor.iterative"))), {120, 100});
        auto waves = [&] {
            // Ink along the middle row in the three waves' bands, from the inside out.
            Bitmap b = h->render();
            std::vector<double> bands(3, 0);
            for (int x = 0; x < b.pixelWidth(); ++x) {
                const double v = 1 - b.pixel(x, 50).r;
                // The glyph's 28 × 24 units drawn 84 × 72 points, centred; at
                // its middle row the waves stand at about 16.5, 20.6 and 24.7 units.
                const double unit = (x + 0.5 - (120 - 84) / 2.0) / 3.0;
                for (int i = 0; i < 3; ++i)
                    if (std::abs(unit - (16.5 + 4.1 * i)) < 1)
                        bands[size_t(i)] = std::max(bands[size_t(i)], v);
            }
            return bands;
        };
        // One step lights the first layer; two more reach the last.
        advance(SymbolEffect::layerStep); // the first wave lit
        auto first = waves();
        write(h->render(), "effect-variable-first.png");
        advance(2 * SymbolEffect::layerStep); // the last one
        auto last = waves();
        write(h->render(), "effect-variable-last.png");
        // The lit wave must be clearly darker than the unlit one, by more than 0.3.
        EXPECT_GT(first[0], first[2] + 0.3);
        EXPECT_GT(last[2], last[0] + 0.3);
    }
}

TEST_F(AnimatedDrawingTest, SymbolReplaceScalesAndBlursAcross)
{
    base::Property<bool> on {false};
    auto make = [](bool v) {
        return View(SystemImage(v ? "bell.fill" : "moon.fill")
                        .font(Font::system(60))
                        .foregroundColor(Color::black())
                        .contentTransition(ContentTransition::symbolReplace))
            .frame(120, 100)
            .background(Color::white());
    };
    auto h = host(View(Switched(on, make)), {120, 100});
    Bitmap start = h->render();
    withAnimation(Animation::linear(1), [&] { on.set(true); });
    settle();
    advance(0.5);
    Bitmap mid = h->render();
    write(mid, "effect-replace-mid.png");
    advance(0.6);
    Bitmap end = h->render();
    // The middle frame differs from both ends, so the replacement draws an in-between.
    EXPECT_GT(difference(mid, start), 0.01);
    EXPECT_GT(difference(mid, end), 0.01);
    // The end equals a still rendering of the bell, leaving no scale or blur behind.
    EXPECT_EQ(difference(end, host(View(Switched(on, make)), {120, 100})->render()), 0);
}

TEST_F(AnimatedDrawingTest, AnEntranceStartsAsItsViewAppearsAndItsEndAsksForOneMoreDisplay)
{
    // An entrance started as the view appears, as a window shows it: it runs
    // from the next turn whether or not anything draws, and as the window
    // keeps its picture until the host asks for a display, the host asks once
    // more when what it drew has finished moving.
    struct Entrance : Component {
        State<bool> shown {false};
        View body(Context&) const override
        {
            // onAppear starts a 0.5 s ease-out that fades the square in from transparent.
            return View(Color::black()).frame(40, 40).opacity(shown.get() ? 1 : 0).onAppear([shown = shown] {
                withAnimation(Animation::easeOut(0.5), [&] { shown.set(true); });
            });
        }
    };
    auto h = host(View(Entrance {}), {40, 40});
    int displays = 0;
    // Counts each time the host asks for a display; the connection is held in token for the rest
    // of the test.
    auto token = h->needsDisplay().connect([&] { ++displays; });
    // This turn lets the view appear and its entrance start.
    settle();
    EXPECT_TRUE(h->isAnimating()) << "the entrance starts on the next turn, drawn or not";
    // The first frame is drawn at the start of the fade, almost transparent.
    EXPECT_LT(ink(h->render(), {20, 20}), 0.1) << "the first frame, at the start";
    settle();
    // Counting starts only once the entrance is under way.
    displays = 0;
    advance(0.4);
    // No display request is made during the first 0.4 s of the animation.
    EXPECT_EQ(displays, 0);
    advance(0.2);
    // Passing 0.5 s ends the animation, which asks for exactly one display so the window shows the
    // final frame.
    EXPECT_EQ(displays, 1) << "the end asks for a display";
    // After the display the square is fully opaque.
    EXPECT_DOUBLE_EQ(ink(h->render(), {20, 20}), 1.0);
}
