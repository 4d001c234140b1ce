/*
 * Tests how OnboardingModel plans and walks the onboarding pages on a simulated Mac. Fixture
 * helpers set permissions, screens, stored choices and tour markers before the static plannedSteps
 * and launchPhase read them. A model built from the platform turns the plan into its steps, and an
 * empty plan becomes the permissions page alone. next, back, later and windowClosed then move
 * phase, set isFinished and write the seen and snooze keys, which a later plan reads back.
 */
#include "onboarding/OnboardingModel.h"
#include "app/AppContext.h"
#include "base/Defaults.h"
#include "sim/SimScreens.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using P = OnboardingPhase;
using Plan = std::vector<OnboardingPhase>;

namespace {

struct OnboardingModelTest : test::MacFixture {
    sim::Mac& sim() { return *mac; }
    void grantAll(bool granted = true)
    {
        // With granted false, every permission is left missing, so the permissions page is
        // planned.
        mac->privacy().setTrusted(granted);
        mac->privacy().setScreenCapture(granted);
        mac->privacy().setAudioCaptureResult(granted ? 0 : 2);
        mac->privacy().setMicrophone(
            granted ? platform::CaptureAuthorization::authorized : platform::CaptureAuthorization::notDetermined);
    }
    // Replaces the default screens, which the cases treat as having a notch, with a single
    // external display.
    void withoutNotch() { mac->screens().setScreens({sim::SimScreens::external(2, {0, 0, 1920, 1080})}); }
    void chooseBoth()
    {
        // The raw keys for language and theme, so both choices count as made.
        mac->defaults().set("appLanguage", std::string("tr"));
        mac->defaults().set("appTheme", std::string("dark"));
    }
    // nullopt marks the tour as seen but leaves the what's-new key absent.
    void seenTour(std::optional<std::string> whatsNew)
    {
        mac->defaults().set(OnboardingModel::introTourSeenKey, true);
        if (whatsNew)
            mac->defaults().set(OnboardingModel::whatsNewSeenKey, *whatsNew);
    }
    // Planned afresh on each call from the platform's current state.
    Plan plan() { return OnboardingModel::plannedSteps(mac->platform()); }
    base::Date now() { return mac->clock().now(); }

    AppContext::Installation context {mac->platform()};
};

TEST_F(OnboardingModelTest, ThePlanFollowsTheStoredChoicesTheNotchAndThePermissions)
{
    struct Case {
        const char* name;
        std::function<void(OnboardingModelTest&)> setUp;
        Plan expected;
    };
    // "1.6" counts as the news being seen, while "1.5" or no marker brings the what's-new page
    // back. Only the value "1" of IRVO_SHOW_PERMISSIONS forces the permissions page, even over a
    // snooze.
    const std::vector<Case> cases {
        {"fresh install, notch, permissions missing",
         [](auto&) {},
         {P::language, P::theme, P::tour, P::siri, P::permissions}},
        {"fresh install, no notch, all granted",
         [](auto& t) {
             t.withoutNotch();
             t.grantAll();
         },
         {P::language, P::theme, P::tour}},
        {"update with an older marker, notch, all granted",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.5");
             t.grantAll();
         },
         {P::whatsNew}},
        {"update without any marker, notch, all granted",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour(std::nullopt);
             t.grantAll();
         },
         {P::whatsNew}},
        {"update with an older marker, no notch, all granted",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.5");
             t.grantAll();
             t.withoutNotch();
         },
         {}},
        {"news seen, one permission missing",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.grantAll();
             t.sim().privacy().setTrusted(false);
         },
         {P::permissions}},
        {"everything done, but the variable asks for the permissions",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.grantAll();
             t.sim().application().setEnvironmentValue("IRVO_SHOW_PERMISSIONS", "1");
         },
         {P::permissions}},
        {"the variable with another value",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.grantAll();
             t.sim().application().setEnvironmentValue("IRVO_SHOW_PERMISSIONS", "yes");
         },
         {}},
        {"the variable beats the snooze",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.sim().defaults().set(OnboardingModel::permissionsSnoozedUntilKey, t.now() + base::seconds(60));
             t.sim().application().setEnvironmentValue("IRVO_SHOW_PERMISSIONS", "1");
         },
         {P::permissions}},
        {"a snoozed permissions page",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.sim().defaults().set(OnboardingModel::permissionsSnoozedUntilKey, t.now() + base::seconds(60));
         },
         {}},
        {"a snooze that ran out",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.sim().defaults().set(OnboardingModel::permissionsSnoozedUntilKey, t.now() - base::seconds(1));
         },
         {P::permissions}},
        {"a snooze of the wrong type is the distant past",
         [](auto& t) {
             t.chooseBoth();
             t.seenTour("1.6");
             t.sim().defaults().set(OnboardingModel::permissionsSnoozedUntilKey, std::string("tomorrow"));
         },
         {P::permissions}},
        {"an unknown stored language counts as none",
         [](auto& t) {
             t.chooseBoth();
             t.sim().defaults().set("appLanguage", std::string("de"));
             t.seenTour("1.6");
             t.grantAll();
         },
         {P::language}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Mac under its own home folder, so no state leaks between cases; a
        // new Installation binds the context to it.
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path() / c.name, true, sim::Scenario::makeDefault()});
        AppContext::Installation scoped(mac->platform());
        c.setUp(*this);
        EXPECT_EQ(plan(), c.expected);
        OnboardingModel model(mac->platform());
        // The model never starts with no steps.
        const Plan steps = c.expected.empty() ? Plan {P::permissions} : c.expected;
        EXPECT_EQ(model.steps.peek(), steps) << "an empty plan becomes the permissions page alone";
        EXPECT_EQ(model.phase.peek(), steps.front());
        // launchPhase is nullopt exactly when the plan is empty; each case's new Mac gets its own
        // value.
        EXPECT_EQ(
            OnboardingModel::launchPhase(mac->platform()),
            c.expected.empty() ? std::nullopt : std::optional<P>(c.expected.front()));
    }
}

