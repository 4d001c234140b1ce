/*
 * Drives the application delegate through a simulated Mac built by the shared delegate fixture.
 * The tests check the order in which its services come into being, what the launch shows and logs,
 * and how the activation policy follows titled windows. They also cover how the keyboard tap,
 * snapper, shortcuts and indicators follow the permissions, and what the quit takes down. Each
 * test either calls make(), which only builds the delegate and its eager services, or launch(),
 * which runs the launch path too. Defaults and privacy settings written on the fixture's mac
 * before either call shape what the delegate reads. Time moves only through advance() and
 * runUntilIdle(), so debounces and deferred policy changes can be checked at exact offsets.
 */
#include "DelegateFixture.h"

#include "windows/DockPreviews.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "app/Permissions.h"
#include "app/Site.h"
#include "app/ThemeStore.h"
#include "appkit/Menu.h"
#include "appkit/Panel.h"
#include "appkit/StatusItem.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "controls/VolumeHUD.h"

#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardPanelView.h"
#include "displays/DisplayController.h"
#include "input/KeyboardTap.h"
#include "input/PointerController.h"
#include "input/ShortcutCenter.h"
#include "island-views/IslandView.h"
#include "island/NotchIsland.h"
#include "maintenance/SettingsBackup.h"
#include "menu/KeepAwake.h"
#include "menu/StatusBarController.h"
#include "mixer/Mixer.h"
#include "onboarding/OnboardingModel.h"
#include "platform/Appearance.h"
#include "platform/SoftwareUpdate.h"
#include "sim/SimAudioRender.h"
#include "sim/SimScreens.h"
#include "support/Pump.h"
#include "support/SupportSession.h"
#include "ui/Color.h"
#include "ui/Inspect.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/NativeTiling.h"
#include "windows/WindowSnapper.h"
#include <algorithm>

#include <gtest/gtest.h>

using namespace irvo;
using platform::ActivationPolicy;

namespace {

using Names = std::vector<std::string_view>;

// Adds nothing to the fixture, so every test below shares one TEST_F name and one set of helpers
// such as launch(), log() and shownTitledWindows().
struct AppDelegateTest : test::DelegateFixture { };

TEST_F(AppDelegateTest, ServicesAreMadeInOrderAndTheMixerWithItsEqualizerOnFirstRead)
{
    make();
    // make() alone creates these eighteen services in exactly this order. The mixer and its
    // equalizer are missing here because they are only built when first read.
    EXPECT_EQ(
        delegate().created(),
        (Names {
            "devices", "inputMeter", "scroll", "displays", "permissions", "updater", "crashReporter", "onboarding",
            "clipboard", "dockPreviews", "snapper", "keepAwake", "battery", "finderCutPaste", "closeQuitter",
            "keyboardIndicator", "island", "keyboardTap"}));
    EXPECT_TRUE(delegate().island().panel()) << "the island hangs over the built-in screen's notch";
    // The host is updated before find(), as in every view query in these tests, so the search runs
    // over its current content.
    auto* islandHost = delegate().island().panel()->host();
    islandHost->update();
    EXPECT_TRUE(islandHost->find(ui::Query::type<IslandView>())) << "and shows the island's own view";
    // The permission store has read the four statuses at once.
    EXPECT_EQ(delegate().permissions().statuses.peek().size(), 4u);

    // The first read of mixer() records equalizer and then mixer, so the mixer is built with its
    // equalizer made beforehand. The second read returns the same address, and the explicit
    // equalizer() call below adds no further entry.
    Mixer& mixer = delegate().mixer();
    EXPECT_EQ(&delegate().mixer(), &mixer);
    delegate().equalizer();
    EXPECT_EQ(delegate().created(), (Names {"devices",     "inputMeter",     "scroll",        "displays",
                                            "permissions", "updater",        "crashReporter", "onboarding",
                                            "clipboard",   "dockPreviews",   "snapper",       "keepAwake",
                                            "battery",     "finderCutPaste", "closeQuitter",  "keyboardIndicator",
                                            "island",      "keyboardTap",    "equalizer",     "mixer"}));

    // Launched, the settings window's content makes them before the delegate
    // finishes launching, which ends with the menu-bar item and its panel.
    app.reset();
    // After the reset the new delegate starts a fresh list. The launch rebuilds the same twenty
    // services, including the lazily made pair, and then appends four more.
    launch();
    EXPECT_EQ(delegate().created(), (Names {"devices",     "inputMeter",     "scroll",        "displays",
                                            "permissions", "updater",        "crashReporter", "onboarding",
                                            "clipboard",   "dockPreviews",   "snapper",       "keepAwake",
                                            "battery",     "finderCutPaste", "closeQuitter",  "keyboardIndicator",
                                            "island",      "keyboardTap",    "equalizer",     "mixer",
                                            "shortcuts",   "support",        "statusBar",     "windowSwitcher"}));
}

TEST_F(AppDelegateTest, TheDiagnosticsPackageReadsTheServicesAndMakesTheMixer)
{
    make();
    // Building the package reads the delegate's diagnostics sources into eleven top-level
    // sections.
    const auto package = Diagnostics::build(delegate().diagnosticsSources());
    EXPECT_EQ(package.size(), 11u);
    // Exactly one mixer entry shows that building the audio section made the mixer on demand, and
    // did so only once.
    EXPECT_EQ(std::ranges::count(delegate().created(), std::string_view("mixer")), 1);
    // The audio apps count matches the mixer's own list at this moment.
    EXPECT_EQ(package["audio"]["apps"].size(), delegate().mixer().apps.peek().size());
    EXPECT_EQ(package["settings"].size(), 11u) << "the support staff's eleven screens";
    // The pointer section reports the same systemNatural value that the scroll service holds.
    EXPECT_EQ(package["pointer"]["systemNatural"], delegate().scroll().systemNatural.peek());
}

TEST_F(AppDelegateTest, TheLaunchShowsOnlyTheSettingsWindowInTheChosenAppearanceAndLogsTheLaunchLine)
{
    // Written before launch, so the delegate reads the dark theme while launching and applies it
    // as the application's appearance.
    mac->defaults().set(AppTheme::settingsKey, base::Value("dark"));
    launch();
    // The day's settings backup, the chosen appearance being a setting.
    const auto backups = SettingsBackup(mac->platform()).list();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].reason, "Günlük yedek");

    auto shown = shownTitledWindows();
    ASSERT_EQ(shown.size(), 1u);
    ui::Window& window = *shown[0];
    EXPECT_EQ(window.identifier(), "main");
    EXPECT_EQ(window.title(), "Irvo");
    EXPECT_EQ(window.titlebarStyle(), ui::TitlebarStyle::unifiedToolbar);
    EXPECT_EQ(window.frame().width, 1000);
    // The width of 1000 is the frame's, while the 680 is the frame height minus the title bar
    // height. The unified toolbar's title bar therefore sits on top of a 680-point content area.
    EXPECT_EQ(window.frame().height - window.titlebarHeight(), 680);
    EXPECT_TRUE(window.isKeyWindow());
    // Still a menu-bar app: no Dock icon until a window is opened through the app.
    EXPECT_EQ(policy(), ActivationPolicy::accessory);
    EXPECT_EQ(mac->appearance().applicationAppearance(), platform::AppearanceName::darkAqua);
    // No version values are set in the info dictionary, so the line shows a development label with
    // build 0. The system version and hardware model come from the simulated Mac; compare the next
    // launch-line test, which sets 1.6 (42).
    EXPECT_NE(log().find(" [irvo] Açıldı: Irvo geliştirme (0) · macOS 15.5 · Mac15,6\n"), std::string::npos) << log();
}

