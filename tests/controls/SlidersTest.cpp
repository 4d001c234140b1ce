#include "AppViewFixture.h"

#include "base/Observation.h"
#include "controls/BoostStyle.h"
#include "controls/CapsuleSlider.h"
#include "controls/PercentText.h"
#include "controls/VolumeSlider.h"

#include <limits>

using namespace irvo;
using namespace irvo::ui;

namespace {

ui::NodeRef byId(const ui::Host& h, const std::string& id) { return h.find(Query::id(id)); }

TEST(PercentText, PercentSignFirstRoundedHalfAwayFromZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, const char*> cases[] = {
        {0.0f, "%0"},
        {0.5f, "%50"},
        {1.0f, "%100"},
        {1.5f, "%150"},
        {0.004f, "%0"},
        {0.125f, "%13"},
        {-0.004f, "%0"}, // no "-0"
        {-0.25f, "%-25"},
        // Not a number or infinite: a plain zero instead of an undefined conversion.
        {nan, "%0"},
        {inf, "%0"},
        {-inf, "%0"},
    };
    for (auto [level, text] : cases) {
        SCOPED_TRACE(level);
        EXPECT_EQ(percentText(level), text);
    }
    // A level beyond any integer still reads as its whole number.
    const std::string huge = percentText(1e30f);
    EXPECT_EQ(huge.substr(0, 4), "%100");
    EXPECT_EQ(huge.size(), 34u) << huge;
    EXPECT_EQ(huge.find_first_not_of("0123456789", 1), std::string::npos) << huge;
}

// A fill over a bar 100 points wide for levels up to 2: level v sits at 50 v.
std::vector<GradientStop> stopsEndingAt(double fillLength, float maximum = 2)
{
    return BoostStyle::fillStops(
        Color::primary(), maximum, fillLength, [maximum](float v) { return 100.0 * v / maximum; });
}

TEST(BoostStyle, PlainFillUpTo1001AndForEmptyFills)
{
    const std::vector<GradientStop> plain {{Color::primary(), 0}, {Color::primary(), 1}};
    for (float maximum : {0.5f, 1.0f, 1.001f})
        for (double fill : {0.0, 10.0, 100.0}) {
            SCOPED_TRACE(std::to_string(maximum) + " " + std::to_string(fill));
            EXPECT_EQ(stopsEndingAt(fill, maximum), plain);
        }
    EXPECT_EQ(stopsEndingAt(0, 2), plain);
    EXPECT_EQ(stopsEndingAt(-5, 2), plain);
    EXPECT_GT(stopsEndingAt(100, 1.0011f).size(), 2u) << "just above 1.001 the ramp is computed";
}

TEST(BoostStyle, RampStopsAtTheThresholdsAndBlendsWhereTheFillEnds)
{
    const Color base = Color::primary(), orange = Color::orange(), red = Color::red();
    struct Case {
        double fillLength; // 50 per level unit
        std::vector<GradientStop> stops;
    };
    const Case cases[] = {
        // Ends below 100 %: base only, ending in base.
        {40, {{base, 0}, {base, 1}}},
        // Ends exactly at 120 %: pure orange at the end.
        {60, {{base, 0}, {base, 50.0 / 60}, {orange, 1}}},
        // Ends at 110 %: half-way between base and orange.
        {55, {{base, 0}, {base, 50.0 / 55}, {base.mix(orange, 0.5), 1}}},
        // Ends at 160 %: orange to 150 %, then half-way to red.
        {80, {{base, 0}, {base, 50.0 / 80}, {orange, 60.0 / 80}, {orange, 75.0 / 80}, {orange.mix(red, 0.5), 1}}},
        // The whole ramp inside the fill: red to the end.
        {100, {{base, 0}, {base, 0.5}, {orange, 0.6}, {orange, 0.75}, {red, 0.85}, {red, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fillLength);
        auto stops = stopsEndingAt(c.fillLength);
        ASSERT_EQ(stops.size(), c.stops.size());
        for (size_t i = 0; i < stops.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(stops[i].location, c.stops[i].location, 1e-6) << "levels are single precision";
            for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
                Color got = stops[i].color.resolved(scheme), want = c.stops[i].color.resolved(scheme);
                EXPECT_NEAR(got.r, want.r, 1e-6);
                EXPECT_NEAR(got.g, want.g, 1e-6);
                EXPECT_NEAR(got.b, want.b, 1e-6);
                EXPECT_NEAR(got.a, want.a, 1e-6);
            }
        }
    }
    // The blend at 110 % really lies between the two.
    Color mid = stopsEndingAt(55).back().color.resolved(ColorScheme::light);
    EXPECT_FALSE(mid == orange.resolved(ColorScheme::light));
}

TEST(CapsuleSliderLayout, FillThumbAndMarkerPositions)
{
    const LevelRange unit {0, 1};
    struct Case {
        double width;
        float value;
        double travel;
        double fill;
    };
    const Case cases[] = {
        {200, 0.5f, 180, 110}, {200, 0.0f, 180, 20}, // one thumb diameter at the lower bound
        {200, -0.3f, 180, 20}, // below the range: clamped
        {200, 1.4f, 180, 200}, // above: a full fill
        {20.5, 0.5f, 1, 20.5}, // narrower than h + 1: a travel of 1 point
        {10, 1.0f, 1, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.value));
        auto l = CapsuleSlider::layout(c.width, 20, c.value, unit, std::nullopt);
        EXPECT_DOUBLE_EQ(l.travel, c.travel);
        EXPECT_DOUBLE_EQ(l.fillLength, c.fill);
        EXPECT_FALSE(l.markerPosition);
    }
    // The marker sits at the thumb's centre for its level, not clamped.
    auto l = CapsuleSlider::layout(200, 20, 0.2f, {0, 2}, 1.0f);
    ASSERT_TRUE(l.markerPosition);
    EXPECT_DOUBLE_EQ(*l.markerPosition, 10 + 180 * 0.5);
    EXPECT_DOUBLE_EQ(*CapsuleSlider::layout(200, 20, 0.2f, {0, 2}, 3.0f).markerPosition, 10 + 180 * 1.5);

    // A pointer maps back through the thumb's centre, clamped to the range.
    EXPECT_FLOAT_EQ(CapsuleSlider::valueAt(10 + 45, 200, 20, {0, 2}), 0.5f);
    EXPECT_FLOAT_EQ(CapsuleSlider::valueAt(3, 200, 20, {0.2f, 1}), 0.2f);
    EXPECT_FLOAT_EQ(CapsuleSlider::valueAt(400, 200, 20, {0.2f, 1}), 1.0f);
    // An empty range stays at its one value.
    EXPECT_FLOAT_EQ(CapsuleSlider::valueAt(100, 200, 20, {1, 1}), 1.0f);
    EXPECT_DOUBLE_EQ(CapsuleSlider::layout(200, 20, 1, {1, 1}, std::nullopt).fillLength, 20);
}

struct CapsuleSliderTest : test::AppViewFixture {
    base::Property<float> level {0.5f};
    std::unique_ptr<Host> slider(LevelRange range = {0, 1}, std::optional<float> marker = std::nullopt)
    {
        return host(
            View(CapsuleSlider(bind(level), range, std::string("speaker.wave.2.fill"), marker, false, 20))
                .frame(200, 20),
            {200, 20});
    }
    void finishAnimations()
    {
        advance(1);
        settle();
    }
};

TEST_F(CapsuleSliderTest, TreeFollowsTheLayout)
{
    auto h = slider({0, 1}, 0.7f);
    auto fill = byId(*h, "fill"), thumb = byId(*h, "thumb"), marker = byId(*h, "marker");
    ASSERT_TRUE(fill && thumb && byId(*h, "track") && byId(*h, "symbol")) << h->root().dump();
    EXPECT_DOUBLE_EQ(fill.frame().width, 110);
    EXPECT_DOUBLE_EQ(fill.frame().x, 0);
    EXPECT_DOUBLE_EQ(thumb.frame().x + thumb.offset().x, 90) << "the thumb's trailing edge ends the fill";
    ASSERT_TRUE(marker) << "below the marker a tick shows";
    EXPECT_DOUBLE_EQ(marker.frame().width, 2);
    EXPECT_DOUBLE_EQ(marker.frame().height, 8);
    EXPECT_NEAR(marker.frame().x + marker.offset().x + 1, 10 + 180 * 0.7, 1e-4);

    level.set(0.7f);
    finishAnimations();
    EXPECT_FALSE(byId(*h, "marker")) << "no tick when the value equals the marker";
    level.set(0.9f);
    finishAnimations();
    EXPECT_FALSE(byId(*h, "marker"));
    EXPECT_DOUBLE_EQ(byId(*h, "fill").frame().width, 20 + 180 * 0.9f);
}

TEST_F(CapsuleSliderTest, APressSetsTheValueAndGrowsTheThumbUntilRelease)
{
    auto h = slider({0, 2});
    // A press without movement at a quarter of the travel.
    h->pointerDown({10 + 45, 10});
    EXPECT_FLOAT_EQ(level.peek(), 0.5f);
    settle();
    finishAnimations();
    EXPECT_DOUBLE_EQ(byId(*h, "thumb").scale(), 1.06);
    h->pointerUp({10 + 45, 10});
    finishAnimations();
    EXPECT_DOUBLE_EQ(byId(*h, "thumb").scale(), 1.0);
    EXPECT_FLOAT_EQ(level.peek(), 0.5f);
}

TEST_F(CapsuleSliderTest, DraggingFollowsThePointerAndStopsAtTheEnds)
{
    auto h = slider({0, 1});
    h->drag({100, 10}, {400, 10});
    EXPECT_FLOAT_EQ(level.peek(), 1.0f) << "past the trailing end: the upper bound";
    h->drag({100, 10}, {-50, 10});
    EXPECT_FLOAT_EQ(level.peek(), 0.0f) << "past the leading end: the lower bound";

    // While dragging the thumb follows at once; a value set from outside glides.
    h->pointerDown({10, 10});
    h->pointerMoved({10 + 90, 10});
    settle();
    EXPECT_FLOAT_EQ(level.peek(), 0.5f);
    auto fill = byId(*h, "fill");
    EXPECT_DOUBLE_EQ(fill.presentedFrame().width, 110);
    h->pointerUp({10 + 90, 10});
    finishAnimations();

    level.set(1.0f);
    settle();
    advance(0.05);
    fill = byId(*h, "fill");
    EXPECT_DOUBLE_EQ(fill.frame().width, 200);
    EXPECT_LT(fill.presentedFrame().width, 200) << "an outside change animates";
    finishAnimations();
    EXPECT_DOUBLE_EQ(byId(*h, "fill").presentedFrame().width, 200);
}

TEST_F(CapsuleSliderTest, AccessibilityReadsThePercentAndStepsFivePercent)
{
    auto h = slider({0, 1});
    auto root = h->find(Query::label("Ses düzeyi"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root.accessibilityValue(), "%50");

    level.set(0.98f);
    root.adjust(AdjustDirection::increment);
    EXPECT_EQ(level.peek(), 1.0f) << "clamped, not 1.03";
    level.set(0.02f);
    root.adjust(AdjustDirection::decrement);
    EXPECT_EQ(level.peek(), 0.0f);

    auto boost = slider({0, 2});
    level.set(1.0f);
    boost->find(Query::label("Ses düzeyi")).adjust(AdjustDirection::increment);
    EXPECT_FLOAT_EQ(level.peek(), 1.1f) << "5 % of a 0…2 range";

    use(AppLanguage::en);
    settle();
    auto english = slider();
    EXPECT_TRUE(english->find(Query::label("Volume")));
}

TEST_F(CapsuleSliderTest, BoostColoursOnlyWithAMarker)
{
    // Near the top of a 0…1.5 range (just before the thumb, at about 137 %)
    // the fill is orange with a marker (the ramp runs to the range's top) and
    // plain white without one.
    level.set(1.5f);
    auto colourBeforeTheThumb = [&](std::optional<float> marker) {
        auto h = slider({0, 1.5f}, marker);
        return h->render(2).colorAt({175, 10});
    };
    Color boosted = colourBeforeTheThumb(1.0f);
    Color plain = colourBeforeTheThumb(std::nullopt);
    EXPECT_GT(boosted.r, 0.9);
    EXPECT_LT(boosted.g, 0.7) << "orange";
    EXPECT_LT(boosted.b, 0.3);
    EXPECT_GT(plain.g, 0.9) << "white";
    EXPECT_GT(plain.b, 0.9);
}

struct VolumeSliderTest : test::AppViewFixture {
    base::Property<float> level {0.25f};
};

TEST_F(VolumeSliderTest, SystemSliderBetweenTwoSymbolsOverTheRange)
{
    auto h = host(VolumeSlider(bind(level), {0, 1}, "speaker.fill", "speaker.wave.3.fill"), {300, 30});
    auto slider = h->find(Query::role(Role::slider));
    ASSERT_TRUE(slider);
    EXPECT_DOUBLE_EQ(slider.value(), 0.25);
    slider.setValue(0.75);
    EXPECT_FLOAT_EQ(level.peek(), 0.75f);
    auto images = h->findAll(Query::role(Role::image));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_LT(images[0].frame().maxX(), slider.frame().x) << "the quiet end leads";
    EXPECT_GT(images[1].frame().x, slider.frame().maxX());
    EXPECT_EQ(images[0].foregroundColor(), Color::secondary().resolved(ColorScheme::light));

    // A drag past the end stops at the range's top.
    Rect r = slider.frame();
    h->drag({r.midX(), r.midY()}, {r.maxX() + 50, r.midY()});
    EXPECT_FLOAT_EQ(level.peek(), 1.0f);
}

} // namespace
