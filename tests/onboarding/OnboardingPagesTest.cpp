/*
 * Tests the onboarding pages over a simulated Mac: the permissions page with its orbit, the tour
 * page, the Siri page, and the island showcase with the What's New page. Fixture tests wrap a page
 * in a ui::Host that carries the language, theme and permission stores as environment objects.
 * They move the fixture's clock with advance and settle, then query the node tree or render
 * bitmaps at scale 2. The timing helpers (orbit angles, card motions, strand points, showcase
 * samples, the runner's script) are checked at chosen times against closed formulas. Render tests
 * write PNGs under the gtest temp folder and sample a few pixels.
 */
#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/Permissions.h"
#include "app/ThemeStore.h"
#include "base/Defaults.h"
#include "island/NotchIsland.h"
#include "onboarding/IslandShowcase.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/PermissionsStep.h"
#include "onboarding/ReadyStep.h"
#include "onboarding/SiriIcon.h"
#include "onboarding/SiriStep.h"
#include "onboarding/WhatsNewStep.h"
#include "support/MacFixture.h"
#include "ui/CachedPicture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace irvo;
using platform::CaptureAuthorization;
using ui::Query;

namespace {

// The onboarding pages hosted over a fresh simulated Mac with its permission store.
struct OnboardingPagesTest : test::MacFixture {
    AppContext::Installation context {mac->platform()};
    LanguageStore languages {mac->platform()};
    ThemeStore themes {mac->platform()};
    // A reference into the simulated Mac: results set here are what Permissions::refresh reads, so
    // tests set them first and refresh after.
    sim::SimPrivacy& privacy = mac->privacy();
    // Passed to pages as *permissions, so a test can edit statuses or screenRecordingNeedsRestart
    // after the page is built and see the page follow.
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());

    std::unique_ptr<ui::Host>
    host(ui::View view, ui::Size size = {760, 560}, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        // The page sees the three stores as environment objects and the platform through the
        // environment, and runs on the fixture's loop. The defaults are a 760×560 light window.
        auto h = std::make_unique<ui::Host>(
            std::move(view).environmentObject(languages).environmentObject(themes).environmentObject(*permissions),
            ui::HostOptions {
                .loop = &loop(),
                .colorScheme = scheme,
                .size = size,
                .environment = ui::Environment().withObject(mac->platform())});
        // One update so the node tree exists before the caller queries it. Work launched on the
        // loop still needs settle.
        h->update();
        return h;
    }
    void settle(ui::Host& h)
    {
        // The simulated Mac runs until idle first, so launched tasks and store changes land. Only
        // then does the update rebuild the tree. Updating first would show the state from before.
        mac->runUntilIdle();
        h.update();
    }
    // The four rows, in the page's order.
    static std::vector<ui::NodeRef> rows(ui::Host& h) { return h.root().findAll(Query::type<PermissionRow>()); }
    static std::filesystem::path pictures()
    {
        // A shared folder under the gtest temp directory. create_directories does nothing when it
        // already exists, so every call may make it.
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-onboarding-pages";
        std::filesystem::create_directories(dir);
        return dir;
    }
    // Renders `view` in both schemes and checks the page base shows through.
    void renderBoth(const std::string& name, const std::function<ui::View()>& view, ui::Size size = {760, 560})
    {
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            const bool dark = scheme == ui::ColorScheme::dark;
            SCOPED_TRACE(name + (dark ? " dark" : " light"));
            // The page base goes under the view in a ZStack, so the corner pixel sampled below
            // comes from OnboardingBackground unless the page covers it.
            auto h = host(ui::ZStack({ui::View(OnboardingBackground(false)), view()}), size, scheme);
            settle(*h);
            // The clock moves two seconds before rendering, so animated content is drawn past its
            // first frame.
            advance(2);
            h->update();
            // Scale 2: the pixel at (4, 4) is the point (2, 2), near the top left corner.
            const ui::Bitmap image = h->render(2);
            EXPECT_TRUE(image.writePNG(pictures() / (name + (dark ? "-dark.png" : "-light.png"))));
            const ui::Color corner = image.pixel(4, 4);
            if (dark)
                EXPECT_LT(corner.r, 0.2);
            else
                EXPECT_GT(corner.r, 0.9);
        }
    }
};

} // namespace