TEST_F(AppDelegateTest, AFreshInstallLaunchesIntoTheOnboardingWindowAloneWhoseEndOpensTheSettings)
{
    // Read by launch(), this makes the delegate open the onboarding window instead of the settings
    // window.
    freshInstall = true;
    launch();
    EXPECT_EQ(app->launchWindow(), "onboarding");
    auto shown = shownTitledWindows();
    ASSERT_EQ(shown.size(), 1u);
    ui::Window& window = *shown[0];
    EXPECT_EQ(window.identifier(), "onboarding");
    EXPECT_EQ(window.title(), "Irvo'ya Hoş Geldiniz");
    EXPECT_EQ(window.titlebarStyle(), ui::TitlebarStyle::hidden);
    EXPECT_EQ(window.frame().width, 780);
    EXPECT_EQ(window.frame().height, 590);
    // The window's midpoint is x plus half of 780, that is x + 390, and it must land within one
    // point of 756.
    EXPECT_NEAR(window.frame().x + window.frame().width / 2, 756, 1) << "centred on the built-in screen";
    EXPECT_TRUE(window.isKeyWindow());

    // Closed before an appearance is chosen, it comes back, titled in the language chosen meanwhile.
    delegate().languageStore().set(AppLanguage::en);
    application.dismissWindow("onboarding");
    mac->runUntilIdle();
    advance(0.5);
    ui::Window* again = application.window("onboarding");
    ASSERT_TRUE(again && again->isVisible());
    EXPECT_EQ(again->title(), "Welcome to Irvo");

    // The last page done (the first pages stored the choices): the settings
    // window takes over and the app comes forward.
    mac->defaults().set(AppTheme::settingsKey, base::Value(std::string("dark")));
    auto& onboarding = delegate().onboarding();
    // Jumping the phase to the last entry of steps lets a single next() call complete the flow
    // without walking each page.
    onboarding.phase = onboarding.steps.peek().back();
    onboarding.next();
    mac->runUntilIdle();
    shown = shownTitledWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->identifier(), "main");
    EXPECT_TRUE(application.isActive());
    // A full second passes, long enough for a return like the one above to have fired; none does
    // once onboarding is finished.
    advance(1);
    EXPECT_EQ(shownTitledWindows().size(), 1u) << "a finished onboarding stays closed";
}

TEST_F(AppDelegateTest, QuittingWithTheOnboardingWindowOpenLeavesItsPageAsItWas)
{
    freshInstall = true;
    launch();
    // Moving to the permissions page sets up the state that the later dismiss must leave as it
    // was.
    delegate().onboarding().phase = OnboardingPhase::permissions;
    mac->runUntilIdle();
    // terminate() followed by reset() destroys the delegate and its services while the onboarding
    // window is still open.
    app->terminate();
    app.reset();
    // The window outlives the services; going away it touches none of them.
    application.dismissWindow("onboarding");
    mac->runUntilIdle();
    advance(1);
    // The snooze key stays unwritten, so closing the window on the permissions page wrote nothing
    // to the defaults.
    EXPECT_FALSE(mac->defaults().has(OnboardingModel::permissionsSnoozedUntilKey));
    EXPECT_TRUE(shownTitledWindows().empty());
}

