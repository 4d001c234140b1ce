/*
 * Tests the onboarding kit in two layers. Pure functions for time, glow blobs, clouds, floating
 * motion, the hello script path and the theme preview triangle are checked against closed-form
 * numbers. Views are then hosted in a ui::Host over a simulated Mac, and the tests check layout,
 * taps, stored defaults, appearance-change notifications, entrance animations and rendered pixels.
 * The fixture gives every hosted view the language and theme stores as environment objects, and
 * counts notifications through a shared counter. Pixel tests compare bitmaps by their largest
 * difference or check that alpha stays full.
 */
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/LanguageStore.h"
#include "app/ThemeStore.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "onboarding/HelloScript.h"
#include "onboarding/LanguageStep.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/ThemePicker.h"
#include "onboarding/ThemeStep.h"
#include "support/MacFixture.h"
#include "support/Pixels.h"
#include "ui/BlurredSprite.h"
#include "ui/Canvas.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

using namespace irvo;
using ui::Query;

namespace {

// Tolerance for values that follow an exact formula; tests involving derived durations or
// rendering loosen it.
constexpr double tolerance = 1e-9;

TEST(OnboardingKitTest, ReferenceSecondsCountFromTheStartOf2001)
{
    // The test name fixes this instant as the start of 2001, which referenceSeconds maps to zero;
    // 90.5 s later must give exactly 90.5.
    const base::Date start = std::chrono::system_clock::from_time_t(978'307'200);
    EXPECT_DOUBLE_EQ(referenceSeconds(start), 0);
    EXPECT_DOUBLE_EQ(referenceSeconds(start + base::seconds(90.5)), 90.5);
}

TEST(OnboardingKitTest, GlowBlobsDriftAlongTheLowerEdge)
{
    const double w = 780, h = 590;
    // At time zero the blob centres lie below the view (y > h), which keeps the glow on the lower
    // edge. Sizes scale with width only: for example 0.62 × 780 = 483.6.
    auto atZero = OnboardingBackground::blobs(w, h, 0);
    EXPECT_NEAR(atZero[0].centre.x, w * 0.22, tolerance);
    EXPECT_NEAR(atZero[0].centre.y, h * 1.05, tolerance);
    // The second and third blobs already carry phases at time zero (sin 2 and cos 1), so the three
    // blobs do not move in step.
    EXPECT_NEAR(atZero[1].centre.x, w * (0.52 + 0.12 * std::sin(2.0)), tolerance);
    EXPECT_NEAR(atZero[1].centre.y, h * 1.06, tolerance);
    EXPECT_NEAR(atZero[2].centre.x, w * (0.80 + 0.10 * std::cos(1.0)), tolerance);
    EXPECT_NEAR(atZero[2].centre.y, h * (1.02 + 0.04 * std::cos(1.0)), tolerance);
    EXPECT_NEAR(atZero[0].size, 0.62 * w, tolerance);
    EXPECT_NEAR(atZero[1].size, 0.58 * w, tolerance);
    EXPECT_NEAR(atZero[2].size, 0.55 * w, tolerance);
    // Time runs at 0.28: after π / 2 / 0.28 seconds the first blob is at its right end.
    const double quarter = std::numbers::pi / 2 / 0.28;
    // quarter ≈ 5.61 s. The first blob's x has reached 0.22 + 0.10 = 0.32 of the width, while its
    // y phase runs 1.4 times faster and gives cos(0.7π).
    auto later = OnboardingBackground::blobs(w, h, quarter);
    EXPECT_NEAR(later[0].centre.x, w * 0.32, 1e-6);
    EXPECT_NEAR(later[0].centre.y, h * (1.02 + 0.03 * std::cos(1.4 * std::numbers::pi / 2)), 1e-6);
    // The third blob's colour is checked at a later time, so it must not change with time.
    EXPECT_EQ(later[2].color, ui::Color(1.0, 0.45, 0.68));
}

TEST(OnboardingKitTest, HelloCloudsMoveOnlySideways)
{
    auto at = [](double s) { return HelloBackground::clouds(1000, 600, s); };
    const double t = 10;
    // Each cloud sways at its own rate (0.25, 0.2 and 0.175 rad/s). For example, at t = 10 cloud 0
    // sits at 1000 × (0.25 + 0.05 × sin 2.5) ≈ 279.9.
    EXPECT_NEAR(at(t)[0].centre.x, 1000 * (0.25 + 0.05 * std::sin(0.25 * t)), tolerance);
    EXPECT_NEAR(at(t)[1].centre.x, 1000 * (0.78 + 0.05 * std::cos(0.2 * t)), tolerance);
    EXPECT_NEAR(at(t)[2].centre.x, 1000 * (0.50 + 0.06 * std::sin(0.175 * t + 1)), tolerance);
    // The comparison is exact, so a cloud's y must not depend on time at all.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(at(0)[i].centre.y, at(t)[i].centre.y);
    // The third cloud's size is pinned exactly for a 1000 × 600 view.
    EXPECT_EQ(at(0)[2].size, (ui::Size {1200, 252}));
}

TEST(OnboardingKitTest, FloatingMovesWithinSixTenthsOfItsAmplitude)
{
    // The cases imply offset = first × 0.6 × sin(second × t + third). For example, 5 × 0.6 × sin(2
    // × π/4) = 3, and at 3π/4 the sine is −1, which gives −3.
    EXPECT_NEAR(floatingOffset(7, 1.1, 0.5, 0), 7 * std::sin(0.5) * 0.6, tolerance);
    EXPECT_NEAR(floatingOffset(5, 2, 0, std::numbers::pi / 4), 3.0, tolerance);
    EXPECT_NEAR(floatingOffset(5, 2, 0, 3 * std::numbers::pi / 4), -3.0, tolerance);
}

TEST(OnboardingKitTest, HelloScriptIsOneOpenStrokeOf23CurvesInsideItsBox)
{
    const ui::Path& design = HelloScript::designPath();
    using Op = ui::Path::Op;
    // One move plus 23 cubics and no close op means an open stroke of 1 + 23 × 3 = 70 points.
    ASSERT_EQ(design.ops().size(), 24u);
    EXPECT_EQ(design.ops().front(), Op::move);
    EXPECT_EQ(std::count(design.ops().begin(), design.ops().end(), Op::cubic), 23);
    EXPECT_EQ(design.points().front(), (ui::Point {14, 140}));
    EXPECT_EQ(design.points().back(), (ui::Point {306, 106}));
    // The two curves whose control points are given.
    EXPECT_EQ(design.points()[1], (ui::Point {36, 122}));
    // Cubic k occupies points 3k−2 to 3k (two controls, then its end point), so indices 6 and 9
    // are the ends of the second and third curves.
    EXPECT_EQ(design.points()[2], (ui::Point {64, 76}));
    EXPECT_EQ(design.points()[3], (ui::Point {66, 46}));
    EXPECT_EQ(design.points()[6], (ui::Point {48, 40}));
    EXPECT_EQ(design.points()[9], (ui::Point {36, 150}));
    // The design box is 308 × 146 (x 6 to 314, y 16 to 162) with centre (160, 89); HelloScript
    // fitting relies on these constants below.
    for (const ui::Point& p : design.points())
        EXPECT_TRUE(p.x >= 6 && p.x <= 314 && p.y >= 16 && p.y <= 162) << p.x << ", " << p.y;
}

TEST(OnboardingKitTest, HelloScriptFitsWideAndNarrowRectangles)
{
    struct Case {
        ui::Rect rect;
        double scale;
    };
    // 300 × 100 is wider than 2.49 × its height: the height sets the scale.
    for (const Case& c : {Case {{10, 20, 600, 100}, 100.0 / 146}, Case {{0, 0, 200, 300}, 200.0 / (308 * 1.18)}}) {
        // The case width tells the two cases apart in failure output.
        SCOPED_TRACE(c.rect.width);
        // The scale is min(height / 146, width / (308 × 1.18)). For 600 × 100 the height limits it
        // (100/146 ≈ 0.685). For 200 × 300 the width limits it (200/363.44 ≈ 0.550).
        EXPECT_NEAR(HelloScript::fitScale(c.rect), c.scale, tolerance);
        const ui::Path fitted = HelloScript::path(c.rect);
        ASSERT_EQ(fitted.points().size(), HelloScript::designPath().points().size());
        // Every point maps about the design centre (160, 89) to the rect's centre.
        for (size_t i = 0; i < fitted.points().size(); ++i) {
            const ui::Point d = HelloScript::designPath().points()[i];
            const ui::Point f = fitted.points()[i];
            // x is stretched by a further 1.18 beyond the common scale, so the glyphs come out
            // wider than designed.
            EXPECT_NEAR(f.x, c.rect.midX() + (d.x - 160) * 1.18 * c.scale, 1e-9);
            EXPECT_NEAR(f.y, c.rect.midY() + (d.y - 89) * c.scale, 1e-9);
        }
        // The stretched design box fills the limiting side and stays inside.
        const double boxWidth = 308 * 1.18 * c.scale, boxHeight = 146 * c.scale;
        EXPECT_LE(boxWidth, c.rect.width + 1e-9);
        EXPECT_LE(boxHeight, c.rect.height + 1e-9);
        // One side must match exactly, which proves the scale is the larger of the two fits'
        // minimum and never smaller.
        EXPECT_TRUE(std::abs(boxWidth - c.rect.width) < 1e-9 || std::abs(boxHeight - c.rect.height) < 1e-9);
    }
}

TEST(OnboardingKitTest, DiagonalHalfIsTheLowerRightTriangle)
{
    // For rect (10, 20, 100, 50) the triangle is top-right, bottom-right and bottom-left, cut
    // along the diagonal from (10, 70) to (110, 20).
    const ui::Path half = ThemePreview::diagonalHalf({10, 20, 100, 50});
    EXPECT_EQ(half.points(), (std::vector<ui::Point> {{110, 20}, {110, 70}, {10, 70}}));
    EXPECT_EQ(half.ops().back(), ui::Path::Op::close);
    // (100, 65) lies below that diagonal, and (20, 25) lies above it in the upper-left half.
    EXPECT_TRUE(half.contains({100, 65}));
    EXPECT_FALSE(half.contains({20, 25}));
}

// The kit's views hosted over a fresh simulated Mac.
struct OnboardingViewTest : test::MacFixture {
    // The view gets both stores as environment objects and runs on the fixture's loop. The single
    // update builds the tree so that callers can query it at once.
    std::unique_ptr<ui::Host>
    host(ui::View view, ui::Size size = {760, 560}, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        auto h = std::make_unique<ui::Host>(
            std::move(view).environmentObject(languages).environmentObject(themes),
            ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = size});
        h->update();
        return h;
    }
    // Runs the simulated Mac until nothing is queued, so a tap's deferred effects (storing,
    // posting) land, then rebuilds the tree to show them.
    void settle(ui::Host& h)
    {
        mac->runUntilIdle();
        h.update();
    }
    // Number of appearance-choice notifications seen since the fixture was built.
    int posts() const { return *m_posts; }

