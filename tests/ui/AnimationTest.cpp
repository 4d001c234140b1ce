/*
 * Tests for the animation system, run through the UI fixture. Each test hosts a small component
 * that reads a base::Property, then changes that property, optionally inside withAnimation, and
 * calls settle(). It then steps the clock with advance() and checks presented values or rendered
 * bitmaps. Laid-out values jump to their end at once, while presented values and pixels move over
 * time. The tests cover spring and timed curves, completions, the animation modifier, insertion
 * and removal transitions, content transitions, animated scrolling, and transitions that carry
 * their own timing.
 */
#include "UiFixture.h"

#include <cmath>
#include <numbers>

using namespace irvo;
using namespace irvo::ui;

namespace {

class AnimationTest : public test::UiFixture { };

// Holds a pointer to the property so each body() call reads its current value, making the bar 100
// or 200 points wide. The property must outlive the host; in each test it is declared before the
// host, so it is destroyed after it.
struct Bar : Component {
    explicit Bar(base::Property<bool>& b)
        : big(&b)
    {
    }
    base::Property<bool>* big;
    View body(Context&) const override
    {
        return HStack({.spacing = 0}, {View(Color::blue()).frame(big->get() ? 200 : 100, 20).id(1), Spacer()});
    }
};

} // namespace

// Checks the curves directly, with no view involved.
TEST_F(AnimationTest, SpringCurveFollowsItsEquation)
{
    // Unit mass, stiffness (2π/response)², damping 4πζ/response: critically damped
    // at ζ = 1, where x(t) = 1 - (1 + ω t) e^{-ω t}.
    Animation critical = Animation::spring(0.5, 1.0);
    // With ω = 2π/0.5 ≈ 12.57, at t = 0.1 the expected value is 1 - 2.257·e^-1.257 ≈ 0.358.
    double w = 2 * std::numbers::pi / 0.5;
    for (double t : {0.05, 0.1, 0.2, 0.4})
        EXPECT_NEAR(critical.progress(t), 1 - (1 + w * t) * std::exp(-w * t), 1e-9) << t;
    // Underdamped springs overshoot, then settle.
    Animation bouncy = Animation::spring(0.4, 0.5);
    // The spring's curve is sampled every 5 ms over the first second; a damping fraction of 0.5 is
    // below 1, so the curve must pass above 1.1.
    double peak = 0;
    for (double t = 0; t < 1; t += 0.005)
        peak = std::max(peak, bouncy.progress(t));
    EXPECT_GT(peak, 1.1);
    // totalDuration is where the spring counts as settled: progress there is within 1e-3 of 1, and
    // isFinished agrees.
    EXPECT_NEAR(bouncy.progress(bouncy.totalDuration()), 1, 1e-3);
    EXPECT_TRUE(bouncy.isFinished(bouncy.totalDuration()));
    // Curves with a duration end exactly; delays shift them.
    EXPECT_DOUBLE_EQ(Animation::easeInOut(1).progress(0.5), 0.5);
    EXPECT_LT(Animation::easeIn(1).progress(0.5), 0.5);
    EXPECT_GT(Animation::easeOut(1).progress(0.5), 0.5);
    // A 1 s delay before a 2 s linear curve: at t = 2 only one second of the curve has run, so
    // progress is 0.5.
    EXPECT_DOUBLE_EQ(Animation::linear(2).delay(1).progress(2), 0.5);
    // Repeating past 1 s, 1.25 s lands 0.25 into the second pass; 0.75 rather than 0.25 shows that
    // this pass runs backward with the true argument.
    EXPECT_DOUBLE_EQ(Animation::linear(1).repeatForever(true).progress(1.25), 0.75);
}