TEST_F(AppDelegateTest, TheLaunchAttachesTheIslandToTheSharedServices)
{
    make();
    auto& island = delegate().island();
    // Before launch the island exists but does not poll.
    EXPECT_FALSE(island.isPolling());
    app->launch();
    mac->runUntilIdle();
    // Each pointer equals the delegate's own service, so the island shares these services rather
    // than making its own.
    EXPECT_EQ(island.devices, &delegate().devices());
    EXPECT_EQ(island.inputMeter, &delegate().inputMeter());
    EXPECT_EQ(island.keepAwake, &delegate().keepAwake());
    EXPECT_EQ(island.battery, &delegate().battery());
    // Advancing two seconds gives two poll ticks, one per second from launch.
    advance(2);
    EXPECT_EQ(island.pollTick(), 2);
}

TEST_F(AppDelegateTest, TheLaunchLineNamesTheBundlesVersionAndTheSystem)
{
    mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
    mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value("42"));
    mac->operatingSystem().setVersion({15, 4, 1});
    // An empty hardware model is printed as a question mark at the end of the line.
    mac->operatingSystem().setSystemControlString("hw.model", "");
    launch();
    const std::string text = log();
    // A three-part system version is printed in full as 15.4.1, and the bundle's short version and
    // build number appear as 1.6 (42).
    const std::string line = "[irvo] Açıldı: Irvo 1.6 (42) · macOS 15.4.1 · ?\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST_F(AppDelegateTest, ClosingTheLastTitledWindowKeepsTheAppRunningInTheMenuBarOnly)
{
    launch();
    // By answering false, the delegate keeps the standard AppKit behaviour from quitting the app
    // when its last window closes.
    EXPECT_FALSE(delegate().applicationShouldTerminateAfterLastWindowClosed());
    // Opened through the app, the settings window makes the app regular.
    application.window("main")->performClose();
    mac->runUntilIdle();
    application.reopen();
    mac->runUntilIdle();
    ASSERT_EQ(policy(), ActivationPolicy::regular);

    // Another titled window and a panel: closing the settings window leaves the app regular.
    ui::Window other(mac->platform(), {.title = "Diğer"});
    other.makeKeyAndOrderFront();
    ui::Window panel(mac->platform(), {.styleMask = ui::WindowStyle::borderless});
    panel.orderFront();
    application.window("main")->performClose();
    mac->runUntilIdle();
    EXPECT_EQ(policy(), ActivationPolicy::regular);
    panel.close();
    mac->runUntilIdle();
    EXPECT_EQ(policy(), ActivationPolicy::regular);

    // The last titled window: accessory a moment after the close, and the app keeps running.
    other.close();
    EXPECT_EQ(policy(), ActivationPolicy::regular);
    mac->runUntilIdle();
    EXPECT_EQ(policy(), ActivationPolicy::accessory);
    // Zero terminate requests: dropping to accessory only hides the Dock icon and never asks the
    // system to quit.
    EXPECT_EQ(mac->application().terminateRequests(), 0);
    EXPECT_TRUE(shownTitledWindows().empty());
}

TEST_F(AppDelegateTest, ReopeningWithoutAVisibleWindowShowsTheSettingsWindowAndActivatesTheApp)
{
    launch();
    application.window("main")->performClose();
    mac->runUntilIdle();
    ASSERT_TRUE(shownTitledWindows().empty());

    // The false argument means no visible windows. The delegate returns true, shows the settings
    // window as key, makes the app regular and activates it.
    EXPECT_TRUE(delegate().applicationShouldHandleReopen(false));
    mac->runUntilIdle();
    auto shown = shownTitledWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->identifier(), "main");
    EXPECT_TRUE(shown[0]->isKeyWindow());
    EXPECT_EQ(policy(), ActivationPolicy::regular);
    EXPECT_TRUE(application.isActive());

    // With a window on screen a reopen does nothing else.
    ui::Window* main = shown[0];
    // The activation count is captured so the test can show that a reopen with a window on screen
    // requests no further activation.
    const int activations = mac->application().activationRequests();
    application.reopen();
    mac->runUntilIdle();
    EXPECT_EQ(shownTitledWindows(), std::vector<ui::Window*> {main});
    EXPECT_EQ(mac->application().activationRequests(), activations);
}

TEST_F(AppDelegateTest, ABurstOfLanguageAndThemeChoicesEndsInOneUpdateCheckFiveSecondsAfterTheLast)
{
    launch();
    // The fake controller counts background checks and can be told that an update session is
    // already in progress.
    auto controller = std::make_shared<test::FakeUpdateController>();
    delegate().updater().controller = controller;

    delegate().themeStore().set(AppTheme::dark);
    // choiceCheck() hands back the pending scheduled check, so the test can see it cancelled when
    // a later choice replaces it.
    auto first = delegate().choiceCheck();
    advance(2);
    delegate().languageStore().set(AppLanguage::en);
    delegate().themeStore().set(AppTheme::light);
    EXPECT_TRUE(first->isCancelled());
    // The wait restarts from the last choice, made at two seconds. After 4.9 s nothing has run;
    // 0.1 s more reaches five seconds, and exactly one check runs for three choices.
    advance(4.9);
    EXPECT_EQ(controller->backgroundChecks, 0);
    advance(0.1);
    EXPECT_EQ(controller->backgroundChecks, 1);
    EXPECT_FALSE(delegate().choiceCheck()->isCancelled()) << "the last check stays after it ran";
    advance(30);
    EXPECT_EQ(controller->backgroundChecks, 1);

    // None while an update session is under way, none without a controller.
    controller->inProgress = true;
    delegate().themeStore().set(AppTheme::system);
    advance(5);
    EXPECT_EQ(controller->backgroundChecks, 1);
    delegate().updater().controller.reset();
    delegate().languageStore().set(AppLanguage::tr);
    advance(5);
    EXPECT_EQ(controller->backgroundChecks, 1);
}