TEST_F(OnboardingModelTest, TheLaunchPhaseIsPlannedOnceAndKept)
{
    // The first call fixes the launch phase; the later changes empty the plan but do not alter it.
    EXPECT_EQ(OnboardingModel::launchPhase(mac->platform()), P::language);
    chooseBoth();
    seenTour("1.6");
    grantAll();
    EXPECT_EQ(plan(), Plan {});
    EXPECT_EQ(OnboardingModel::launchPhase(mac->platform()), P::language) << "kept for the life of the app";
}

TEST_F(OnboardingModelTest, NextAndBackWalkThePlanAndFinishingTheTourMarksItSeen)
{
    OnboardingModel model(mac->platform());
    int finished = 0;
    model.onFinish = [&] { ++finished; };
    // Calling back on the first page is a no-op.
    model.back();
    EXPECT_EQ(model.phase.peek(), P::language) << "back on the first page changes nothing";
    const Plan walk {P::theme, P::tour, P::siri, P::permissions};
    for (P expected : walk) {
        model.next();
        EXPECT_EQ(model.phase.peek(), expected);
    }
    // The index is zero-based: permissions is the fifth of five steps.
    EXPECT_EQ(model.stepIndex(), 4);
    model.back();
    EXPECT_EQ(model.phase.peek(), P::siri);
    model.next();
    EXPECT_FALSE(model.isFinished.peek());
    // next on the last page finishes: onFinish runs once, the phase stays and the tour is marked
    // seen.
    model.next();
    EXPECT_TRUE(model.isFinished.peek());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(model.phase.peek(), P::permissions) << "the last page stays";
    EXPECT_TRUE(mac->defaults().boolValue(OnboardingModel::introTourSeenKey));
    // Closing after finishing writes no snooze.
    model.windowClosed();
    EXPECT_FALSE(mac->defaults().has(OnboardingModel::permissionsSnoozedUntilKey)) << "already finished";
}

TEST_F(OnboardingModelTest, LaterSnoozesThePermissionsForADayAndMovesOn)
{
    chooseBoth();
    seenTour("1.6");
    OnboardingModel model(mac->platform());
    ASSERT_EQ(model.steps.peek(), Plan {P::permissions});
    int finished = 0;
    model.onFinish = [&] { ++finished; };
    const base::Date start = now();
    model.later();
    // later snoozes for exactly 86,400 s (one day) from the current clock time.
    EXPECT_EQ(mac->defaults().date(OnboardingModel::permissionsSnoozedUntilKey), start + base::seconds(86'400));
    EXPECT_TRUE(model.isFinished.peek());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(plan(), Plan {}) << "a permission is still missing, but the page is put off";
    // At 86,399 s the snooze still holds; 2 s more passes it, and the permissions page returns.
    advance(86'399);
    EXPECT_EQ(plan(), Plan {});
    advance(2);
    EXPECT_EQ(plan(), Plan {P::permissions});
}

TEST_F(OnboardingModelTest, ClosingTheWindowEndsTheOnboardingOnlyOnThePermissionsAndTourPages)
{
    struct Case {
        P page;
        bool ends;
        bool tourSeen;
        bool snoozed;
    };
    for (const Case& c : std::vector<Case> {
             {P::language, false, false, false},
             {P::theme, false, false, false},
             {P::tour, true, true, false},
             {P::siri, false, false, false},
             {P::permissions, true, false, true},
         }) {
        SCOPED_TRACE(int(c.page));
        // Both keys are cleared so each case starts as a fresh install whose plan begins on the
        // language page.
        mac->defaults().remove(OnboardingModel::introTourSeenKey);
        mac->defaults().remove(OnboardingModel::permissionsSnoozedUntilKey);
        OnboardingModel model(mac->platform());
        bool called = false;
        model.onFinish = [&] { called = true; };
        // next is called until the page under test is reached.
        while (model.phase.peek() != c.page)
            model.next();
        // Closing ends the onboarding only on the tour page (marking it seen) and the permissions
        // page (snoozing it), and never calls onFinish.
        model.windowClosed();
        EXPECT_EQ(model.isFinished.peek(), c.ends);
        EXPECT_EQ(model.phase.peek(), c.page);
        EXPECT_FALSE(called) << "the window is already gone";
        EXPECT_EQ(mac->defaults().boolValue(OnboardingModel::introTourSeenKey), c.tourSeen);
        EXPECT_EQ(mac->defaults().has(OnboardingModel::permissionsSnoozedUntilKey), c.snoozed);
    }
    // The what's-new page, from an update's plan.
    chooseBoth();
    seenTour("1.5");
    grantAll();
    // An update plan whose news marker is "1.5" starts on the what's-new page.
    OnboardingModel update(mac->platform());
    ASSERT_EQ(update.phase.peek(), P::whatsNew);
    // Closing there neither finishes the model nor updates the what's-new marker.
    update.windowClosed();
    EXPECT_FALSE(update.isFinished.peek());
    EXPECT_EQ(mac->defaults().string(OnboardingModel::whatsNewSeenKey), "1.5");
}

} // namespace