    // Declared first, so it is constructed before the two stores.
    AppContext::Installation context {mac->platform()};
    LanguageStore languages {mac->platform()};
    ThemeStore themes {mac->platform()};

private:
    // Must stay declared before m_observer: members initialise in declaration order, and the
    // observer's lambda copies this pointer. The shared ownership keeps the counter alive for as
    // long as the lambda holds it.
    std::shared_ptr<int> m_posts = std::make_shared<int>(0);
    // The subscription lives as long as the fixture, and every irvoAppearanceChoiceChanged post on
    // the default centre adds one.
    base::Subscription m_observer = base::NotificationCenter::defaultCenter().addObserver(
        irvoAppearanceChoiceChanged, [posts = m_posts](const base::Notification&) { ++*posts; });
};

TEST_F(OnboardingViewTest, PageDotsWidenTheCurrentPageAndHideASinglePage)
{
    // Five pages with page 2 current: the current capsule is 20 wide and the others 7.
    auto five = host(ui::View(PageDots(5, 2)), {200, 20});
    auto capsules = five->root().findAll(Query::role(ui::Role::shape));
    ASSERT_EQ(capsules.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(capsules[i].frame().width, i == 2 ? 20 : 7) << i;
    EXPECT_EQ(five->root().find(Query::role(ui::Role::stack)).opacity(), 1);

    // With one page the dots go fully transparent but keep their 20-point frame, so surrounding
    // layout does not shift.
    auto one = host(ui::View(PageDots(1, 0)), {200, 20});
    auto dots = one->root().find(Query::role(ui::Role::stack));
    EXPECT_EQ(dots.opacity(), 0);
    EXPECT_EQ(dots.frame().width, 20) << "hidden, it keeps its place";
}

TEST_F(OnboardingViewTest, ALanguageCardTapStoresAndPostsOncePerTapAlsoOnTheSelectedCard)
{
    ui::State<AppLanguage::Value> selection {AppLanguage::en};
    auto h = host(ui::View(LanguageStep(selection.binding())));
    // Starting from English, tapping the "tr" card must update the binding, the stored default and
    // the notification count together.
    h->root().find(Query::id(std::string("tr"))).tap();
    settle(*h);
    EXPECT_EQ(selection.get(), AppLanguage::tr);
    EXPECT_EQ(mac->defaults().string(AppLanguage::settingsKey), "tr");
    EXPECT_EQ(posts(), 1);
    // The rebuilt tree shows Turkish text, so the page reads the new language on the next update.
    EXPECT_TRUE(h->root().find(Query::text("Dil seçin"))) << "the page speaks the new language";
    // Tapping the already selected card still stores and posts; the store's revision counts writes
    // (2), not changes.
    h->root().find(Query::id(std::string("tr"))).tap();
    settle(*h);
    EXPECT_EQ(posts(), 2) << "the selected card stores and posts again";
    EXPECT_EQ(languages.revision.peek(), 2);
}

TEST_F(OnboardingViewTest, TheSuggestedLanguageCarriesTheBadgeWhereverTheSelectionIs)
{
    // Neither German nor French is among the app's languages, so detection falls back to English.
    mac->locale().setPreferredLanguages({"de-DE", "fr-FR"});
    EXPECT_EQ(LanguageStep::detected(mac->platform()), AppLanguage::en)
        << "English when none of the three is preferred";
    EXPECT_EQ(LanguageStep::initialChoice(mac->platform()), AppLanguage::en);
    // A stored choice overrides detection for the initial choice.
    mac->defaults().set(AppLanguage::settingsKey, std::string("es"));
    EXPECT_EQ(LanguageStep::initialChoice(mac->platform()), AppLanguage::es);
    ui::State<AppLanguage::Value> selection {AppLanguage::es};
    auto h = host(ui::View(LanguageStep(selection.binding())));
    // The badge follows the detected language (English), not the selection (Spanish).
    auto english = h->root().find(Query::id(std::string("en")));
    auto spanish = h->root().find(Query::id(std::string("es")));
    EXPECT_TRUE(english.find(Query::text("Recomendado"))) << "the badge is on the suggested card";
    EXPECT_FALSE(spanish.find(Query::text("Recomendado")));
    EXPECT_TRUE(spanish.find(Query::text("Hola")));
    EXPECT_TRUE(spanish.find(Query::text("Español")));
}

TEST_F(OnboardingViewTest, ThemeCardsComeInOneAfterAnotherInTheLargeFormAndTogetherInTheCompactOne)
{
    ui::State<AppTheme::Value> selection {AppTheme::system};
    // Above width 150 the three cards stagger at 0.1, 0.18 and 0.26 s; at 150 they all enter with
    // no delay.
    for (double width : {206.0, 150.0}) {
        SCOPED_TRACE(width);
        auto h = host(ui::View(ThemePicker(selection.binding(), width)));
        auto entrances = h->root().findAll(Query::type<AppearIn>());
        ASSERT_EQ(entrances.size(), 3u);
        for (size_t i = 0; i < entrances.size(); ++i)
            EXPECT_NEAR(entrances[i].component<AppearIn>()->delay, width > 150 ? 0.1 + 0.08 * double(i) : 0.0, 1e-12);
    }
    // With nothing stored, the initial theme is system.
    EXPECT_EQ(ThemeStep::initialChoice(mac->platform()), AppTheme::system);
}

TEST_F(OnboardingViewTest, AThemeCardTapStoresAppliesAndPostsOncePerTap)
{
    ui::State<AppTheme::Value> selection {AppTheme::system};
    auto h = host(ui::View(ThemeStep(selection.binding())));
    // Tapping dark twice posts twice, so the counter equals the tap number each round even though
    // the value does not change.
    for (int tap = 1; tap <= 2; ++tap) {
        h->root().find(Query::id(std::string("dark"))).tap();
        settle(*h);
        EXPECT_EQ(selection.get(), AppTheme::dark);
        EXPECT_EQ(mac->defaults().string(AppTheme::settingsKey), "dark");
        EXPECT_EQ(posts(), tap);
    }
}

TEST_F(OnboardingViewTest, AppearInEntersFromBelowAndAgainWhenBuiltAnew)
{
    ui::State<bool> page {true};
    // The closure reads page, so toggling it rebuilds; the distinct ids "a" and "b" make the
    // second text a new view, not an update of the first.
    auto h = host(ui::View(ui::GeometryReader([page](const ui::GeometryProxy&) -> ui::View {
        return page.get() ? appearIn(ui::Text("A"), 0.3).id("a") : appearIn(ui::Text("B"), 0.3).id("b");
    })));
    auto entering = [&] { return h->root().find(Query::type<AppearIn>()); };
    settle(*h);
    EXPECT_TRUE(entering().component<AppearIn>()->shown.get());
    // 0.2 s is still inside the 0.3 s delay, so the text is nearly invisible.
    advance(0.2);
    h->update();
    EXPECT_LT(entering().find(Query::text("A")).presentedOpacity(), 0.01) << "still waiting out its delay";
    advance(2);
    h->update();
    EXPECT_NEAR(entering().find(Query::text("A")).presentedOpacity(), 1, 1e-6);
    page.set(false);
    settle(*h);
    // Under a new id the entrance starts over from zero opacity.
    EXPECT_LT(entering().find(Query::text("B")).presentedOpacity(), 0.01) << "a new view enters again";
}

TEST_F(OnboardingViewTest, BothStepsRenderInLightAndDark)
{
    ui::State<AppLanguage::Value> language {AppLanguage::tr};
    ui::State<AppTheme::Value> theme {AppTheme::system};
    // The renders are written to the temp directory for inspection; the test only requires each
    // write to succeed.
    const auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-onboarding";
    std::filesystem::create_directories(dir);
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const std::string suffix = scheme == ui::ColorScheme::dark ? "-dark.png" : "-light.png";
        for (auto& [name, view] : std::vector<std::pair<std::string, ui::View>> {
                 {"language", ui::View(LanguageStep(language.binding()))},
                 {"theme", ui::View(ThemeStep(theme.binding()))}}) {
            SCOPED_TRACE(name + suffix);
            // Advancing 2 s after settling lets the entrance animations finish before rendering at
            // scale 1.
            auto h = host(ui::ZStack({ui::View(OnboardingBackground(false)), view}), {760, 560}, scheme);
            settle(*h);
            advance(2);
            h->update();
            const ui::Bitmap image = h->render(1);
            EXPECT_TRUE(image.writePNG(dir / (name + suffix)));
            // The page's own base: white when light, near black when dark.
            const ui::Color corner = image.pixel(5, 5);
            if (scheme == ui::ColorScheme::dark)
                EXPECT_LT(corner.r, 0.2);
            else
                EXPECT_GT(corner.r, 0.9);
        }
    }
}