TEST_F(AppDelegateTest, APermissionChangeLogsTheFourStatusesInOrderInTheLanguageInUse)
{
    launch();
    // Only accessibility trust is granted, so that status reads granted while the other three stay
    // notDetermined.
    mac->privacy().setTrusted(true);
    // refresh() re-reads the four statuses; a change makes the delegate log all of them on one
    // line.
    delegate().permissions().refresh();
    EXPECT_NE(
        log().find("[izin] Sistem Sesi Kaydı: notDetermined, Mikrofon: notDetermined, Erişilebilirlik: granted, "
                   "Ekran Kaydı: notDetermined\n"),
        std::string::npos)
        << log();

    // The language is switched through the defaults directly, and the next log line follows it, so
    // the language is read at logging time and not fixed at launch.
    mac->defaults().set(AppLanguage::settingsKey, base::Value("en"));
    mac->privacy().setMicrophone(platform::CaptureAuthorization::denied);
    delegate().permissions().refresh();
    EXPECT_NE(
        log().find("[izin] System Audio Recording: notDetermined, Microphone: denied, Accessibility: granted, "
                   "Screen Recording: notDetermined\n"),
        std::string::npos)
        << log();
    // A refresh that changes nothing logs nothing.
    const auto before = log();
    delegate().permissions().refresh();
    EXPECT_EQ(log(), before);
}

TEST_F(AppDelegateTest, TheMicrophoneIndicatorShowsWhileMutedAndOneClickUnmutes)
{
    launch();
    // No indicator item exists while the microphone is live.
    ASSERT_EQ(delegate().microphoneIndicator(), nullptr);
    delegate().devices().setMicrophoneMuted(true);
    ui::StatusItem* item = delegate().microphoneIndicator();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->image(), "mic.slash.fill");
    EXPECT_EQ(item->accessibilityDescription(), "Mikrofon kapalı");
    EXPECT_EQ(item->toolTip(), "Mikrofon kapalı. Açmak için tıklayın.");
    EXPECT_EQ(item->imageTint(), std::optional<ui::Color>(ui::Color::red()));
    EXPECT_EQ(item->length(), ui::StatusItemLength::square);
    // With no menu attached, a click reaches the item's own action instead of opening a menu.
    EXPECT_EQ(item->menu(), nullptr);
    // A second report of the same state adds nothing.
    const size_t items = ui::StatusBar::system(mac->platform()).items().size();
    delegate().updateMicrophoneIndicator(true);
    EXPECT_EQ(delegate().microphoneIndicator(), item);
    EXPECT_EQ(ui::StatusBar::system(mac->platform()).items().size(), items);

    // The click unmutes through the device store. The unmute then removes the item, which drops
    // the status bar count by exactly one.
    item->performClick();
    mac->runUntilIdle();
    EXPECT_FALSE(delegate().devices().microphoneMuted.peek());
    EXPECT_EQ(delegate().microphoneIndicator(), nullptr);
    EXPECT_EQ(ui::StatusBar::system(mac->platform()).items().size(), items - 1);
}

TEST_F(AppDelegateTest, TheSupportIndicatorShowsOnceWhileTheSessionIsActiveWithItsMenu)
{
    launch();
    const size_t before = ui::StatusBar::system(mac->platform()).items().size();
    // Two calls with true add only one item, because the second finds the item already present.
    delegate().updateSupportIndicator(true);
    delegate().updateSupportIndicator(true);
    EXPECT_EQ(ui::StatusBar::system(mac->platform()).items().size(), before + 1);
    ui::StatusItem* item = delegate().supportIndicator();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->image(), "lifepreserver.fill");
    EXPECT_EQ(item->accessibilityDescription(), "Destek modu açık");
    EXPECT_EQ(item->toolTip(), "Destek modu açık");
    EXPECT_EQ(item->imageTint(), std::optional<ui::Color>(ui::Color::red()));
    ASSERT_NE(item->menu(), nullptr);
    const auto& items = item->menu()->items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "Destek modu açık");
    // The first row is a disabled title and the middle row a separator. Only the third row, which
    // ends the session, can be chosen.
    EXPECT_FALSE(items[0].isEnabled());
    EXPECT_TRUE(items[1].isSeparator);
    EXPECT_EQ(items[2].title, "Oturumu Sonlandır");
    EXPECT_TRUE(items[2].isEnabled());
    // No row carries a key equivalent.
    for (const auto& menuItem : items)
        EXPECT_EQ(menuItem.keyEquivalent, "");

    // false removes the item and brings the status bar count back to where it started.
    delegate().updateSupportIndicator(false);
    EXPECT_EQ(delegate().supportIndicator(), nullptr);
    EXPECT_EQ(ui::StatusBar::system(mac->platform()).items().size(), before);
}

