/*
 * Tests the General and Privacy settings pages inside the launched app's main window, and tests
 * SupportPin's lock polling on its own. SettingsPageTest::show stores Turkish and the system
 * theme, launches the app once, posts the page-open notification and settles. settle runs the
 * simulated Mac until idle, then updates the host, so each interaction is followed by settle
 * before its effect is read. Controls are found by their anchor label or by role and text, and
 * results are checked on screen and in the simulated defaults, login items, workspace, mixer and
 * permission store. withController installs a fake update controller, which the update and
 * crash-report rows need.
 */
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/Page.h"
#include "app/Permissions.h"
#include "appkit/StatusItem.h"
#include "audio/AudioApp.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "maintenance/CrashReporter.h"
#include "menu/StatusBarController.h"
#include "mixer/Mixer.h"
#include "onboarding/ThemePicker.h"
#include "settings/GeneralView.h"
#include "settings/PrivacyView.h"
#include "shell/DelegateFixture.h"
#include "sim/SimLoginItems.h"
#include "sim/SimPrivacy.h"
#include "sim/SimProcesses.h"
#include "sim/SimWorkspace.h"
#include "support/SupportPin.h"
#include "support/TempHome.h"
#include "ui/Host.h"

#include <gtest/gtest.h>

using namespace irvo;
using ui::Query;
using ui::Role;
using ui::Tag;

namespace {

// The General and Privacy pages in the launched app's settings window, in Turkish.
struct SettingsPageTest : test::DelegateFixture {
    // Language and theme are stored again on each call, so a reopened page always starts Turkish
    // and system-themed.
    void show(Page page)
    {
        mac->defaults().set(AppLanguage::settingsKey, std::string("tr"));
        mac->defaults().set(AppTheme::settingsKey, std::string("system"));
        // Launches only on the first call; later calls reuse the app and just reopen a page, which
        // rebuilds it from current state.
        if (!app)
            launch();
        window = application.window("main");
        ASSERT_TRUE(window);
        base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(page));
        settle();
    }
    void settle()
    {
        // Queued work and defaults changes are run first, so the host update that follows reads
        // their results.
        mac->runUntilIdle();
        host().update();
    }
    ui::Host& host() const { return *window->host(); }
    // A NodeRef that converts to false when no node has that anchor; tests use this to check a row
    // is absent.
    ui::NodeRef anchored(const std::string& key) const { return host().find(Query::anchor(key)); }
    ui::NodeRef control(Role role, const std::string& title) const
    {
        return host().find(Query::role(role) && Query::text(title));
    }
    bool shows(const std::string& text) const { return bool(host().find(Query::text(text))); }
    // refreshCanCheck makes the updater read the new controller; a page already showing is
    // reopened before it reflects it.
    std::shared_ptr<test::FakeUpdateController> withController()
    {
        auto controller = std::make_shared<test::FakeUpdateController>();
        delegate().updater().controller = controller;
        delegate().updater().refreshCanCheck();
        return controller;
    }

    ui::Window* window = nullptr;
};

using GeneralPageTest = SettingsPageTest;

TEST_F(GeneralPageTest, FreshSettingsShowTheirDefaults)
{
    show(Page::general);
    // Fresh defaults: Turkish selected, the three language names each in its own language, system
    // theme, menu bar shown, highest level 1.5 and launch at login off.
    EXPECT_EQ(anchored("Uygulama dili").selection(), Tag(std::string("tr")));
    EXPECT_EQ(anchored("Uygulama dili").choices(), (std::vector<std::string> {"Türkçe", "English", "Español"}));
    auto picker = host().find(Query::type<ThemePicker>());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker.component<ThemePicker>()->selection.get(), AppTheme::system);
    EXPECT_TRUE(anchored("Menü çubuğunda göster").isOn());
    EXPECT_EQ(anchored("En yüksek ses düzeyi").selection(), Tag(1.5));
    EXPECT_FALSE(anchored("Girişte başlat").isOn());
}