TEST_F(OnboardingViewTest, TheBackgroundGlowsAlongTheBottomAndNotAtTheTop)
{
    // With true, the top must read dark even under the default light scheme.
    auto h = host(ui::View(OnboardingBackground(true)), {780, 590});
    const ui::Bitmap image = h->render(1);
    const ui::Color top = image.pixel(390, 4);
    // x = 170 is near the first blob's centre (0.22 × 780 ≈ 171.6), 5 pixels above the bottom
    // edge.
    const ui::Color bottom = image.pixel(170, 585);
    EXPECT_NEAR(top.r, 0.09, 0.01) << "dark, whatever the scheme";
    EXPECT_NEAR(top.b, 0.10, 0.01);
    EXPECT_GT(bottom.b, top.b + 0.05) << "the blue glow rises from the lower edge";
}

using test::maxDifference;

// Whether every pixel is opaque.
bool opaque(const ui::Bitmap& image)
{
    // The surface is flushed so that pending drawing is in memory before the raw bytes are read.
    cairo_surface_flush(image.surface());
    const int stride = cairo_image_surface_get_stride(image.surface());
    const unsigned char* data = cairo_image_surface_get_data(image.surface());
    // Each row starts at y × stride, because cairo rows may be padded. Each pixel is read as a
    // cairo ARGB32 word whose top byte is alpha.
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x)
            if ((reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24) != 255)
                return false;
    return true;
}