// The whole life of the app on the simulated Mac: launched with an app's
// volume lowered and the microphones muted, it quits by the system's request.
TEST_F(AppDelegateTest, QuitLogsAndLeavesNoTapNoAggregateAndNoMutedMicrophone)
{
    // A stored app volume of 0.5 is written as JSON data under the mixer's key before launch. Once
    // the app is running, the assertions below expect taps and aggregates to exist.
    mac->defaults().set(
        Mixer::appAudioSettingsKey, base::Value(base::toData(R"({"com.apple.Music":{"volume":0.5,"muted":false}})")));
    auto& audio = mac->audio();
    auto microphone = *audio.deviceID("BuiltInMicrophoneDevice");
    // The microphone's input volume is recorded before launch, so the test can check that muting
    // sets it to zero and that the quit restores it.
    const float micVolume = audio.device(microphone)->input.volume->value;
    ASSERT_GT(micVolume, 0);

    launch();
    // The handler routes the system's quit request into app->terminate(), so the
    // application.terminate() below runs the delegate's quit.
    mac->application().setTerminateHandler([this] { app->terminate(); });
    delegate().inputMeter().start();
    delegate().devices().setMicrophoneMuted(true);
    // std::nullopt starts keep-awake with no end time, which takes one power assertion.
    delegate().keepAwake().start(std::nullopt);
    mac->runUntilIdle();
    ASSERT_EQ(mac->powerManagement().assertions().size(), 1u);
    ASSERT_GT(audio.render().tapCount(), 0u);
    ASSERT_GT(audio.render().aggregateCount(), 0u);
    ASSERT_EQ(audio.device(microphone)->input.volume->value, 0);
    ASSERT_NE(delegate().microphoneIndicator(), nullptr);

    application.terminate();
    // application.terminate() has already run the quit through the handler. This second call must
    // do nothing, as the single closing line below confirms.
    app->terminate(); // once only, however often the quit is asked for
    mac->runUntilIdle();
    EXPECT_EQ(audio.render().tapCount(), 0u);
    EXPECT_EQ(audio.render().aggregateCount(), 0u);
    EXPECT_EQ(audio.render().ioProcCount(), 0u);
    // The input volume returns to the value read before launch, and the muted flag is cleared.
    EXPECT_EQ(audio.device(microphone)->input.volume->value, micVolume);
    EXPECT_FALSE(delegate().devices().microphoneMuted.peek());
    EXPECT_EQ(delegate().microphoneIndicator(), nullptr);
    EXPECT_FALSE(delegate().inputMeter().isRunning.peek());
    EXPECT_TRUE(mac->powerManagement().assertions().empty()) << "keep-awake stops";

    const std::string text = log();
    const auto opened = text.find("[irvo] Açıldı: Irvo ");
    const auto closed = text.find("[irvo] Kapandı\n");
    ASSERT_NE(opened, std::string::npos) << text;
    ASSERT_NE(closed, std::string::npos) << text;
    EXPECT_LT(opened, closed);
    // closed points at the tag, and the word starts seven characters in, so closed + 10 lies
    // inside the first closing word. Any later match means a second closing line.
    EXPECT_EQ(text.find("Kapandı", closed + 10), std::string::npos) << "logged once";
}

// The island measures the music it shows with a tap of its own; the quit
// takes that one down too, and no screen change brings the island back.
TEST_F(AppDelegateTest, QuitTakesDownTheIslandsLevelTap)
{
    launch();
    mac->application().setTerminateHandler([this] { app->terminate(); });
    // play() starts a simulated player. After 1.5 s the island shows the track and has opened its
    // own level tap.
    ASSERT_TRUE(mac->mediaPlayers().play("com.spotify.client", "Gece Yarısı", "Deniz Kuşları", 214));
    advance(1.5);
    auto& island = delegate().island();
    ASSERT_TRUE(island.levelTap.peek()) << "the music shown is measured";
    auto& render = mac->audio().render();
    ASSERT_GT(render.tapCount(), 0u);

    application.terminate();
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap.peek());
    EXPECT_EQ(render.tapCount(), 0u);
    EXPECT_EQ(render.aggregateCount(), 0u);
    EXPECT_EQ(render.ioProcCount(), 0u);
    EXPECT_FALSE(island.panel());
    // The screen change happens after the quit, and the loop is run so any response to it would
    // have had time to act.
    mac->screens().setScreens({sim::SimScreens::builtinNotched()});
    mac->runUntilIdle();
    EXPECT_FALSE(island.panel());
    EXPECT_EQ(render.tapCount(), 0u);
}

TEST_F(AppDelegateTest, QuitRightAfterLaunchStillRunsEveryStep)
{
    launch();
    mac->application().setTerminateHandler([this] { app->terminate(); });
    // No runUntilIdle() comes between the quit and the checks, so the closing line, the removed
    // taps and the unmuted microphone are all in place as soon as terminate() returns.
    application.terminate();
    EXPECT_NE(log().find("[irvo] Kapandı\n"), std::string::npos);
    EXPECT_EQ(mac->audio().render().tapCount(), 0u);
    EXPECT_FALSE(delegate().devices().microphoneMuted.peek());
}

} // namespace