TEST_F(AnimationTest, SpringMovesAFrameToItsEndAsTimeAdvances)
{
    base::Property<bool> big {false};
    auto h = host(View(Bar(big)), {400, 100});
    // A lambda, so each check queries the tree as it stands after the latest settle() or
    // advance().
    auto bar = [&] { return h->find(Query::id(1)); };
    EXPECT_EQ(bar().frame().width, 100);

    // The spring's curve is applied to the bar's width change from 100 to 200.
    withAnimation(Animation::spring(0.3, 0.6), [&] { big.set(true); });
    settle();
    EXPECT_EQ(bar().frame().width, 200) << "the layout holds the end value at once";
    EXPECT_EQ(bar().presentedFrame().width, 100) << "what shows starts where it was";
    EXPECT_TRUE(h->isAnimating());
    // After 0.1 s the width has left 100; the bound of 230 leaves room for an underdamped spring
    // to overshoot 200.
    advance(0.1);
    double mid = bar().presentedFrame().width;
    EXPECT_GT(mid, 100);
    EXPECT_LT(mid, 230);
    // Two seconds is past the spring's settling; a frame is rendered before isAnimating is
    // expected to turn false.
    advance(2);
    EXPECT_EQ(bar().presentedFrame().width, 200);
    h->render();
    EXPECT_FALSE(h->isAnimating());

    // A completion runs once the animation has ended.
    bool completed = false;
    // The third callback is the completion. With a 0.4 s curve it has not run at 0.3 s, but has by
    // 0.5 s.
    withAnimation(
        Animation::easeOut(0.4), [&] { big.set(false); }, [&] { completed = true; });
    advance(0.3);
    EXPECT_FALSE(completed);
    advance(0.2);
    EXPECT_TRUE(completed);
    // Without an animation, the end value is presented as soon as the change settles.
    withoutAnimation([&] { big.set(true); });
    settle();
    EXPECT_EQ(bar().presentedFrame().width, 200);

    // Without a transaction the change shows at once.
    big.set(false);
    settle();
    EXPECT_EQ(bar().presentedFrame().width, 100);
}

TEST_F(AnimationTest, AnimationModifierAnimatesWhenItsValueChanges)
{
    base::Property<bool> on {false};
    struct Dot : Component {
        explicit Dot(base::Property<bool>& o)
            : on(&o)
        {
        }
        base::Property<bool>* on;
        // The .animation(curve, v) modifier ties the curve to the value v, so a change to on
        // animates even without withAnimation.
        View body(Context&) const override
        {
            bool v = on->get();
            return View(Color::red())
                .frame(10, 10)
                .opacity(v ? 1 : 0)
                .offset(v ? 40 : 0, 0)
                .animation(Animation::easeInOut(1), v)
                .id(1);
        }
    };
    auto h = host(View(Dot(on)), {200, 100});
    on.set(true);
    settle();
    auto dot = h->find(Query::id(1));
    EXPECT_EQ(dot.opacity(), 1);
    // opacity() is already the end value, while the presented value starts from 0. At 0.5 s into
    // the symmetric 1 s easeInOut it is exactly 0.5.
    EXPECT_DOUBLE_EQ(dot.presentedOpacity(), 0);
    advance(0.5);
    EXPECT_NEAR(dot.presentedOpacity(), 0.5, 1e-6);
    ASSERT_TRUE(dot.animation());
    EXPECT_EQ(dot.animation()->curve(), Animation::Curve::easeInOut);
    advance(0.6);
    EXPECT_DOUBLE_EQ(dot.presentedOpacity(), 1);
    // The picture follows: the dot is drawn at its offset.
    Bitmap b = h->render();
    // frame() is the laid-out frame without the offset, so the red dot shows 40 points to the
    // right of its frame's centre, and the centre itself no longer holds it.
    Rect f = dot.frame();
    EXPECT_GT(b.colorAt({f.midX() + 40, f.midY()}).a, 0.9);
    EXPECT_LT(b.colorAt({f.midX(), f.midY()}).r, 0.99);
}