TEST_F(OnboardingViewTest, TheBackgroundLooksTheSameScaledUpOpaqueAsLaidOnTheColour)
{
    // In the window the glows are laid on the colour while small and the
    // result replaces the pixels; resized, they are laid on the colour at
    // full size. Same picture, and no edge lets anything through (laid on
    // the colour, the glows thin out over the last pixel or two at the
    // window's edge, where nothing lies beyond them to scale up from).
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto draw = [&](double resize) {
            // 1560 × 1180 pixels at scale 2 is the 780 × 590 window in points.
            ui::Bitmap image = ui::Bitmap::create(1560, 1180, 2);
            cairo_t* cr = cairo_create(image.surface());
            cairo_scale(cr, 2 * resize, 2 * resize);
            ui::GraphicsContext g(cr, ui::ColorScheme::light, 2);
            // A fixed time makes both draws show the same moment of the animation.
            OnboardingBackground::drawFrame(g, {780, 590}, dark, 12'345.6);
            cairo_destroy(cr);
            return image;
        };
        const ui::Bitmap window = draw(1);
        EXPECT_TRUE(opaque(window));
        // A scale a hair above 1 draws the same geometry as a resized frame, so any difference
        // comes from the drawing path; 2 is the allowed gap.
        EXPECT_LE(maxDifference(window, draw(1 + 1e-12), 2), 2);
    }
}