namespace {

// The keyboard tap gets its handlers at the end of the launch and follows the
// permissions; a Command-Tab marker left by a crash is given back at launch,
// and the quit gives back every system switch still taken.
TEST_F(AppDelegateTest, KeyboardTapAndSystemSwitchesAreWiredAndGivenBack)
{
    // A leftover taken marker and two disabled symbolic hot keys stand for a crash while they were
    // held. The launch re-enables both and clears the marker.
    mac->defaults().set(SystemHotKeys::takenKey, true);
    mac->symbolicHotKeys().setEnabled(1, false);
    mac->symbolicHotKeys().setEnabled(2, false);
    mac->privacy().setTrusted(true);
    launch();
    EXPECT_TRUE(mac->symbolicHotKeys().isEnabled(1) && mac->symbolicHotKeys().isEnabled(2));
    EXPECT_FALSE(mac->defaults().boolValue(SystemHotKeys::takenKey, true));
    ASSERT_TRUE(delegate().keyboardTap().isInstalled());
    // With trust granted, the launch installs the tap with three handlers and starts the quitter
    // watching.
    ASSERT_EQ(delegate().keyboardTap().handlers.size(), 3u);
    EXPECT_TRUE(delegate().closeQuitter().isWatching());

    // Forward Delete in the Finder, through the Finder tweaks: Command-Delete.
    mac->events().inject(platform::Event::keyboard(117, true));
    auto delivered = mac->events().delivered();
    ASSERT_FALSE(delivered.empty());
    // The tap delivers a different key code with the Command flag in place of the injected key.
    EXPECT_EQ(delivered.back().keyCode(), 51);
    EXPECT_EQ(delivered.back().flags, platform::EventFlags::command);

    // Command-Tab goes to the window switcher first: the Finder's window is
    // in front, the browser's behind it comes forward.
    mac->privacy().setScreenCapture(true);
    delegate().permissions().refresh();
    auto commandTab = platform::Event::keyboard(48, true);
    commandTab.flags = platform::EventFlags::command;
    const size_t deliveredBefore = mac->events().delivered().size();
    mac->events().inject(commandTab);
    // A flagsChanged event with no flags stands for releasing the modifier, which lets the
    // switcher finish and bring the window behind forward.
    platform::Event released;
    released.type = platform::EventType::flagsChanged;
    mac->events().inject(released);
    mac->runUntilIdle();

    EXPECT_EQ(mac->events().delivered().size(), deliveredBefore + 1) << "the Tab is swallowed, the release passes";
    auto front = mac->workspace().frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, "com.apple.Safari");

    // Withdrawing trust removes the tap and stops the quitter in the same refresh.
    mac->privacy().setTrusted(false);
    delegate().permissions().refresh();
    EXPECT_FALSE(delegate().keyboardTap().isInstalled());
    EXPECT_FALSE(delegate().closeQuitter().isWatching()) << "the permission change reaches the quitter";

    // Both native behaviours are suppressed and one dimming overlay is made, so the quit has state
    // to give back. Afterwards both saved keys are gone and no overlay remains.
    NativeTiling::setSuppressed(mac->platform(), true);
    NativeDoubleClick::setSuppressed(mac->platform(), true);
    delegate().displays().setBrightness(0.3, 2);
    ASSERT_EQ(delegate().displays().overlays().size(), 1u);
    delegate().applicationWillTerminate();
    EXPECT_TRUE(delegate().displays().overlays().empty()) << "no dimming window outlives the app";
    EXPECT_FALSE(mac->defaults().has(NativeTiling::savedKey));
    EXPECT_FALSE(mac->defaults().has(NativeDoubleClick::savedKey));
}

// The snapper follows the permissions, takes the snap shortcuts and stops at quit.
TEST_F(AppDelegateTest, SnapperFollowsThePermissionsTakesItsShortcutsAndStopsAtQuit)
{
    launch();
    EXPECT_FALSE(delegate().snapper().isListening());
    // Trust alone starts the snapper listening and suppresses native tiling, which stores its
    // saved key.
    mac->privacy().setTrusted(true);
    delegate().permissions().refresh();
    EXPECT_TRUE(delegate().snapper().isListening());
    EXPECT_TRUE(mac->defaults().has(NativeTiling::savedKey));

    const int32_t safari = *mac->workspace().pid("com.apple.Safari");
    // A 600-by-400 window at (300, 200) is added for that process and activated, so the shortcut
    // acts on it.
    const uint32_t window = mac->windowServer().addAppWindow(safari, "Safari", {300, 200, 600, 400});
    mac->workspace().activate(safari);
    // Both key down and key up are sent with Control, Option and Command.
    for (bool down : {true, false}) {
        auto e = platform::Event::keyboard(123, down); // ←
        e.flags = platform::EventFlags::control | platform::EventFlags::alternate | platform::EventFlags::command;
        mac->events().inject(e);
    }
    mac->runUntilIdle();
    const auto screen = mac->screens().screens().front();
    // The expected frame is the first screen's left zone, flipped over the screen height because
    // SnapGeometry and the window server measure y from opposite edges.
    EXPECT_EQ(
        mac->windowServer().params(window).frame,
        SnapGeometry::frame(SnapGeometry::Zone::left, screen).flipped(screen.frame.height));

    delegate().applicationWillTerminate();
    EXPECT_FALSE(delegate().snapper().isListening());
    EXPECT_FALSE(mac->defaults().has(NativeTiling::savedKey));
    EXPECT_FALSE(mac->defaults().has(NativeDoubleClick::savedKey));
}