TEST_F(GeneralPageTest, ChoosingALanguageRewritesThePageButNotTheLanguageNames)
{
    show(Page::general);
    // Picking English stores "en" and rewrites the page text, so "Dil" is gone, while the language
    // names stay the same.
    anchored("Uygulama dili").pick(Tag(std::string("en")));
    settle();
    EXPECT_EQ(mac->defaults().string(AppLanguage::settingsKey), "en");
    EXPECT_FALSE(shows("Dil"));
    EXPECT_EQ(anchored("Uygulama dili").choices(), (std::vector<std::string> {"Türkçe", "English", "Español"}));
    EXPECT_EQ(anchored("Uygulama dili").selection(), Tag(std::string("en")));
}

TEST_F(GeneralPageTest, ATappedThemeCardAppliesItsAppearance)
{
    show(Page::general);
    // Tapping the card with id "dark" stores the theme and moves the picker's selection.
    host().find(Query::id(std::string("dark"))).tap();
    settle();
    EXPECT_EQ(mac->defaults().string(AppTheme::settingsKey), "dark");
    EXPECT_EQ(host().find(Query::type<ThemePicker>()).component<ThemePicker>()->selection.get(), AppTheme::dark);
}

TEST_F(GeneralPageTest, TheThemeCardsComeInTogetherAndTheWindowShowsThemIn)
{
    // The window's own picture, as the screen gets it: a dark card's miniature
    // shows dark once its entrance has run, and the cached picture follows.
    show(Page::general);
    // Reads the window's snapshot at the card's horizontal middle, 0.34 of its width below its
    // top, offset by the content layout's y; 1 minus red grows as the pixel darkens.
    auto darkness = [&] {
        ui::Rect card = host().find(Query::id(std::string("dark"))).frame();
        ui::Point middle {card.midX(), window->contentLayoutRect().y + card.y + card.width * 0.34};
        return 1 - window->snapshot(1).colorAt(middle).r;
    };
    const double first = darkness();
    // The entrance animation is already running on the first turn the page is shown.
    EXPECT_TRUE(host().isAnimating()) << "the entrance runs from the turn the page appeared";
    // After 0.12 s the miniature must be more than 0.1 darker, and after 1.5 s more, ending above
    // 0.7 with the animation finished.
    advance(0.12);
    const double mid = darkness();
    advance(1.5);
    const double shown = darkness();
    EXPECT_GT(mid, first + 0.1);
    EXPECT_GT(shown, mid + 0.1);
    EXPECT_GT(shown, 0.7);
    EXPECT_FALSE(host().isAnimating());
}

TEST_F(GeneralPageTest, LaunchAtLoginShowsWhatTheSystemReports)
{
    struct Case {
        const char* name;
        bool needsApproval;
        std::optional<std::string> failure;
        bool on;
        std::string notice;
    };
    // Each case starts unregistered: accepted turns on with no notice, awaiting approval stays off
    // with no notice, and a failure stays off with the failure text after the prefix.
    for (const Case& c : {
             Case {"accepted", false, std::nullopt, true, ""},
             Case {"awaiting approval", true, std::nullopt, false, ""},
             Case {"refused", false, "İzin yok.", false, "Girişte başlatma ayarlanamadı: İzin yok."},
         }) {
        SCOPED_TRACE(c.name);
        // The status is reset before the page opens, so the toggle starts from what the system
        // reports.
        mac->loginItems().setStatus(platform::LoginItems::Status::notRegistered);
        mac->loginItems().setNeedsApproval(c.needsApproval);
        mac->loginItems().setFailure(c.failure);
        show(Page::general);
        anchored("Girişte başlat").toggle();
        settle();
        EXPECT_EQ(anchored("Girişte başlat").isOn(), c.on);
        EXPECT_EQ(bool(host().find(Query::textContaining("Girişte başlatma ayarlanamadı"))), !c.notice.empty());
        if (!c.notice.empty()) {
            EXPECT_TRUE(shows(c.notice));
        }
        // The next page opening starts from the system again.
        show(Page::privacy);
    }
    // With no failure, toggling on registers the app (enabled) and toggling off unregisters it.
    mac->loginItems().setFailure(std::nullopt);
    show(Page::general);
    anchored("Girişte başlat").toggle();
    settle();
    EXPECT_EQ(mac->loginItems().mainAppStatus(), platform::LoginItems::Status::enabled);
    anchored("Girişte başlat").toggle();
    settle();
    EXPECT_EQ(mac->loginItems().mainAppStatus(), platform::LoginItems::Status::notRegistered);
}