TEST_F(AnimationTest, TransitionsInsertAndRemoveOverTime)
{
    base::Property<bool> shown {false};
    struct Panel : Component {
        explicit Panel(base::Property<bool>& s)
            : shown(&s)
        {
        }
        base::Property<bool>* shown;
        View body(Context&) const override
        {
            // A white 100×100 square with the black 60×60 panel centred over it, spanning x 20 to
            // 80.
            return ZStack(
                {View(Color::white()).frame(100, 100),
                 shown->get()
                     ? View(Color::black())
                           .frame(60, 60)
                           .transition(Transition::scaled(0.6, UnitPoint::leading()).combined(Transition::opacity()))
                           .id(1)
                     : EmptyView()});
        }
    };
    auto h = host(View(Panel(shown)), {100, 100});
    withAnimation(Animation::linear(1), [&] { shown.set(true); });
    settle();
    auto panel = h->find(Query::id(1));
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel.transition());
    EXPECT_EQ(panel.transition()->kind, Transition::Kind::combined);
    // Half way through the linear second, opacity is 0.5 and scale is 0.6 + 0.5·0.4 = 0.8.
    advance(0.5);
    EXPECT_NEAR(panel.presentedOpacity(), 0.5, 1e-6);
    // Half way: scaled to 0.8 about its leading edge, so its right part is not drawn yet.
    Bitmap b = h->render();
    EXPECT_GT(b.colorAt({25, 50}).r, 0.3);
    EXPECT_LT(b.colorAt({25, 50}).r, 0.7);
    EXPECT_DOUBLE_EQ(b.colorAt({76, 50}).r, 1.0);
    advance(0.6);
    EXPECT_DOUBLE_EQ(h->render().colorAt({50, 50}).r, 0.0);

    withAnimation(Animation::linear(1), [&] { shown.set(false); });
    settle();
    EXPECT_FALSE(h->find(Query::id(1))) << "a leaving view is no longer part of the tree";
    // The removed panel has left the tree but is still drawn while it fades, and it is gone after
    // 1.1 s.
    advance(0.5);
    EXPECT_LT(h->render().colorAt({20, 50}).r, 0.9) << "but still fades out";
    advance(0.6);
    EXPECT_DOUBLE_EQ(h->render().colorAt({20, 50}).r, 1.0);
}

TEST_F(AnimationTest, NumericTextRecordsItsContentTransition)
{
    base::Property<int> level {40};
    struct Percent : Component {
        explicit Percent(base::Property<int>& l)
            : level(&l)
        {
        }
        base::Property<int>* level;
        View body(Context&) const override
        {
            // The text reads "%45" after the change; the percent sign comes before the number.
            return Text("%" + std::to_string(level->get()))
                .monospacedDigit()
                .contentTransition(ContentTransition::numericText)
                .id(1);
        }
    };
    auto h = host(View(Percent(level)), {120, 40});
    withAnimation(Animation::spring(0.2, 0.85), [&] { level.set(45); });
    settle();
    auto text = h->find(Query::id(1));
    EXPECT_EQ(text.text(), "%45");
    EXPECT_EQ(text.contentTransition(), ContentTransition::numericText);
    // monospacedDigit() shows up as tabular digits in the resolved font.
    EXPECT_TRUE(text.font().tabularDigits);
    EXPECT_TRUE(h->isAnimating());
    // The content transition keeps the host animating until a frame rendered after the spring has
    // ended.
    h->render();
    advance(1);
    h->render();
    EXPECT_FALSE(h->isAnimating());
}