namespace {

TEST_F(OnboardingPagesTest, PermissionRowsShowTheControlOfTheirStatus)
{
    // Audio capture granted, microphone denied, accessibility trusted. Screen recording is dropped
    // from the map below, so the four rows cover a checkmark, a settings button, a checkmark and
    // an allow button, in that order.
    privacy.setAudioCaptureResult(0); // granted
    privacy.setMicrophone(CaptureAuthorization::denied);
    privacy.setTrusted(true);
    permissions->refresh();
    // Screen recording left out of the map: it counts as not determined.
    auto statuses = permissions->statuses.peek();
    statuses.erase(PermissionKind::screenRecording);
    permissions->statuses = statuses;

    auto h = host(ui::View(PermissionsStep()));
    settle(*h);
    auto all = rows(*h);
    ASSERT_EQ(all.size(), 4u);
    struct Case {
        const char* button; // none for a checkmark
    };
    // One case per row in page order. A null button means the row must show no button at all.
    const std::array<Case, 4> cases {Case {nullptr}, Case {"Ayarları Aç"}, Case {nullptr}, Case {"İzin Ver"}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto button = all[i].find(Query::role(ui::Role::button));
        if (cases[i].button)
            EXPECT_EQ(button.text(), cases[i].button);
        else
            EXPECT_FALSE(button) << "a granted row has only its checkmark";
    }
    // screenRecordingNeedsRestart was never set here, so no restart button may appear anywhere.
    EXPECT_FALSE(h->root().find(Query::text("Yeniden Başlat")));
}

TEST_F(OnboardingPagesTest, AllowButtonsWaitForRequestAllWhileSettingsAndRestartStayUsable)
{
    privacy.setMicrophone(CaptureAuthorization::denied);
    permissions->refresh();
    // The flag is set before the page is built, so the restart notice and its button exist from
    // the first update.
    permissions->screenRecordingNeedsRestart = true;
    auto h = host(ui::View(PermissionsStep()));
    settle(*h);
    auto button = [&](ui::NodeRef in) { return in.find(Query::role(ui::Role::button)); };
    auto allow = [&] { return button(rows(*h)[0]); };
    auto settings = [&] { return button(rows(*h)[1]); };
    auto restart = [&] { return button(h->root().find(Query::id(std::string("restartNotice")))); };
    ASSERT_TRUE(restart());
    EXPECT_FALSE(allow().isDisabled());

    // Launched on the loop and not awaited. The simulated audio prompt holds it, so
    // isRequestingAll stays true for the rest of the test.
    base::launch(loop(), permissions->requestAll()); // stops at the audio prompt
    settle(*h);
    ASSERT_TRUE(permissions->isRequestingAll.peek());
    EXPECT_TRUE(allow().isDisabled());
    // Rows 0 and 3 are the not-yet-decided permissions, whose allow buttons wait. Row 1
    // (microphone, denied) offers settings instead, and that button stays enabled.
    EXPECT_TRUE(button(rows(*h)[3]).isDisabled());
    EXPECT_EQ(settings().text(), "Ayarları Aç");
    EXPECT_EQ(restart().text(), "Yeniden Başlat");
    EXPECT_FALSE(settings().isDisabled());
    EXPECT_FALSE(restart().isDisabled());

    settings().tap();
    settle(*h);
    // The tap opens the microphone pane of System Settings. The workspace records it as the last
    // opened URL.
    EXPECT_EQ(
        mac->workspace().openedURLs().back(),
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
}

TEST_F(OnboardingPagesTest, RestartNoticeFollowsTheStore)
{
    permissions->refresh();
    auto h = host(ui::View(PermissionsStep()));
    settle(*h);
    EXPECT_FALSE(h->root().find(Query::id(std::string("restartNotice"))));
    permissions->screenRecordingNeedsRestart = true;
    settle(*h);
    auto notice = h->root().find(Query::id(std::string("restartNotice")));
    ASSERT_TRUE(notice);
    // The notice appears with a combined transition.
    EXPECT_EQ(notice.transition()->kind, ui::Transition::Kind::combined);
    permissions->screenRecordingNeedsRestart = false;
    settle(*h);
    // A second on the clock lets the removal play out. Only after that is the notice checked as
    // gone from the tree.
    advance(1);
    h->update();
    EXPECT_FALSE(h->root().find(Query::id(std::string("restartNotice"))));
}

TEST(PermissionOrbitTest, IconsKeepAQuarterTurnApartAndGoRoundIn17Point95Seconds)
{
    // Angular speed 0.35 rad/s gives one full turn in 2π / 0.35 ≈ 17.95 s. Adding a turn to any
    // time must bring each icon back to the same point.
    const double turn = 2 * std::numbers::pi / 0.35;
    EXPECT_NEAR(turn, 17.95, 0.01);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // At t = 0, icon i sits at i·π/2, so the four icons are a quarter turn apart. Every
        // position lies on a circle of radius 66.
        EXPECT_NEAR(PermissionOrbit::angle(i, 0), i * std::numbers::pi / 2, 1e-12);
        const ui::Point start = PermissionOrbit::position(i, 3);
        const ui::Point again = PermissionOrbit::position(i, 3 + turn);
        EXPECT_NEAR(start.x, again.x, 1e-9);
        EXPECT_NEAR(start.y, again.y, 1e-9);
        EXPECT_NEAR(std::hypot(start.x, start.y), 66, 1e-9);
    }
    const ui::Point first = PermissionOrbit::position(0, 10);
    // At t = 10, icon 0 has turned 0.35 × 10 = 3.5 rad, giving the point (66·cos 3.5, 66·sin 3.5).
    EXPECT_NEAR(first.x, 66 * std::cos(3.5), 1e-9);
    EXPECT_NEAR(first.y, 66 * std::sin(3.5), 1e-9);
}

TEST_F(OnboardingPagesTest, PermissionsPageRendersInLightAndDark)
{
    privacy.setTrusted(true);
    permissions->refresh();
    permissions->screenRecordingNeedsRestart = true;
    // Accessibility is trusted and the restart notice shows. The taller 760×620 window leaves room
    // for it.
    renderBoth("permissions", [] { return ui::View(PermissionsStep()); }, {760, 620});
}

} // namespace

