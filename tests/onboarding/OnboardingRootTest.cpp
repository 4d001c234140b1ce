/*
 * Drives the onboarding window end to end over a simulated Mac. The fixture registers a main scene
 * and the onboarding scene, whose content is OnboardingRoot with the model, permissions, language
 * and theme stores, island and application as environment objects. open() refreshes permissions,
 * builds the OnboardingModel, which plans its steps from stored defaults and permission state,
 * then opens the window. settle and wait move the simulated clock and update the window's host.
 * Tests tap cards and bar buttons, grant permissions through the simulated privacy store, close
 * windows and check phases, stored defaults, visibility, the Siri preview and polling. HelloView's
 * stroke curve and OnboardingRoot::primary's title are also tested as plain functions.
 */
#include "onboarding/OnboardingRoot.h"
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "app/Permissions.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "appkit/Window.h"
#include "base/Defaults.h"
#include "island/NotchIsland.h"
#include "menu/WindowOpener.h"
#include "onboarding/HelloView.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingModel.h"
#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::CaptureAuthorization;
using ui::Query;

namespace {

using Phase = OnboardingPhase;

// The onboarding window as the app declares it, over a fresh simulated Mac
// (notched, light, every permission missing) with the services it reads.
struct OnboardingRootTest : test::MacFixture {
    AppContext::Installation context {mac->platform()};
    LanguageStore languages {mac->platform()};
    ThemeStore themes {mac->platform()};
    sim::SimPrivacy& privacy = mac->privacy();
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());
    std::unique_ptr<NotchIsland> island = std::make_unique<NotchIsland>(mac->platform());
    // Null until open() builds it after refreshing permissions, so it plans from whatever the test
    // stored or granted before.
    std::unique_ptr<OnboardingModel> model;
    // Declared last: its windows go before the services they show.
    std::unique_ptr<ui::Application> application = std::make_unique<ui::Application>(mac->platform());

    ~OnboardingRootTest() override
    {
        application.reset();
        // The action is static, so clearing it keeps one test's value from reaching the next.
        WindowOpener::action = nullptr;
    }

    base::Defaults& defaults() { return mac->defaults(); }
    // With language and theme stored, the plan skips those two pages. With permissions granted as
    // well, it starts at the tour.
    void storeChoices()
    {
        defaults().set(AppLanguage::settingsKey, base::Value(std::string("tr")));
        defaults().set(AppTheme::settingsKey, base::Value(std::string("light")));
    }
    // Maps each kind to the simulated setting that makes it granted. An audio capture result of 0
    // counts as granted.
    void grant(PermissionKind kind)
    {
        switch (kind) {
        case PermissionKind::audioCapture:
            privacy.setAudioCaptureResult(0);
            break;
        case PermissionKind::microphone:
            privacy.setMicrophone(CaptureAuthorization::authorized);
            break;
        case PermissionKind::accessibility:
            privacy.setTrusted(true);
            break;
        case PermissionKind::screenRecording:
            privacy.setScreenCapture(true);
            break;
        }
    }
    void grantAll()
    {
        for (auto kind : allPermissionKinds)
            grant(kind);
    }