TEST_F(GeneralPageTest, MenuBarAndHighestLevelAreBoundToTheSettings)
{
    show(Page::general);
    // Turning the toggle off stores showMenuBar as false and hides the status item at once.
    anchored("Menü çubuğunda göster").toggle();
    settle();
    EXPECT_TRUE(mac->defaults().has("showMenuBar"));
    EXPECT_FALSE(mac->defaults().boolValue("showMenuBar", true));
    EXPECT_FALSE(delegate().statusBar()->statusItem().isVisible()) << "hidden while the page stays open";

    // The chosen level is stored as maxBoost and applied as the mixer's highest app volume.
    anchored("En yüksek ses düzeyi").pick(Tag(2.0));
    settle();
    EXPECT_EQ(mac->defaults().doubleValue("maxBoost"), 2.0);
    EXPECT_EQ(delegate().mixer().highestAppVolume(), 2.0f);

    // Another writer (the support session) changes both.
    mac->defaults().set("showMenuBar", true);
    mac->defaults().set("maxBoost", 1.0);
    settle();
    EXPECT_TRUE(anchored("Menü çubuğunda göster").isOn());
    EXPECT_EQ(anchored("En yüksek ses düzeyi").selection(), Tag(1.0));
}

TEST_F(GeneralPageTest, UpdatesRowFollowsTheController)
{
    show(Page::general);
    // Without a controller the development notice shows, and the auto-check toggle and the check
    // button are absent.
    EXPECT_TRUE(shows("Geliştirme sürümü: güncellemeler yalnızca yayın betiğiyle oluşturulan sürümde etkindir."));
    EXPECT_FALSE(anchored("Güncellemeleri otomatik denetle"));
    EXPECT_FALSE(control(Role::button, "Şimdi Denetle"));

    auto controller = withController();
    // With canCheck false the check button is disabled; reopening through Privacy rebuilds the
    // page with the new controller.
    controller->canCheck = false;
    delegate().updater().refreshCanCheck();
    show(Page::privacy);
    show(Page::general);
    EXPECT_TRUE(control(Role::button, "Şimdi Denetle").isDisabled());
    // No last-check line while lastCheck is unset.
    EXPECT_FALSE(host().find(Query::textContaining("Son denetim"))) << "never checked";
    anchored("Güncellemeleri otomatik denetle").toggle();
    settle();
    EXPECT_FALSE(controller->automatic);

    std::vector<std::string> asked;
    // Records each URL asked for and answers at once with no body.
    SupportPin::setFetch([&](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        asked.push_back(url);
        done(std::nullopt); // no network
    });
    // A stored pinned version makes a manual check ask about the pin first.
    mac->defaults().set(SupportPin::pinnedVersionKey, std::string("1.6"));
    controller->canCheck = true;
    // A last check three hours ago reads as "3 saat önce".
    controller->lastCheck = mac->clock().now() - std::chrono::hours(3);
    delegate().updater().refreshCanCheck();
    show(Page::privacy);
    show(Page::general);
    EXPECT_TRUE(shows("Son denetim: 3 saat önce"));
    control(Role::button, "Şimdi Denetle").tap();
    settle();
    EXPECT_EQ(controller->userChecks, 1);
    ASSERT_EQ(asked.size(), 1u) << "the pin is asked about first";
    // The pin question goes to update-lock.php with the stored install ID.
    EXPECT_TRUE(asked[0].ends_with("/update-lock.php?id=" + *mac->defaults().string("irvoInstallID")));
    // The fetch hook is process-wide, so it is cleared for later tests.
    SupportPin::setFetch(nullptr);
}