namespace {

TEST(ReadyStepTest, CardMotionsAtGivenTimes)
{
    // Card 0 at rest sits at 0.45. At t = (π/2) / 0.9 its sine peaks, so 0.45 + 0.35 = 0.80. Card
    // 1 starts 1.9 rad ahead.
    EXPECT_NEAR(ReadyStep::volumeLevel(0, 0), 0.45, 1e-12);
    EXPECT_NEAR(ReadyStep::volumeLevel(1, 0), 0.45 + 0.35 * std::sin(1.9), 1e-12);
    const double peak = (std::numbers::pi / 2) / 0.9;
    EXPECT_NEAR(ReadyStep::volumeLevel(0, peak), 0.80, 1e-12);
    // Bar 0 swings between 22 and 22 + 38 = 60 at 2.2 rad/s. At t = 0 it is half way (41), at a
    // quarter period 60, at three quarters 22.
    EXPECT_NEAR(ReadyStep::equalizerBarHeight(0, 0), 41, 1e-12);
    EXPECT_NEAR(ReadyStep::equalizerBarHeight(0, (std::numbers::pi / 2) / 2.2), 60, 1e-12);
    EXPECT_NEAR(ReadyStep::equalizerBarHeight(0, (3 * std::numbers::pi / 2) / 2.2), 22, 1e-12);
    EXPECT_NEAR(ReadyStep::equalizerBarHeight(3, 1), 22 + 38 * (0.5 + 0.5 * std::sin(2.2 + 2.4)), 1e-12);
}

TEST(ReadyStepTest, ScrollArrowFlipsAsTheDotsCrossTheMiddle)
{
    // The dots move with period 2π / 1.6, so the arrow should flip every π / 1.6 ≈ 1.96 s. The
    // cases probe just either side of each flip.
    const double half = std::numbers::pi / 1.6; // the dots cross the middle every half period
    struct Case {
        double t;
        const char* arrow;
    };
    for (const Case& c :
         {Case {0, "arrow.down"}, Case {half - 1e-6, "arrow.down"}, Case {half + 1e-6, "arrow.up"},
          Case {2 * half - 1e-6, "arrow.up"}, Case {2 * half + 1e-6, "arrow.down"}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ReadyStep::scrollArrow(c.t), c.arrow);
        // The arrow reads up exactly when the dots' offset is negative.
        EXPECT_EQ(ReadyStep::scrollDotsOffset(c.t) < 0, std::string(c.arrow) == "arrow.up");
    }
}

TEST(ReadyStepTest, FrontWindowCyclesBluePurplePinkEvery1Point4Seconds)
{
    struct Case {
        double t;
        int front;
    };
    // The front window steps every 1.4 s through 0, 1, 2. At 4.21 s, 4.21 / 1.4 = 3.007 gives step
    // 3 → window 0. At 5.7 s, step 4 → window 1.
    for (const Case& c : {Case {0, 0}, Case {1.39, 0}, Case {1.41, 1}, Case {2.81, 2}, Case {4.21, 0}, Case {5.7, 1}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ReadyStep::frontWindow(c.t), c.front);
        EXPECT_EQ(ReadyStep::windowDepth(c.front, c.front), 0);
        EXPECT_EQ(ReadyStep::windowDepth((c.front + 2) % 3, c.front), 2) << "the one before goes to the back";
        EXPECT_EQ(ReadyStep::windowDepth((c.front + 1) % 3, c.front), 1) << "the next one waits right behind";
    }
}

TEST_F(OnboardingPagesTest, TourWindowsFollowTheClockOnThePage)
{
    auto h = host(ui::View(ReadyStep()));
    settle(*h);
    auto window = [&](int i) { return h->root().find(Query::id("window" + std::to_string(i))); };
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // The page reads the same clock as the fixture, so the expected front window comes from
        // ReadyStep::frontWindow at the clock's current time.
        const int front = ReadyStep::frontWindow(referenceSeconds(mac->clock().now()));
        EXPECT_EQ(window(front).opacity(), 1);
        EXPECT_EQ(window(front).offset(), (ui::Point {0, 0}));
        // The window before the front one, at depth 2, is the one drawn faded and offset.
        const int back = (front + 2) % 3;
        EXPECT_EQ(window(back).opacity(), 0.75);
        EXPECT_EQ(window(back).offset(), (ui::Point {20, -16}));
        // One 1.4 s step must bring the next window to the front. Four steps wrap past all three
        // windows.
        advance(1.4);
        h->update();
        EXPECT_EQ(ReadyStep::frontWindow(referenceSeconds(mac->clock().now())), (front + 1) % 3);
    }
    EXPECT_TRUE(h->root().find(Query::text("Her şey hazır")));
    EXPECT_TRUE(h->root().find(Query::text("⌘⇥")));
}