    // Plans the onboarding as it stands and opens its window.
    void open()
    {
        permissions->refresh();
        model = std::make_unique<OnboardingModel>(mac->platform());
        // Stands in for the settings window that the onboarding hands over to when it finishes.
        application->addWindowScene(
            ui::WindowScene {.identifier = "main", .title = "Irvo", .content = [] { return ui::Text("Ayarlar"); }});
        application->addWindowScene(ui::WindowScene {
            .identifier = OnboardingRoot::windowIdentifier,
            .title = "Irvo'ya Hoş Geldiniz",
            .titlebar = ui::TitlebarStyle::hidden,
            .sizeToContent = true,
            .content =
                [this] {
                    // Built each time the window opens. It reads *model through this, so a
                    // reopened window gets the same model and phase.
                    return ui::View(OnboardingRoot(mac->platform()))
                        .environmentObject(*model)
                        .environmentObject(*permissions)
                        .environmentObject(languages)
                        .environmentObject(themes)
                        .environmentObject(*island)
                        .environmentObject(*application);
                },
        });
        application->openWindow(OnboardingRoot::windowIdentifier);
        settle();
    }
    void settle()
    {
        mac->runUntilIdle();
        // After a close the window or its host may be missing, so the update only runs when both
        // exist.
        if (auto* w = window(); w && w->host())
            w->host()->update();
    }
    void wait(double seconds)
    {
        advance(seconds);
        settle();
    }
    ui::Window* window() const { return application->window(OnboardingRoot::windowIdentifier); }
    bool shown(const char* identifier) const
    {
        // False both for a scene never opened and for a window that is hidden.
        ui::Window* w = application->window(identifier);
        return w && w->isVisible();
    }
    ui::NodeRef root() { return window()->host()->root(); }
    ui::NodeRef barButton(const std::string& id)
    {
        return root().find(Query::id(id)).find(Query::role(ui::Role::button));
    }
    // The stack inside PageDots, whose opacity shows or hides the dots.
    ui::NodeRef dots() { return root().find(Query::type<PageDots>()).find(Query::role(ui::Role::stack)); }
    ui::NodeRef primary() { return barButton("primary"); }
    // The button's last text, or empty while the button has no text at all.
    std::string primaryTitle() { return primary().texts().empty() ? "" : primary().texts().back(); }
    // Whether the window's page base is currently drawn dark.
    bool dark() { return root().find(Query::type<OnboardingBackground>()).component<OnboardingBackground>()->dark; }
    // A language or appearance card: its choice is stored at once.
    void tapCard(const std::string& id)
    {
        root().find(Query::id(id)).tap();
        settle();
    }
    void tapPrimary()
    {
        primary().tap();
        settle();
    }
    void close()
    {
        window()->close();
        settle();
    }
    // Past the hello and its fade.
    void skipHello() { wait(HelloView::pause + HelloView::strokeDuration + HelloView::hold + HelloView::fade + 0.1); }
};

TEST(HelloViewTest, TheStrokeFollowsItsTimingCurveOverItsTwoPointEightSeconds)
{
    // Clamped to 0 before the start and to 1 from 2.8 s on.
    EXPECT_EQ(HelloView::drawnFraction(-1), 0);
    EXPECT_EQ(HelloView::drawnFraction(0), 0);
    EXPECT_EQ(HelloView::drawnFraction(2.8), 1);
    EXPECT_EQ(HelloView::drawnFraction(9), 1);
    // A slow start, then most of the word at once.
    EXPECT_LT(HelloView::drawnFraction(0.35), 0.05);
    // At half the duration (1.4 s) two thirds of the word is drawn. Sampling every 0.1 s, the
    // fraction never goes back.
    EXPECT_NEAR(HelloView::drawnFraction(1.4), 0.668, 0.001);
    EXPECT_GT(HelloView::drawnFraction(2.1), 0.94);
    double last = 0;
    for (double t = 0.1; t < 2.8; t += 0.1) {
        EXPECT_GE(HelloView::drawnFraction(t), last) << t;
        last = HelloView::drawnFraction(t);
    }
}

TEST_F(OnboardingRootTest, AFreshInstallPlaysTheHelloThenFadesToADarkLanguagePage)
{
    open();
    ASSERT_TRUE(shown(OnboardingRoot::windowIdentifier));
    EXPECT_EQ(window()->frame().width, OnboardingRoot::width);
    auto hello = [&] { return root().find(Query::type<HelloView>()); };
    auto strokeStarted = [&] { return hello().component<HelloView>()->strokeStart.get().has_value(); };
    ASSERT_TRUE(hello());
    // The Mac is light, yet the hello's background is dark.
    EXPECT_TRUE(dark()) << "the hello is dark on a light Mac";
    EXPECT_FALSE(root().find(Query::text("Devam")));

    // Just short of the pause the stroke has not started. 0.1 s later it has.
    wait(HelloView::pause - 0.05);
    EXPECT_FALSE(strokeStarted());
    wait(0.1);
    EXPECT_TRUE(strokeStarted());
    // Stroke plus hold, less 0.1 s, ends just before the page comes in. The next 0.1 s starts the
    // fade.
    wait(HelloView::strokeDuration + HelloView::hold - 0.1);
    EXPECT_TRUE(hello()) << "held after the stroke";
    EXPECT_FALSE(root().find(Query::id(std::string("language"))));
    wait(0.1);
    // The fade: the page is in, the hello on its way out.
    EXPECT_TRUE(root().find(Query::id(std::string("language"))));
    wait(HelloView::fade);
    EXPECT_FALSE(hello());
    EXPECT_TRUE(dark()) << "no appearance stored yet";
    EXPECT_EQ(primaryTitle(), "Devam");
}