TEST(SupportPin, OnlyATrueUnlockReleasesAStillPresentPin)
{
    test::TempHome home;
    // A standalone simulated Mac with a temporary home; no app is launched.
    sim::Mac mac(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    AppContext::Installation installation(mac.platform());
    std::function<void(std::optional<std::string>)> answer;
    int requests = 0, releases = 0;
    // Keeps the answer callback so the test decides when and how each request ends.
    SupportPin::setFetch([&](const std::string&, std::function<void(std::optional<std::string>)> done) {
        ++requests;
        answer = std::move(done);
    });
    SupportPin::setOnRelease([&] { ++releases; });
    auto& defaults = mac.defaults();

    // Without a stored pin no request is made.
    SupportPin::pollLock(defaults);
    EXPECT_EQ(requests, 0) << "no pin, no question";

    struct Case {
        const char* name;
        std::optional<std::string> body;
        bool released;
    };
    // Only a JSON object whose unlock is the boolean true releases the pin; text "true", false,
    // arrays, non-JSON and failed transfers keep it.
    for (const Case& c : {
             Case {"transfer failed", std::nullopt, false},
             Case {"not JSON", "<html>", false},
             Case {"not an object", "[true]", false},
             Case {"unlock as text", R"({"unlock":"true"})", false},
             Case {"unlock false", R"({"unlock":false})", false},
             Case {"unlock true", R"({"unlock":true})", true},
         }) {
        SCOPED_TRACE(c.name);
        defaults.set(SupportPin::pinnedVersionKey, std::string("2.1.0"));
        const int before = requests;
        // A second poll while one is pending makes no new request.
        SupportPin::pollLock(defaults);
        SupportPin::pollLock(defaults);
        EXPECT_EQ(requests, before + 1) << "one request at a time";
        EXPECT_TRUE(SupportPin::polling());
        answer(c.body);
        EXPECT_FALSE(SupportPin::polling());
        // Released cases remove the stored pin and call onRelease once; releases counts across
        // cases, and only the last case releases.
        EXPECT_EQ(defaults.has(SupportPin::pinnedVersionKey), !c.released);
        EXPECT_EQ(releases, c.released ? 1 : 0);
    }

    // Released while the pin was already gone: no callback.
    defaults.set(SupportPin::pinnedVersionKey, std::string("2.1.0"));
    SupportPin::pollLock(defaults);
    defaults.remove(SupportPin::pinnedVersionKey);
    answer(R"({"unlock":true})");
    EXPECT_EQ(releases, 1);
    SupportPin::setFetch(nullptr);
    SupportPin::setOnRelease(nullptr);
}

TEST_F(GeneralPageTest, ResetEmptiesEveryAppsSettingsOnlyWhenConfirmed)
{
    show(Page::general);
    Mixer& mixer = delegate().mixer();
    // Setting a volume gives the app an entry in the mixer's settings.
    AudioApp app {"com.apple.Music", "Müzik", 0, {}, false, false};
    mixer.setVolume(0.4f, app);
    settle();
    ASSERT_FALSE(mixer.settings.peek().empty());

    // The queued alert answer cancels, so the settings survive the reset request.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Vazgeç"});
    control(Role::button, "Tümünü Sıfırla…").tap();
    settle();
    EXPECT_FALSE(mixer.settings.peek().empty());

    // Confirming empties the settings, gives the app the default volume 1.0, and stores the map as
    // the JSON text "{}".
    mac->application().enqueueAlertAnswer({.buttonTitle = "Sıfırla"});
    control(Role::button, "Tümünü Sıfırla…").tap();
    settle();
    EXPECT_TRUE(mixer.settings.peek().empty());
    EXPECT_EQ(mixer.settingsFor(app).volume, 1.0f);
    auto stored = mac->defaults().data(Mixer::appAudioSettingsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "{}");
}

using PrivacyPageTest = SettingsPageTest;

TEST_F(PrivacyPageTest, RowsFollowThePermissionTable)
{
    // Microphone denied and accessibility trusted; the store only picks these up on refresh.
    mac->privacy().setMicrophone(platform::CaptureAuthorization::denied);
    mac->privacy().setTrusted(true);
    show(Page::privacy);
    delegate().permissions().refresh();
    settle();
    struct Case {
        const char* name;
        bool granted;
    };
    // Each row shows either "Verildi" or an "İzin Ver" button; only Accessibility is granted here.
    for (const Case& c :
         {Case {"Sistem Sesi Kaydı", false}, Case {"Mikrofon", false}, Case {"Erişilebilirlik", true},
          Case {"Ekran Kaydı", false}}) {
        SCOPED_TRACE(c.name);
        auto row = anchored(c.name);
        ASSERT_TRUE(row);
        EXPECT_EQ(bool(row.find(Query::text("Verildi"))), c.granted);
        EXPECT_EQ(bool(row.find(Query::role(Role::button) && Query::text("İzin Ver"))), !c.granted);
    }

    // A denied permission's button opens its pane of System Settings.
    anchored("Mikrofon").find(Query::role(Role::button)).tap();
    settle();
    ASSERT_FALSE(mac->workspace().openedURLs().empty());
    EXPECT_EQ(
        mac->workspace().openedURLs().back(),
        "x-apple.systempreferences:com.apple.preference.security?"
            + std::string(settingsAnchor(PermissionKind::microphone)));

    // Granted in System Settings: the row changes with the store's next refresh.
    mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized);
    settle();
    EXPECT_TRUE(anchored("Mikrofon").find(Query::role(Role::button)));
    delegate().permissions().refresh();
    settle();
    EXPECT_TRUE(anchored("Mikrofon").find(Query::text("Verildi")));
}