TEST_F(OnboardingPagesTest, TourPageRendersInLightAndDark)
{
    renderBoth("tour", [] { return ui::View(ReadyStep()); });
}

} // namespace

namespace {

TEST(SiriIconTest, StrandPointsAtAGivenTime)
{
    // An 88×88 canvas at time 2.5 with the orb on. Each strand gives 41 points, x = w·j/40, and a
    // sin(πx) envelope that is zero at both ends.
    const double tau = 2.5, w = 88, h = 88;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& s = SiriIcon::strands[size_t(i)];
        const auto points = SiriIcon::strandPoints(i, tau, true, w, h);
        ASSERT_EQ(points.size(), 41u);
        EXPECT_NEAR(points.front().y, h / 2, 1e-9) << "both ends pinned to the centre line";
        EXPECT_NEAR(points.back().y, h / 2, 1e-9);
        EXPECT_NEAR(points.back().x, w, 1e-9);
        // While on, a strand's level is 0.55 + 0.45·sin(1.3·tau + i), between 0.1 and 1.
        const double level = 0.55 + 0.45 * std::sin(1.3 * tau + i);
        for (int j : {10, 20, 33}) {
            const double x = j / 40.0;
            EXPECT_NEAR(points[size_t(j)].x, w * x, 1e-9);
            EXPECT_NEAR(
                points[size_t(j)].y,
                h / 2
                    + std::sin(s.phase + s.speed * tau + 2.4 * std::numbers::pi * x) * std::sin(std::numbers::pi * x)
                        * s.amplitude * level * h * 0.2,
                1e-9);
        }
    }
    EXPECT_EQ(SiriIcon::strands[1].color, ui::Color(1.0, 0.3, 0.65));
}