TEST_F(OnboardingRootTest, AFirstRunWalksEveryPageStoringEachChoiceAndHandsOverToTheSettings)
{
    open();
    skipHello();
    // language, theme, tour, siri, permissions
    ASSERT_EQ(model->steps.peek().size(), 5u);
    auto back = [&] { return barButton("back"); };
    // On the first page, back is hidden and disabled, not just faded.
    EXPECT_EQ(back().opacity(), 0);
    EXPECT_TRUE(back().isDisabled());
    EXPECT_EQ(dots().opacity(), 1);

    // The card stores the language at once. Continuing moves to the theme page.
    tapCard("en");
    tapPrimary();
    EXPECT_EQ(defaults().string(AppLanguage::settingsKey), "en");
    EXPECT_EQ(model->phase.peek(), Phase::theme);
    EXPECT_EQ(back().opacity(), 1);
    EXPECT_FALSE(back().isDisabled());
    EXPECT_FALSE(dark()) << "the theme page follows a light Mac";
    wait(1);

    // Back slides the previous page in from the left; the language page stays dark.
    back().tap();
    settle();
    EXPECT_EQ(model->phase.peek(), Phase::language);
    // Going back brings the language page in from −slide. The forward move after it brings the
    // theme page in from +slide.
    EXPECT_EQ(
        root().find(Query::id(std::string("language"))).transition()->parts[0].parts[0].offset.x,
        -OnboardingRoot::slide);
    EXPECT_TRUE(dark());
    tapPrimary();
    EXPECT_EQ(
        root().find(Query::id(std::string("theme"))).transition()->parts[0].parts[0].offset.x, OnboardingRoot::slide);

    tapCard("dark");
    EXPECT_TRUE(dark()) << "a stored appearance switches the window at once";
    tapPrimary();
    EXPECT_EQ(defaults().string(AppTheme::settingsKey), "dark");
    ASSERT_EQ(model->phase.peek(), Phase::tour);
    // The English texts apply now that "en" is stored.
    EXPECT_EQ(primaryTitle(), "Continue") << "a Siri page follows; the texts follow the language";
    tapPrimary();
    // Leaving the tour stores it as seen. Leaving Siri stores the version "1.6" as the What's New
    // seen, and the Siri preview runs only on the Siri page.
    EXPECT_TRUE(defaults().boolValue(OnboardingModel::introTourSeenKey));
    ASSERT_EQ(model->phase.peek(), Phase::siri);
    EXPECT_TRUE(island->siriPreview.peek());
    tapPrimary();
    EXPECT_EQ(defaults().string(OnboardingModel::whatsNewSeenKey), "1.6");
    ASSERT_EQ(model->phase.peek(), Phase::permissions);
    EXPECT_FALSE(island->siriPreview.peek());
    EXPECT_TRUE(root().find(Query::text("Remind Me Later")));
    // Another language while the page shows: its title, rows and buttons follow, not only the bar.
    for (auto [language, title, allow] :
         {std::tuple {AppLanguage::es, "Vamos a preparar Irvo", "Permitir"},
          std::tuple {AppLanguage::en, "Let’s Get Irvo Ready", "Allow"}}) {
        languages.set(language);
        settle();
        EXPECT_TRUE(root().find(Query::text(title))) << title;
        EXPECT_TRUE(root().find(Query::text(allow))) << allow;
    }

    // Granted one by one in System Settings: only the last grant moves on, 0.9 s after the poll sees it.
    grant(PermissionKind::audioCapture);
    grant(PermissionKind::microphone);
    grant(PermissionKind::accessibility);
    // Three of four grants and a second of polling: the page must stay.
    wait(1.0);
    EXPECT_EQ(model->phase.peek(), Phase::permissions);
    // A snooze is stored before the last grant, so finishing can be seen clearing it.
    defaults().set(OnboardingModel::permissionsSnoozedUntilKey, base::Value(mac->clock().now()));
    grant(PermissionKind::screenRecording);
    double polled = 0; // until the poll sees it
    // Waits in 0.05 s steps, up to 1 s, until the poll notices the grant and the button turns to
    // "Continue".
    for (; polled <= 1.0 && primaryTitle() != "Continue"; polled += 0.05)
        wait(0.05);
    ASSERT_LE(polled, 1.0);
    EXPECT_FALSE(root().find(Query::text("Remind Me Later")));
    // The advance comes grantedAdvanceDelay after the poll sees the grant. Just before it the
    // window is still open on permissions.
    wait(OnboardingRoot::grantedAdvanceDelay - 0.1);
    EXPECT_EQ(model->phase.peek(), Phase::permissions);
    EXPECT_TRUE(shown(OnboardingRoot::windowIdentifier));
    wait(0.1);
    EXPECT_TRUE(model->isFinished.peek());
    EXPECT_FALSE(defaults().has(OnboardingModel::permissionsSnoozedUntilKey));
    EXPECT_FALSE(shown(OnboardingRoot::windowIdentifier));
    EXPECT_TRUE(shown("main"));
    EXPECT_TRUE(application->isActive());
    // Finishing stops the permission polling.
    EXPECT_FALSE(permissions->isPolling());
    wait(1);
    EXPECT_FALSE(shown(OnboardingRoot::windowIdentifier)) << "a finished onboarding does not come back";
}