TEST_F(PrivacyPageTest, RestartRowComesWithTheStoresFlag)
{
    show(Page::privacy);
    EXPECT_FALSE(control(Role::button, "Yeniden Başlat"));
    // Setting the store's flag shows the restart notice and button without reopening the page.
    delegate().permissions().screenRecordingNeedsRestart.set(true);
    settle();
    EXPECT_TRUE(shows("Ekran Kaydı için Irvo yeniden başlatılmalı."));
    EXPECT_TRUE(control(Role::button, "Yeniden Başlat"));
}

TEST_F(PrivacyPageTest, CrashPolicyPickerNeedsTheUpdateController)
{
    show(Page::privacy);
    // Without a controller the crash-report picker is absent, while the privacy-policy link still
    // shows.
    EXPECT_FALSE(anchored("Çökme raporları"));
    EXPECT_TRUE(host().find(Query::text("Gizlilik Politikası")));

    withController();
    // Opening another page and coming back rebuilds the page with the controller.
    show(Page::mixer);
    show(Page::privacy);
    auto picker = anchored("Çökme raporları");
    ASSERT_TRUE(picker);
    // The default policy is "ask", and picking "always" stores that raw value.
    EXPECT_EQ(picker.selection(), Tag(std::string("ask")));
    EXPECT_EQ(picker.choices(), (std::vector<std::string> {"Göndermeden önce sor", "Otomatik gönder", "Gönderme"}));
    picker.pick(Tag(std::string("always")));
    settle();
    EXPECT_EQ(mac->defaults().string(CrashReporter::policyKey), "always");
    EXPECT_EQ(CrashReporter::policy(mac->defaults()), CrashReporter::Policy::always);

    // An unknown stored value selects no option, and CrashReporter::policy reads it as ask.
    mac->defaults().set(CrashReporter::policyKey, std::string("sometimes"));
    settle();
    for (CrashReporter::Policy policy : CrashReporter::allPolicies)
        EXPECT_NE(anchored("Çökme raporları").selection(), Tag(std::string(CrashReporter::rawValue(policy))))
            << "no option selected";
    EXPECT_EQ(CrashReporter::policy(mac->defaults()), CrashReporter::Policy::ask);
}

} // namespace