// Dock previews start second in the permission fan-out, once both
// permissions are there; a paused Dock auto-hide is given back at launch.
TEST_F(AppDelegateTest, DockPreviewsFollowThePermissionsAndTheDockAutoHideIsGivenBack)
{
    // Dock previews are switched on in defaults, and a paused auto-hide marker is left over; the
    // launch restores auto-hide and removes the marker.
    mac->defaults().set(DockPreviews::settingsKey, true);
    mac->defaults().set(DockAutoHide::pausedKey, true);
    launch();
    EXPECT_TRUE(mac->dock().autoHide());
    EXPECT_FALSE(mac->defaults().has(DockAutoHide::pausedKey));
    EXPECT_FALSE(delegate().dockPreviews().isRunning());
    // Running needs both trust and screen capture. Trust alone keeps previews off, both together
    // start them, and losing trust stops them again.
    mac->privacy().setTrusted(true);
    delegate().permissions().refresh();
    EXPECT_FALSE(delegate().dockPreviews().isRunning()) << "Screen Recording is missing";
    mac->privacy().setScreenCapture(true);
    delegate().permissions().refresh();
    EXPECT_TRUE(delegate().dockPreviews().isRunning());
    mac->privacy().setTrusted(false);
    delegate().permissions().refresh();
    EXPECT_FALSE(delegate().dockPreviews().isRunning());
}

TEST_F(AppDelegateTest, ShortcutsFollowThePermissionsAndReachTheirServices)
{
    launch();
    auto ids = [this] { return mac->hotKeys().registered().size(); };
    // Eight hot keys are registered without trust. Trust adds eleven snap shortcuts, for a total
    // of nineteen.
    EXPECT_EQ(ids(), 8u) << "untrusted: no snapping";
    mac->privacy().setTrusted(true);
    delegate().permissions().refresh();
    EXPECT_EQ(ids(), 19u);

    const uint64_t ctrlOptShift
        = platform::EventFlags::control | platform::EventFlags::alternate | platform::EventFlags::shift;
    // press sends key down and then key up with the same flags, and then drains the loop so the
    // shortcut's action has run.
    auto press = [this](uint16_t key, uint64_t flags) {
        for (bool down : {true, false}) {
            auto e = platform::Event::keyboard(key, down);
            e.flags = flags;
            mac->events().inject(e);
        }
        mac->runUntilIdle();
    };
    // hudTitle reads the text of the view with id title in the shared HUD panel, after updating
    // its host.
    auto hudTitle = [] {
        auto* host = VolumeHUD::shared().panel()->host();
        host->update();
        return host->find(ui::Query::id(std::string("title"))).text();
    };

    // The microphones, with the indicator and the HUD.
    press(46, ctrlOptShift);
    EXPECT_TRUE(delegate().devices().microphoneMuted.peek());
    EXPECT_NE(delegate().microphoneIndicator(), nullptr);
    EXPECT_EQ(hudTitle(), "Mikrofon kapalı");
    press(46, ctrlOptShift);
    EXPECT_FALSE(delegate().devices().microphoneMuted.peek());
    EXPECT_EQ(hudTitle(), "Mikrofon açık");

    // Keep-awake without a limit; the island on screen shows it, so no HUD.
    ASSERT_TRUE(delegate().island().panel());
    press(32, ctrlOptShift);
    EXPECT_TRUE(delegate().keepAwake().isActive.peek());
    EXPECT_EQ(delegate().keepAwake().endsAt.peek(), std::nullopt);
    // The HUD still shows the unmute message, so keep-awake posted nothing to the HUD while the
    // island is on screen.
    EXPECT_EQ(hudTitle(), "Mikrofon açık");
    press(32, ctrlOptShift);
    EXPECT_FALSE(delegate().keepAwake().isActive.peek());
}

TEST_F(AppDelegateTest, KeepAwakeShortcutShowsTheHUDWithoutTheIsland)
{
    // With the island disabled in defaults before launch there is no island panel, so keep-awake
    // reports through the HUD instead.
    mac->defaults().set(NotchIsland::enabledKey, false);
    launch();
    ASSERT_FALSE(delegate().island().panel());
    auto hudTitle = [] {
        auto* host = VolumeHUD::shared().panel()->host();
        host->update();
        return host->find(ui::Query::id(std::string("title"))).text();
    };
    // perform() runs the shortcut's action directly, without injecting key events.
    delegate().shortcuts().perform(Shortcut::keepAwake);
    EXPECT_TRUE(delegate().keepAwake().isActive.peek());
    EXPECT_EQ(hudTitle(), "Uyanık tutuluyor");
    delegate().shortcuts().perform(Shortcut::keepAwake);
    EXPECT_EQ(hudTitle(), "Uyku engelleme kapalı");
}