TEST_F(OnboardingRootTest, ThePrimaryButtonNamesTheLastPageAndAsksForPermissionsUntilAllAreGranted)
{
    const std::vector<Phase> tourLast {Phase::language, Phase::theme, Phase::tour};
    const std::vector<Phase> siriLast {Phase::tour, Phase::siri};
    const std::vector<Phase> permissionsLast {Phase::tour, Phase::siri, Phase::permissions};
    const std::vector<Phase> news {Phase::whatsNew};
    struct Case {
        Phase phase;
        const std::vector<Phase>* steps;
        bool allGranted;
        bool requesting;
        const char* title;
        bool busy;
    };
    // The last planned page, unless it is permissions, shows "Irvo'yu Kullanmaya Başla". Other
    // pages show "Devam". On permissions, an in-flight request is busy with its own title, all
    // granted shows "Devam", and otherwise it asks for every permission.
    const Case cases[] {
        {Phase::language, &tourLast, false, false, "Devam", false},
        {Phase::theme, &tourLast, true, false, "Devam", false},
        {Phase::tour, &tourLast, true, false, "Irvo'yu Kullanmaya Başla", false},
        {Phase::tour, &siriLast, true, false, "Devam", false},
        {Phase::siri, &siriLast, true, false, "Irvo'yu Kullanmaya Başla", false},
        {Phase::siri, &permissionsLast, false, false, "Devam", false},
        {Phase::whatsNew, &news, true, false, "Irvo'yu Kullanmaya Başla", false},
        {Phase::permissions, &permissionsLast, false, false, "Tüm İzinleri İste", false},
        {Phase::permissions, &permissionsLast, false, true, "İzinler isteniyor…", true},
        {Phase::permissions, &permissionsLast, true, false, "Devam", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string(" at ") + std::to_string(int(c.phase)));
        const auto primary = OnboardingRoot::primary(c.phase, *c.steps, c.allGranted, c.requesting);
        EXPECT_EQ(primary.title, c.title);
        EXPECT_EQ(primary.busy, c.busy);
    }
}