TEST_F(OnboardingViewTest, AGlassCardLooksLikeItsMaterialTintAndHairlineInEitherAppearance)
{
    // The plate drawn once and pasted against the same plate drawn by shapes:
    // at most the shading of a few edge pixels of the rounded corners differs.
    auto shapes = [](const ui::Color& tint, ui::View content) {
        return std::move(content)
            .background(ui::ZStack({ui::RoundedRectangle(20).fill(ui::Paint::material(ui::Material::regular)),
                                    ui::RoundedRectangle(20).fill(tint.opacity(0.14))})
                            .shadow(ui::Color(0, 0, 0, 0.12), 18, 0, 8))
            .overlay(ui::RoundedRectangle(20).strokeBorder(ui::Color::primary().opacity(0.08), 1));
    };
    auto content = [] { return ui::Text("Pencereler").padding(30); };
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark})
        for (const ui::Color& tint : {ui::Color::pink(), ui::Color::purple()}) {
            SCOPED_TRACE(scheme == ui::ColorScheme::dark ? "dark" : "light");
            // Rendered at scale 2 so that edge shading differences show at pixel level.
            const ui::Bitmap card = host(GlassCard(tint, 20, content()), {260, 160}, scheme)->render(2);
            const ui::Bitmap reference = host(shapes(tint, content()), {260, 160}, scheme)->render(2);
            EXPECT_LE(maxDifference(card, reference), 12);
        }
}

} // namespace