TEST(SiriIconTest, OffTheStrandsRestAtALowLevelWhateverTheTime)
{
    for (double tau : {0.0, 1.0, 7.3}) {
        SCOPED_TRACE(tau);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SiriIcon::level(i, tau, false), 0.15);
    }
    EXPECT_NEAR(SiriIcon::level(0, std::numbers::pi / 2 / 1.3, true), 1.0, 1e-12);
}

TEST_F(OnboardingPagesTest, OnlyTheOrbsStrandsAreDrawnAnewOnEachFrame)
{
    // A 128-point orb padded by 16 in a 160×160 host spans points 16 to 144, so its centre is (80,
    // 80).
    auto h = host(ui::View(SiriIcon(true, 128)).padding(16), {160, 160});
    settle(*h);
    const ui::Bitmap first = h->render(2);
    // The count of CachedPicture renders after the first frame. Twelve frames at 30 fps (0.4 s)
    // must leave it unchanged.
    const uint64_t pictures = ui::CachedPicture::renders();
    for (int frame = 0; frame < 12; ++frame) {
        advance(1.0 / 30);
        h->update();
    }
    const ui::Bitmap later = h->render(2);
    EXPECT_EQ(ui::CachedPicture::renders(), pictures) << "the tile, the glass and the rim are kept";
    // The strands moved across the sphere's middle; the tile beside it, and
    // the shadow under it, stayed.
    int moved = 0;
    // Pixels along the row through the centre (point y 80, x 40 to 120) at scale 2. At least 20 of
    // them must differ once the strands have moved.
    for (int x = 2 * 40; x < 2 * 120; ++x)
        moved += first.pixel(x, 2 * 80) != later.pixel(x, 2 * 80);
    EXPECT_GT(moved, 20);
    // colorAt takes points: left of the sphere, above it and below it, all unchanged between the
    // two frames.
    for (const ui::Point p : {ui::Point {24, 80}, ui::Point {80, 26}, ui::Point {80, 150}})
        EXPECT_EQ(first.colorAt(p), later.colorAt(p));
}

struct SiriPagesTest : OnboardingPagesTest {
    std::unique_ptr<NotchIsland> island = std::make_unique<NotchIsland>(mac->platform());
    ~SiriPagesTest() override { island.reset(); }
    std::unique_ptr<ui::Host> siriHost(ui::View view, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        // SiriStep and SiriIcon read the NotchIsland from the environment, so this host adds it on
        // top of the base stores.
        return host(std::move(view).environmentObject(*island), {760, 560}, scheme);
    }
};

TEST_F(SiriPagesTest, TheSwitchStoresTheIslandSettingAndOffGreysTheOrbAndDimsTheGlow)
{
    auto h = siriHost(ui::View(SiriStep()));
    settle(*h);
    // A fresh defaults store has no showsSiri value, and the island reads that as on.
    ASSERT_TRUE(island->showsSiri.peek()) << "on when never set";
    auto orb = [&] { return h->root().find(Query::type<SiriIcon>()); };
    EXPECT_TRUE(orb().component<SiriIcon>()->on);
    EXPECT_NEAR(h->root().find(Query::id(std::string("glow"))).opacity(), SiriStep::glowOn, 1e-9);
    EXPECT_TRUE(h->root().find(Query::text("Şu an çentikte görünüyor.")));

    h->root().find(Query::role(ui::Role::toggle)).toggle();
    settle(*h);
    EXPECT_FALSE(island->showsSiri.peek());
    // Read with a default of true, a false result proves a stored false and not a missing key. The
    // later read with default false proves the stored true.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::showsSiriKey, true), false);
    EXPECT_FALSE(orb().component<SiriIcon>()->on);
    EXPECT_NEAR(h->root().find(Query::id(std::string("glow"))).opacity(), SiriStep::glowOff, 1e-9);
    EXPECT_TRUE(h->root().find(Query::text("Kapalı. Siri her zamanki gibi açılır.")));
    EXPECT_FALSE(h->root().find(Query::id(std::string("arrow"))));

    // Set from outside the page, as another screen would. The page and the stored default must
    // follow.
    island->showsSiri = true; // the Island settings page edits the same setting
    settle(*h);
    EXPECT_TRUE(orb().component<SiriIcon>()->on);
    EXPECT_TRUE(mac->defaults().boolValue(NotchIsland::showsSiriKey, false));
}