TEST_F(OnboardingRootTest, APermissionsPageAloneHasNoDotsNoBackAndRequestsWithASpinner)
{
    storeChoices();
    // Language and theme stored, tour seen and What's New at "1.6": the plan holds only the
    // permissions page.
    defaults().set(OnboardingModel::introTourSeenKey, base::Value(true));
    defaults().set(OnboardingModel::whatsNewSeenKey, base::Value(std::string("1.6")));
    open();
    ASSERT_EQ(model->steps.peek(), std::vector<Phase> {Phase::permissions});
    EXPECT_FALSE(root().find(Query::type<HelloView>())) << "not a first run";
    EXPECT_EQ(dots().opacity(), 0);
    EXPECT_EQ(barButton("back").opacity(), 0);
    EXPECT_TRUE(barButton("back").isDisabled());
    EXPECT_FALSE(dark());
    // Opening the window on a permissions page starts the polling.
    EXPECT_TRUE(permissions->isPolling());

    EXPECT_EQ(primaryTitle(), "Tüm İzinleri İste");
    // requestAll waits at the simulated audio prompt, so the button stays busy with its spinner.
    tapPrimary(); // stops at the audio-capture prompt
    ASSERT_TRUE(permissions->isRequestingAll.peek());
    EXPECT_EQ(primaryTitle(), "İzinler isteniyor…");
    EXPECT_TRUE(primary().isDisabled());
    EXPECT_TRUE(primary().find(Query::role(ui::Role::progress)));
    EXPECT_EQ(model->phase.peek(), Phase::permissions);

    // Later: a day's snooze, and the onboarding is over.
    barButton("later").tap();
    settle();
    EXPECT_TRUE(model->isFinished.peek());
    EXPECT_EQ(
        defaults().date(OnboardingModel::permissionsSnoozedUntilKey),
        mac->clock().now() + base::seconds(OnboardingModel::snoozeSeconds));
    EXPECT_TRUE(shown("main"));
}

TEST_F(OnboardingRootTest, GoingBackToTheGrantedPermissionsPageDoesNotMoveOnByItself)
{
    storeChoices();
    defaults().set(OnboardingModel::introTourSeenKey, base::Value(true));
    // An older seen version ("1.5") brings the What's New page back in front of permissions.
    defaults().set(OnboardingModel::whatsNewSeenKey, base::Value(std::string("1.5")));
    open();
    // whatsNew, permissions
    ASSERT_EQ(model->steps.peek().size(), 2u);
    grantAll();
    // Everything is granted before the permissions page is reached. The auto-advance must not fire
    // when the page comes up already granted.
    wait(1.0); // granted while the news shows
    tapPrimary();
    ASSERT_EQ(model->phase.peek(), Phase::permissions);
    EXPECT_EQ(primaryTitle(), "Devam");
    EXPECT_FALSE(root().find(Query::id(std::string("later"))));
    wait(3);
    EXPECT_EQ(model->phase.peek(), Phase::permissions);
    EXPECT_FALSE(model->isFinished.peek());
}

TEST_F(OnboardingRootTest, AClickBeforeTheAdvanceFinishesOnceAndTheAdvanceThenDoesNothing)
{
    storeChoices();
    defaults().set(OnboardingModel::introTourSeenKey, base::Value(true));
    defaults().set(OnboardingModel::whatsNewSeenKey, base::Value(std::string("1.6")));
    open(); // the permissions page alone
    grantAll();
    // Waits for the poll, in 0.05 s steps up to 1 s, to see the grants.
    for (double polled = 0; polled <= 1.0 && primaryTitle() != "Devam"; polled += 0.05)
        wait(0.05);
    ASSERT_EQ(primaryTitle(), "Devam");
    tapPrimary(); // before the 0.9 s advance
    ASSERT_TRUE(model->isFinished.peek());
    ASSERT_TRUE(shown("main"));
    // The main window is closed after the click. If the delayed advance finished a second time, it
    // would open main again.
    application->window("main")->close();
    settle();
    wait(OnboardingRoot::grantedAdvanceDelay + 0.1);
    EXPECT_FALSE(shown("main")) << "the onboarding finished once";
}