TEST_F(AnimationTest, ScrollToIdBringsARowIntoViewAnimated)
{
    ScrollProxy proxy;
    Children rows;
    // There are 60 rows of at least 30 points with no spacing, so row 40 starts at 1200 or more,
    // below the 300-point viewport.
    for (int i = 0; i < 60; ++i)
        rows.push_back(Text("Satır " + std::to_string(i)).frame({.maxWidth = infinity, .minHeight = 30}).id(i));
    auto h = host(
        ScrollReader([&](const ScrollProxy& p) {
            proxy = p;
            return ScrollView(VStack({.spacing = 0}, rows));
        }),
        {300, 300});
    auto row = [&] { return h->find(Query::id(40)); };
    EXPECT_GT(row().frame().y, 300);

    // The laid-out frame moves at once, with row 40 centred at half the 300-point height.
    proxy.scrollTo(40);
    settle();
    EXPECT_NEAR(row().frame().midY(), 150, 1) << "anchored at the centre";
    // The picture scrolls over time from where it was.
    advance(0.1);
    // This bitmap only steps the scroll animation part way; its pixels are not checked.
    Bitmap mid = h->render();
    (void)mid;
    advance(1);
    Bitmap done = h->render();
    Rect r = row().frame();
    bool inked = false;
    // The scan runs across the row's middle line, looking for any dark pixel of its text.
    for (double x = r.x; x < r.maxX() && !inked; x += 1)
        inked = done.colorAt({x, r.midY()}).r < 0.5;
    EXPECT_TRUE(inked) << "the row's text shows in the middle of the view";

    // Rows near the end cannot be centred: the scroll stops at the end.
    proxy.scrollTo(59, ScrollAnchor::center, false);
    settle();
    EXPECT_NEAR(h->find(Query::id(59)).frame().maxY(), 300, 1);
}

TEST_F(AnimationTest, ModifierTransitionsKeepTheirOwnTiming)
{
    base::Property<bool> shown {false};
    struct Panel : Component {
        explicit Panel(base::Property<bool>& s)
            : shown(&s)
        {
        }
        base::Property<bool>* shown;
        View body(Context&) const override
        {
            // Half width and transparent when away; in over 0.2 s, out over 0.4 s.
            auto away = Transition::modifier([](double a) {
                // For progress a from 0 (in place) to 1 (away): at a = 0.5 this gives scaleX 0.75
                // about the leading edge and opacity 0.5.
                return Transition::Effect {.scaleX = 1 - 0.5 * a, .anchor = UnitPoint::leading(), .opacity = 1 - a};
            });
            return ZStack(
                {View(Color::white()).frame(100, 100),
                 shown->get() ? View(Color::black())
                                    .transition(Transition::asymmetric(
                                        away.animation(Animation::linear(0.2)), away.animation(Animation::linear(0.4))))
                                    .id(1)
                              : EmptyView()});
        }
    };
    auto h = host(View(Panel(shown)), {100, 100});
    // The transaction asks for 5 s, but the insertion runs on its own 0.2 s curve.
    withAnimation(Animation::linear(5), [&] { shown.set(true); });
    settle();
    // At 0.1 s the insertion is halfway: the view is 75 points wide, so x = 50 shows half-black
    // and x = 90 shows white.
    advance(0.1);
    EXPECT_NEAR(h->find(Query::id(1)).presentedOpacity(), 0.5, 1e-6);
    // Half way in: 75 points wide from the leading edge, at half opacity.
    Bitmap b = h->render();
    EXPECT_NEAR(b.colorAt({50, 50}).r, 0.5, 0.02);
    EXPECT_DOUBLE_EQ(b.colorAt({90, 50}).r, 1.0);
    // After 0.21 s the 0.2 s insertion is over, and nothing is left animating.
    advance(0.11);
    EXPECT_FALSE(h->isAnimating()) << "the change's five seconds do not apply";

    withAnimation(Animation::linear(5), [&] { shown.set(false); });
    settle();
    // The removal uses its own 0.4 s curve: at 0.2 s it is half faded, and after 0.41 s only white
    // remains.
    advance(0.2);
    EXPECT_NEAR(h->render().colorAt({20, 50}).r, 0.5, 0.02);
    advance(0.21);
    EXPECT_DOUBLE_EQ(h->render().colorAt({20, 50}).r, 1.0);
}