TEST_F(SiriPagesTest, SiriPageRendersInLightAndDark)
{
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const bool dark = scheme == ui::ColorScheme::dark;
        auto h = siriHost(ui::ZStack({ui::View(OnboardingBackground(false)), ui::View(SiriStep())}), scheme);
        settle(*h);
        advance(2);
        h->update();
        const ui::Bitmap image = h->render(2);
        EXPECT_TRUE(image.writePNG(pictures() / (dark ? "siri-dark.png" : "siri-light.png")));
        // The orb's tile, left of its sphere, is dark in either scheme.
        const ui::Color centre = image.pixel(2 * 326, 2 * 150);
        EXPECT_LT(centre.r + centre.g + centre.b, 2.4);
    }
}

} // namespace

namespace {

using Scene = IslandShowcase::Scene;

TEST(IslandShowcaseTest, SamplesAtZeroThreeAndThreePointSix)
{
    struct Case {
        double t;
        const char* call;
        const char* left;
        double ring;
    };
    // Call time counts up from 0:42 and time left counts down from 4:59 until 0:00 at 599.5 s. At
    // 600 both restart, so the clock runs in 600 s cycles. The ring fills over 3 s of each 3.6 s
    // cycle, capped at 1: fmod(600, 3.6) = 2.4 → 0.8.
    for (const Case& c :
         {Case {0, "0:42", "4:59", 0}, Case {3.0, "0:45", "4:56", 1}, Case {3.6, "0:45", "4:56", 0},
          Case {599.5, "10:41", "0:00", std::fmod(599.5, 3.6) / 3}, Case {600, "0:42", "4:59", 0.8}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(IslandShowcase::callTime(c.t), c.call);
        EXPECT_EQ(IslandShowcase::timeLeft(c.t), c.left);
        EXPECT_NEAR(IslandShowcase::ringProgress(c.t), std::min(1.0, c.ring), 1e-9);
    }
    // Bar heights run between 0.3·12 = 3.6 and 12. Bar 0 at time 0 sits at the floor.
    EXPECT_NEAR(IslandShowcase::playerProgress(0), 0.32, 1e-12);
    EXPECT_NEAR(IslandShowcase::barHeight(0, 0), 0.3 * 12, 1e-12);
    EXPECT_NEAR(IslandShowcase::barHeight(2, 1), (std::abs(std::sin(2.6 + 3.5)) * 0.7 + 0.3) * 12, 1e-12);
}

TEST(IslandShowcaseTest, TheScriptLastsEighteenSecondsAndTabsStartAtTheirNotchStep)
{
    double total = 0;
    // The hold of every scene in sequence adds up to the 18 s loop seen in the runner test.
    for (Scene s : IslandShowcase::sequence)
        total += IslandShowcase::info(s, {104, 22}).hold;
    EXPECT_NEAR(total, 18.0, 1e-9);
    // Tabs 0 to 3 start at these steps of the sequence. Each tab begins at the notch step that
    // closes the island before its scene.
    const std::array<int, 4> starts {0, 3, 6, 8};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(IslandShowcase::startStep(IslandShowcase::tabList[i].scene), starts[i]);
    // With a 104×22 notch, music widens to 220 and keeps the notch's height. The notch scene keeps
    // the notch's own size.
    EXPECT_EQ(IslandShowcase::info(Scene::music, {104, 22}).size, (ui::Size {220, 22}));
    EXPECT_EQ(IslandShowcase::info(Scene::notch, {104, 22}).size, (ui::Size {104, 22}));
}

struct ShowcaseRunnerTest : test::MacFixture {
    std::shared_ptr<IslandShowcase::Runner> runner = std::make_shared<IslandShowcase::Runner>();
    // Cancelled on teardown, so the runner stops changing scene once the test ends.
    ~ShowcaseRunnerTest() override { runner->cancel(); }
    std::pair<Scene, int> now() const { return {runner->scene.peek(), runner->tab.peek()}; }
};

TEST_F(ShowcaseRunnerTest, OnePassOnTheVirtualClock)
{
    // Starts at step 0. runUntilIdle lets the first scene land before the clock moves.
    runner->run(loop(), 0);
    loop().runUntilIdle();
    // Each step as it starts: the lit tab moves ahead while the island is closed.
    const std::vector<std::tuple<double, Scene, int>> steps {
        {0.0, Scene::notch, 0},  {0.9, Scene::music, 0},     {2.3, Scene::player, 0}, {5.5, Scene::notch, 1},
        {6.4, Scene::call, 1},   {7.8, Scene::callCard, 1},  {11.0, Scene::notch, 2}, {11.9, Scene::timer, 2},
        {14.5, Scene::notch, 3}, {15.4, Scene::download, 3}, {18.0, Scene::notch, 0}, {18.9, Scene::music, 0}};
    EXPECT_EQ(now(), std::make_pair(Scene::notch, 0));
    double at = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
        const auto& [time, scene, tab] = steps[i];
        SCOPED_TRACE(time);
        // Stops 0.01 s short of the step, checks it has not happened, then moves 0.011 s past it.
        // at becomes (previous at) + (time − at − 0.01) + 0.011 = time + 0.001.
        advance(time - at - 0.01);
        EXPECT_NE(now().first, scene) << "not before its time";
        advance(0.011);
        at = time + 0.001;
        EXPECT_EQ(now(), std::make_pair(scene, tab));
    }
}

TEST_F(ShowcaseRunnerTest, ATabRestartsTheScriptAtItsStepAndCancellingStopsIt)
{
    runner->run(loop(), 0);
    // 2.5 s falls in the player scene, which starts at 2.3 s.
    advance(2.5); // showing the player
    ASSERT_EQ(now().first, Scene::player);
    for (auto [step, tab, opened] :
         {std::tuple {6, 2, Scene::timer}, std::tuple {8, 3, Scene::download}, std::tuple {3, 1, Scene::call},
          std::tuple {0, 0, Scene::music}}) {
        SCOPED_TRACE(step);
        // Restarting at a tab's step closes the island and lights that tab at once. The tab's
        // scene opens 0.9 s later, matching the notch holds in the script.
        runner->run(loop(), step);
        loop().runUntilIdle();
        EXPECT_EQ(now(), std::make_pair(Scene::notch, tab)) << "closes first, the tab lit at once";
        advance(0.9);
        EXPECT_EQ(now(), std::make_pair(opened, tab));
    }
    // A negative step starts the script from its beginning, like step 0.
    runner->run(loop(), -3); // raised to step 0
    loop().runUntilIdle();
    EXPECT_EQ(now(), std::make_pair(Scene::notch, 0));
    runner->cancel();
    // 30 s is more than a whole 18 s loop, so any running script would have changed scene.
    advance(30);
    EXPECT_EQ(now(), std::make_pair(Scene::notch, 0)) << "a cancelled runner changes nothing";
}

struct ShowcasePageTest : OnboardingPagesTest {
    std::unique_ptr<NotchIsland> island = std::make_unique<NotchIsland>(mac->platform());
    ~ShowcasePageTest() override { island.reset(); }
};

TEST_F(ShowcasePageTest, TabPressesRunTheScriptAndDisappearingCancelsIt)
{
    auto h = host(ui::View(IslandShowcase({104, 22})), {700, 300});
    settle(*h);
    auto* showcase = h->root().find(Query::type<IslandShowcase>()).component<IslandShowcase>();
    ASSERT_TRUE(showcase);
    // The runner belongs to the page's IslandShowcase, so its scene and tab are read straight from
    // it.
    auto runner = showcase->runner.get();
    // 0.95 s is just past the music scene's start at 0.9 s.
    advance(0.95);
    EXPECT_EQ(runner->scene.peek(), Scene::music);
    h->root().find(Query::id(std::string("tab2"))).tap();
    settle(*h);
    EXPECT_EQ(runner->scene.peek(), Scene::notch);
    EXPECT_EQ(runner->tab.peek(), 2);
    advance(1);
    EXPECT_EQ(runner->scene.peek(), Scene::timer);
    // The timer scene holds 2.6 s (11.9 to 14.5 in the runner's script). With the page hidden, 10
    // s would pass that if the runner still ran.
    h->setVisible(false);
    settle(*h);
    advance(10);
    EXPECT_EQ(runner->scene.peek(), Scene::timer) << "the runner stopped";
}

TEST_F(ShowcasePageTest, TheOneHighlightSlidesToTheLitTab)
{
    auto h = host(ui::View(IslandShowcase({104, 22})), {700, 300});
    settle(*h);
    auto tabFrame = [&](int i) { return h->root().find(Query::id("tab" + std::to_string(i))).frame(); };
    // Every tab shares the one highlight node with the id "tab". presentedFrame gives its frame
    // mid-animation, while frame gives the tabs' laid-out places.
    auto highlight = [&] { return h->root().find(Query::id(std::string("tab"))).presentedFrame(); };
    ASSERT_EQ(h->root().findAll(Query::id(std::string("tab"))).size(), 1u);
    const ui::Rect music = tabFrame(0), timers = tabFrame(2);
    // A width over 24 points confirms the tabs were laid out before their frames are compared.
    ASSERT_GT(music.width, 24);
    EXPECT_NEAR(highlight().x, music.x, 0.5);
    EXPECT_NEAR(highlight().width, music.width, 0.5);

    // Jumping to the timers lights their tab at once; the highlight travels.
    h->root().find(Query::id(std::string("tab2"))).tap();
    settle(*h);
    struct Moment {
        double after; // seconds since the press
        bool between; // on its way, else resting on the timers' tab
    };
    double elapsed = 0;
    // At 0.05 s and 0.15 s after the tap the highlight is between the music and timers tabs. By
    // 1.5 s it rests on the timers' tab with its width.
    for (const Moment& m : {Moment {0.05, true}, Moment {0.15, true}, Moment {1.5, false}}) {
        SCOPED_TRACE(m.after);
        advance(m.after - elapsed);
        elapsed = m.after;
        h->update();
        const ui::Rect now = highlight();
        if (m.between) {
            EXPECT_GT(now.x, music.x + 1);
            EXPECT_LT(now.x, timers.x - 1);
        } else {
            EXPECT_NEAR(now.x, timers.x, 0.5);
            EXPECT_NEAR(now.width, timers.width, 0.5);
        }
    }
    ASSERT_EQ(h->root().findAll(Query::id(std::string("tab"))).size(), 1u) << "one shape, moved, not a second one";
}

TEST_F(ShowcasePageTest, DesktopPictureNeedsAReadableImageFile)
{
    const auto number = mac->platform().screens.mainScreen()->number;
    // The main screen's number keys the desktop image setting. Load fails with no image, with a
    // folder and with a file that is not an image, and succeeds with a real 60×20 PNG.
    EXPECT_FALSE(DesktopPicture::load(mac->platform())) << "none set";
    const auto folder = home.path() / "Pictures";
    std::filesystem::create_directories(folder);
    mac->workspace().setDesktopImage(number, folder);
    EXPECT_FALSE(DesktopPicture::load(mac->platform())) << "a folder";
    const auto broken = folder / "broken.png";
    std::ofstream(broken) << "not an image";
    mac->workspace().setDesktopImage(number, broken);
    EXPECT_FALSE(DesktopPicture::load(mac->platform())) << "unreadable";
    const auto good = folder / "good.png";
    ui::Bitmap picture = ui::Bitmap::create(60, 20);
    ASSERT_TRUE(picture.writePNG(good));
    mac->workspace().setDesktopImage(number, good);
    EXPECT_TRUE(DesktopPicture::load(mac->platform()));
}

TEST_F(ShowcasePageTest, WhatsNewRendersWithTheGradientInLightAndDark)
{
    // The desktop image is a folder, which DesktopPicture::load rejects, so no picture stands
    // behind the showcase and its gradient shows.
    mac->workspace().setDesktopImage(mac->platform().screens.mainScreen()->number, home.path());
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        const bool dark = scheme == ui::ColorScheme::dark;
        auto h = host(
            ui::ZStack({ui::View(OnboardingBackground(false)), ui::View(WhatsNewStep())}).environmentObject(*island),
            {760, 620}, scheme);
        settle(*h);
        // 2.5 s is past the player's start at 2.3 s.
        advance(2.5); // the player is open
        h->update();
        const ui::Bitmap image = h->render(2);
        EXPECT_TRUE(image.writePNG(pictures() / (dark ? "whatsnew-dark.png" : "whatsnew-light.png")));
        EXPECT_TRUE(h->root().find(Query::text("Glass Harbor")));
        EXPECT_TRUE(h->root().find(Query::text("Irvo 1.6'da yeni")));
        // The showcase's lower left corner shows the gradient's warm end.
        const ui::Color corner = image.pixel(2 * (80 + 20), 2 * (26 + 190));
        EXPECT_GT(corner.r, corner.b);
    }
}

} // namespace