TEST_F(OnboardingRootTest, ClosingOnThePagesThatMayNotBeLeftBringsTheWindowBack)
{
    open(); // a first run
    skipHello();
    // Closing on the language page stops the polling. The window returns after reopenDelay and not
    // before.
    close();
    EXPECT_FALSE(shown(OnboardingRoot::windowIdentifier));
    EXPECT_FALSE(permissions->isPolling());
    wait(OnboardingRoot::reopenDelay - 0.05);
    EXPECT_FALSE(shown(OnboardingRoot::windowIdentifier));
    wait(0.1);
    ASSERT_TRUE(shown(OnboardingRoot::windowIdentifier)) << "the language is still missing";
    EXPECT_EQ(model->phase.peek(), Phase::language);
    EXPECT_FALSE(defaults().has(AppLanguage::settingsKey));
    EXPECT_FALSE(model->isFinished.peek());
    EXPECT_TRUE(root().find(Query::type<HelloView>())) << "a first run's window plays the hello again";
    EXPECT_TRUE(permissions->isPolling());
}

TEST_F(OnboardingRootTest, TheSiriPreviewStopsWhileTheWindowIsClosedOnTheSiriPageAndResumesWithIt)
{
    storeChoices();
    grantAll();
    // With choices stored and everything granted, the plan is the tour then Siri.
    open(); // tour, siri
    EXPECT_FALSE(island->siriPreview.peek());
    EXPECT_EQ(primaryTitle(), "Devam");
    tapPrimary();
    ASSERT_EQ(model->phase.peek(), Phase::siri);
    EXPECT_TRUE(island->siriPreview.peek());
    EXPECT_EQ(primaryTitle(), "Irvo'yu Kullanmaya Başla");
    // A click on the switch reaches it through the card's hairline.
    wait(1);
    const auto toggle = root().find(Query::role(ui::Role::toggle));
    const auto f = toggle.frame();
    bool onToggle = false;
    // Hit-tests the centre of the switch and walks up through the parents, so the hit counts if
    // any ancestor is the toggle.
    for (auto n = window()->host()->hitTest({f.x + f.width / 2, f.y + f.height / 2}); n && !onToggle; n = n.parent())
        onToggle = n.role() == ui::Role::toggle;
    EXPECT_TRUE(onToggle);

    // Closing on the Siri page stops the preview. The window comes back on the same page after
    // reopenDelay and restarts it.
    close();
    EXPECT_FALSE(island->siriPreview.peek());
    wait(OnboardingRoot::reopenDelay + 0.05);
    ASSERT_TRUE(shown(OnboardingRoot::windowIdentifier));
    EXPECT_EQ(model->phase.peek(), Phase::siri);
    EXPECT_TRUE(island->siriPreview.peek());

    // The preview also follows showsSiri while the page shows.
    island->showsSiri = false;
    settle();
    EXPECT_FALSE(island->siriPreview.peek()) << "only while the island may show Siri";
    island->showsSiri = true;
    settle();
    tapPrimary();
    EXPECT_TRUE(model->isFinished.peek());
    EXPECT_FALSE(island->siriPreview.peek());
    EXPECT_TRUE(shown("main"));
}

TEST_F(OnboardingRootTest, ClosingOnTheTourPageEndsTheOnboardingWithoutTheSettingsWindow)
{
    storeChoices();
    grantAll();
    open();
    ASSERT_EQ(model->phase.peek(), Phase::tour);
    // Closing on the tour page finishes the onboarding: the window does not return, main stays
    // closed and the tour is stored as seen.
    close();
    wait(1);
    EXPECT_FALSE(shown(OnboardingRoot::windowIdentifier));
    EXPECT_FALSE(shown("main"));
    EXPECT_TRUE(model->isFinished.peek());
    EXPECT_TRUE(defaults().boolValue(OnboardingModel::introTourSeenKey));
}

} // namespace