TEST_F(AppDelegateTest, ACopyShowsTheBannerAndTheShortcutOpensTheClipboardOnlyWhileCapturing)
{
    launch();
    // The banner trims leading spaces and keeps only the first line: "  merhaba dünya\nikinci" is
    // shown as "merhaba dünya".
    mac->pasteboard().copyText("  merhaba dünya\nikinci");
    advance(0.4);
    ASSERT_TRUE(delegate().island().banner());
    EXPECT_EQ(delegate().island().banner()->kind, NotchIsland::Banner::Kind(island::Banner::Copied {"merhaba dünya"}));
    // The copy was seen within 0.4 s; by 2.3 s in, past the banner's lifetime, the banner is gone.
    advance(1.9);
    EXPECT_FALSE(delegate().island().banner()) << "gone after 1.8 s";

    auto& bar = *delegate().statusBar();
    delegate().shortcuts().perform(Shortcut::clipboardHistory);
    EXPECT_TRUE(bar.isOpen());
    EXPECT_EQ(bar.state().mode.peek(), PanelMode::clipboard);
    // Typing finds the record, Return closes the dropdown and pastes it.
    mac->pasteboard().copyText("ikinci kayıt");
    advance(0.4);
    auto* host = bar.panel().host();
    host->update();
    ASSERT_TRUE(host->find(ui::Query::type<ClipboardPanelView>()));
    // Searching narrows the list to the first record and Return pastes it. The pasteboard then
    // holds the full original text, spaces and newline included, not the banner's trimmed form.
    host->find(ui::Query::id(std::string("search"))).type("merhaba");
    mac->runUntilIdle();
    host->update();
    host->pressKey("Return");
    mac->runUntilIdle();
    EXPECT_FALSE(bar.isOpen());
    EXPECT_EQ(mac->pasteboard().text(), "  merhaba dünya\nikinci");

    // The shortcut toggles: a second perform() closes the open dropdown.
    delegate().shortcuts().perform(Shortcut::clipboardHistory);
    EXPECT_TRUE(bar.isOpen());
    delegate().shortcuts().perform(Shortcut::clipboardHistory);
    EXPECT_FALSE(bar.isOpen());

    // With capture disabled, the shortcut leaves the dropdown closed.
    delegate().clipboard().setEnabled(false);
    delegate().shortcuts().perform(Shortcut::clipboardHistory);
    EXPECT_FALSE(bar.isOpen());
}

} // namespace

TEST_F(AppDelegateTest, AJoinedSessionShowsTheSupportItemWhoseMenuEndsIt)
{
    // The vendor service answers at the site host. The fallback handles only the support path and
    // leaves every other path unanswered.
    ASSERT_TRUE(mac->startVendorService(std::string(Site::host())));
    mac->vendorService()->setFallback(
        [](const sim::SimVendorService::Request& request) -> std::optional<sim::SimVendorService::Reply> {
            if (request.path != SupportSession::path)
                return std::nullopt;
            // A join body gets a 64-character token; any other body on the path, the quit
            // included, gets an active status.
            if (request.body.find("\"join\"") != std::string::npos)
                return sim::SimVendorService::Reply {200, R"({"token":")" + std::string(64, 'k') + R"("})"};
            return sim::SimVendorService::Reply {200, R"({"status":"active"})"};
        });
    launch();
    // Two reads return the same session object.
    EXPECT_EQ(&delegate().support(), &delegate().support());
    bool joined = false;
    // join completes asynchronously; pumpUntil runs the loop until the callback reports success.
    delegate().support().join("ABC123", [&](auto error) { joined = !error; });
    ASSERT_TRUE(test::pumpUntil(loop(), [&] { return joined; }));
    ui::StatusItem* item = delegate().supportIndicator();
    ASSERT_NE(item, nullptr);
    // The third menu row's action ends the session at once, clearing isActive and removing the
    // item.
    item->menu()->items[2].action();
    EXPECT_FALSE(delegate().support().isActive.peek());
    EXPECT_EQ(delegate().supportIndicator(), nullptr);

    // A session still running at quit is ended first.
    joined = false;
    delegate().support().join("ABC123", [&](auto error) { joined = !error; });
    ASSERT_TRUE(test::pumpUntil(loop(), [&] { return joined; }));
    // Requests are cleared so the check sees only what the quit sends, and the last one must name
    // the quit.
    mac->vendorService()->clearRequests();
    delegate().applicationWillTerminate();
    auto ends = mac->vendorService()->requests(SupportSession::path);
    ASSERT_FALSE(ends.empty());
    EXPECT_NE(ends.back().body.find("\"quit\""), std::string::npos) << ends.back().body;
}

TEST_F(AppDelegateTest, WithTheVendorsFeedAChoiceStartsARealCheck)
{
    ASSERT_TRUE(mac->startVendorService(std::string(Site::host())));
    // Turning off automatic checks removes the launch check, so the started count begins at zero.
    mac->defaults().set(platform::SoftwareUpdate::automaticChecksKey, false); // no launch check
    launch();
    ASSERT_TRUE(delegate().updater().controller);
    delegate().themeStore().set(AppTheme::dark);
    // The same five-second wait applies, and this time it starts a real check through the platform
    // updater.
    advance(4.9);
    EXPECT_EQ(mac->softwareUpdate().checksStarted(), 0);
    advance(0.1);
    EXPECT_EQ(mac->softwareUpdate().checksStarted(), 1);
    // Waiting for the session to end makes sure the feed request has been sent before the test
    // inspects it.
    ASSERT_TRUE(test::pumpUntil(loop(), [&] { return !delegate().updater().controller->sessionInProgress(); }));
    auto asked = mac->vendorService()->requests("/feed.xml");
    ASSERT_EQ(asked.size(), 1u);
    // The feed request carries the chosen theme, dark, in its query.
    EXPECT_EQ(asked[0].query.find("theme")->second, "dark");
}