namespace {

TEST(BlurredSpriteTest, AGlowIsBlurredOnceAndReusedForEveryFrame)
{
    const ui::Color blue(0.35, 0.55, 1.0, 0.3);
    // Radius 106 gives padding 212 (2 × 106) around the 480 × 300 ellipse.
    auto first = ui::BlurredSprite::ellipse({480, 300}, blue, 106, 2);
    auto again = ui::BlurredSprite::ellipse({480, 300}, blue, 106, 2);
    ASSERT_TRUE(first);
    // Equal images mean the sprite is cached by size, colour, radius and scale.
    EXPECT_EQ(first.image(), again.image()) << "the same image, not a second blur";
    EXPECT_EQ(first.padding(), 212);
    // Blurred this wide, it keeps fewer pixels than it covers: the same points.
    EXPECT_LT(first.image().scale(), 2);
    EXPECT_NEAR(first.image().size().width, 480 + 2 * 212, 1 / first.image().scale());
    // The same ellipse at scale 1 gets its own image.
    EXPECT_NE(ui::BlurredSprite::ellipse({480, 300}, blue, 106, 1).image(), first.image()) << "per scale";
    // Soft: the centre is the colour at its opacity, the shape's edge about half of it.
    const ui::Color centre = first.image().colorAt({212 + 240, 212 + 150});
    EXPECT_NEAR(centre.a, 0.3, 0.02);
    // x = 212 is the ellipse's left edge, where the blur leaves under 0.2 alpha.
    EXPECT_LT(first.image().colorAt({212, 212 + 150}).a, 0.2);
}

} // namespace

namespace {

TEST_F(OnboardingViewTest, ABusyButtonShowsItsSpinnerFirstAndIgnoresTaps)
{
    // Shared by both rounds: only the idle button's tap counts, so the total must be 1.
    int taps = 0;
    for (bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        auto h = host(OnboardingButton("Devam", busy, [&] { ++taps; }), {300, 60});
        // When busy, the button is disabled and contains a progress view.
        auto button = h->find(Query::role(ui::Role::button));
        EXPECT_EQ(button.isDisabled(), busy);
        EXPECT_EQ(bool(button.find(Query::role(ui::Role::progress))), busy);
        button.tap();
        settle(*h);
    }
    EXPECT_EQ(taps, 1);
}

} // namespace
