/*
 * Tests the Updater against a simulated Mac and vendor service. Each test sets defaults or Info
 * dictionary values, builds an Updater with make(), and usually silences automatic and launch
 * checks with quiet(). It then drives user checks through check(), which pumps the main loop until
 * an alert shows or the session ends, and presses a button. Results are read from the defaults,
 * the support log, the simulated software-update component's counters and the queries the service
 * recorded for "/feed.xml". Background checks press no alert by hand, so their answers are queued
 * beforehand with answer().
 */
#include "VendorFixture.h"

#include "app/AppLanguage.h"
#include "app/InstallID.h"
#include "appkit/Alert.h"
#include "base/Defaults.h"
#include "maintenance/Milestones.h"
#include "maintenance/UpdateAlert.h"
#include "maintenance/UpdateDelegate.h"
#include "maintenance/Updater.h"
#include "platform/SoftwareUpdate.h"
#include "support/SupportPin.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>

namespace irvo {

namespace {

    using Query = std::multimap<std::string, std::string>;

    class UpdaterTest : public test::VendorFixture {
    protected:
        // The VendorService is built from the platform before any Updater exists, so every test
        // can rely on it from its first line.
        UpdaterTest()
            : vendor(std::make_unique<VendorService>(mac->platform()))
        {
        }
        // The body runs before the VendorFixture destructor waits for pending log lines, so both
        // objects are gone by then.
        ~UpdaterTest() override
        {
            // The Updater goes first, then the service, the same order reverse declaration would
            // give, but stated outright.
            updater.reset();
            vendor.reset();
        }

        void make()
        {
            updater = std::make_unique<Updater>(mac->platform());
            // Runs whatever the constructor queued on the main loop, such as the launch-check
            // timer or milestone writes, before the test inspects defaults or the component.
            loop().runUntilIdle();
        }
        // Only the checks a test starts itself.
        void quiet()
        {
            // Both steps are needed: turning off automatic checks does not cancel a launch check
            // that is already scheduled, and launchCheck() is null when none was armed.
            updater->controller->setAutomaticallyChecksForUpdates(false);
            if (updater->launchCheck())
                updater->launchCheck()->cancel();
        }
        sim::SimSoftwareUpdate& component() { return mac->softwareUpdate(); }
        // `bad` is passed through to the service; the install test uses it to get an archive whose
        // signature does not verify.
        void publish(const std::string& version, const std::string& display, bool critical = false, bool bad = false)
        {
            service->publish({version, display, critical, "the archive of Irvo " + display}, bad);
        }
        // The framework's alerts' buttons, by place: the texts follow the language.
        enum Button { install = 0, ok = 0, skip = 1, later = 2 };
        // Queued answers are taken by platform alerts in order, which covers alerts raised by
        // background checks that the test never sees through updater->alerts().
        void answer(Button button) { mac->application().enqueueAlertAnswer(platform::AlertAnswer {.button = button}); }
        bool sessionEnded()
        {
            // Returns false if the session is still running when pump gives up, so callers can
            // assert on it.
            return pump([&] { return !updater->controller->sessionInProgress(); });
        }
        // A check at the user's request, run to its end: the text of the
        // alert it shows (if any), which then gets `button`.
        std::string check(Button button)
        {
            // Starts a user check; the shown text stays empty when the session ends without any
            // alert.
            updater->controller->checkForUpdates();
            std::string shown;
            pump([&] { return updater->alerts()->shown() || !updater->controller->sessionInProgress(); });
            if (auto* alert = updater->alerts()->shown()) {
                // Joined as "message | informative", the form every expected string in these tests
                // uses.
                shown = alert->messageText + " | " + alert->informativeText;
                alert->pressButton(int(button));
            }
            // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function
            // that yields a value.
            EXPECT_TRUE(sessionEnded());
            return shown;
        }
        Query lastFeedQuery()
        {
            auto asked = service->requests("/feed.xml");
            // The last feed request's query, or an empty query when the feed was never asked.
            return asked.empty() ? Query() : asked.back().query;
        }

        std::unique_ptr<VendorService> vendor;
        std::unique_ptr<Updater> updater;
    };

} // namespace

// Only an https feed URL together with a non-empty key makes a controller; milestones and the
// launch flag are written only then.
TEST_F(UpdaterTest, AControllerNeedsAnHttpsFeedAndAKey)
{
    const std::string key = service->publicKeyBase64();
    struct Case {
        const char* name;
        std::optional<std::string> feed;
        std::optional<std::string> key;
        bool configured;
    };
    for (const Case& c : {
             Case {"plain http", "http://irvo.app/feed.xml", key, false},
             Case {"no key", service->feedURL(), std::string(), false},
             Case {"no feed", std::nullopt, key, false},
             Case {"https and a key", service->feedURL(), key, true},
         }) {
        SCOPED_TRACE(c.name);
        // A nullopt value removes the Info dictionary entry instead of setting it.
        auto setInfo = [&](const char* name, const std::optional<std::string>& value) {
            mac->application().setInfoDictionaryValue(
                name, value ? std::optional<base::Value>(base::Value(*value)) : std::nullopt);
        };
        setInfo(platform::SoftwareUpdate::feedURLKey, c.feed);
        setInfo(platform::SoftwareUpdate::publicKeyKey, c.key);
        make();
        EXPECT_EQ(updater->controller != nullptr, c.configured);
        EXPECT_EQ(updater->canCheck.get(), c.configured);
        EXPECT_EQ(defaults().has(Milestones::installDateKey), c.configured) << "milestones only with updates";
        EXPECT_EQ(defaults().has(platform::SoftwareUpdate::hasLaunchedBeforeKey), c.configured);
        // Dropped before the next case, so each case builds a fresh Updater from its own settings.
        updater.reset();
    }
}

TEST_F(UpdaterTest, FeedRequestsCarryTheProfileAndEachMilestoneUntilALoadSucceeds)
{
    defaults().set(AppLanguage::settingsKey, std::string("en"));
    make();
    quiet();
    // English text because the language setting is "en"; without it these tests see Turkish.
    EXPECT_EQ(check(ok), "Irvo is up to date | Irvo 1.6 is the newest version.");
    const std::string id = *defaults().string(InstallID::settingsKey);
    // The multimap sorts by key, so this compares content; the raw URL below checks the order.
    EXPECT_EQ(
        lastFeedQuery(),
        (Query {{"arch", "arm64"}, {"first", "1"}, {"id", id}, {"lang", "en"}, {"model", "Mac15,6"}, {"os", "15.5"}}))
        << "\"theme\" only once an appearance was chosen";
    ASSERT_EQ(component().feedRequests().size(), 1u);
    EXPECT_TRUE(
        component().feedRequests()[0].ends_with("?os=15.5&model=Mac15%2C6&arch=arm64&id=" + id + "&lang=en&first=1"))
        << "in the profile's order";
    // The reported version is written only after a feed load succeeds.
    EXPECT_EQ(defaults().string(UpdateDelegate::reportedVersionKey), "1.6");

    check(ok);
    EXPECT_EQ(lastFeedQuery().count("first"), 0u) << "delivered once";
    EXPECT_EQ(lastFeedQuery().count("week"), 0u) << "not before day seven";

    // A load that fails leaves the milestone pending.
    mac->advance(base::seconds(7 * 86400));
    // The next feed request fails with 500: "week" is still sent, but the milestone is not marked
    // as reported.
    service->script("/feed.xml", {500, "down"});
    check(ok);
    EXPECT_EQ(lastFeedQuery().count("week"), 1u);
    EXPECT_FALSE(defaults().boolValue(Milestones::reportedWeekKey));
    // This load succeeds, so "week" is sent again and only now recorded.
    check(ok);
    EXPECT_EQ(lastFeedQuery().find("week")->second, "1");
    EXPECT_TRUE(defaults().boolValue(Milestones::reportedWeekKey));
    check(ok);
    EXPECT_EQ(lastFeedQuery().count("week"), 0u);
}

TEST_F(UpdaterTest, AnInstallOlderThanTheMilestonesNeverSendsOne)
{
    // A last-check time 30 hours before launch marks an earlier install, so the install date is
    // set to distantPast and no milestone ever comes due.
    defaults().set(platform::SoftwareUpdate::lastCheckTimeKey, mac->clock().now() - std::chrono::hours(30));
    make();
    quiet();
    EXPECT_EQ(defaults().date(Milestones::installDateKey), Milestones::distantPast);
    mac->advance(base::seconds(8 * 86400));
    check(ok);
    EXPECT_EQ(lastFeedQuery().count("first") + lastFeedQuery().count("week"), 0u);
}

TEST_F(UpdaterTest, APinHoldsOnlyTheVersionItNames)
{
    make();
    quiet();
    publish("43", "1.7");
    // A pin equal to the running version 1.6 withholds 1.7 and is kept.
    defaults().set(SupportPin::pinnedVersionKey, std::string("1.6"));
    EXPECT_EQ(check(ok), "Irvo güncel | Irvo 1.6 en yeni sürümdür.") << "nothing offered";
    EXPECT_TRUE(defaults().has(SupportPin::pinnedVersionKey));
    EXPECT_EQ(log().find("Yeni sürüm bulundu"), std::string::npos);
    // Waits for the pin poll that this check started, so the next check begins from a quiet state.
    ASSERT_TRUE(pump([] { return !SupportPin::polling(); }));

    // A pin naming another version no longer holds: the same check offers 1.7 and drops the pin.
    defaults().set(SupportPin::pinnedVersionKey, std::string("1.5"));
    EXPECT_EQ(
        check(later),
        "Irvo'nun yeni bir sürümü var | Irvo 1.7 yüklenebilir; sizdeki sürüm 1.6. Şimdi yüklemek ister misiniz?")
        << "offered in the same check";
    EXPECT_FALSE(defaults().has(SupportPin::pinnedVersionKey));
    EXPECT_NE(log().find("[güncelleme] Yeni sürüm bulundu: 1.7\n"), std::string::npos) << log();
    ASSERT_TRUE(pump([] { return !SupportPin::polling(); }));
    // Two checks made two feed requests, and each of them also asked the lock once.
    EXPECT_EQ(service->requests("/update-lock.php").size(), 2u) << "each feed request asks the lock too";
}

TEST_F(UpdaterTest, APostponedCriticalUpdateIsOfferedAgain)
{
    make();
    quiet();
    publish("43", "1.7", true);
    // Skipping a critical offer records 1.7 as pending and arms an hourly retry.
    check(skip);
    EXPECT_EQ(defaults().string(UpdateDelegate::pendingKey), "1.7");
    EXPECT_NE(log().find("[güncelleme] Yeni sürüm bulundu: 1.7 (kritik)"), std::string::npos);
    const int checks = component().checksStarted();
    // The retry runs in the background, so its alert is answered through the queue.
    answer(later);
    mac->advance(base::seconds(3599));
    EXPECT_EQ(component().checksStarted(), checks);
    // 3599 s start nothing; the 3600th second starts exactly one check.
    mac->advance(base::seconds(1));
    EXPECT_EQ(component().checksStarted(), checks + 1) << "an hour later, in the background";
    ASSERT_TRUE(sessionEnded());

    // The next launch on the older version checks 15 s in.
    updater.reset();
    // A new launch still on 1.6 with 1.7 pending checks at the 15 s mark.
    make();
    const int relaunched = component().checksStarted();
    answer(later);
    mac->advance(base::seconds(15));
    EXPECT_EQ(component().checksStarted(), relaunched + 1);
    ASSERT_TRUE(sessionEnded());

    // A pin freezes it; once the running version caught up it is forgotten.
    updater.reset();
    // Under a pin no retry is armed, yet the pending version survives.
    defaults().set(SupportPin::pinnedVersionKey, std::string("1.6"));
    make();
    EXPECT_FALSE(updater->delegate()->retryArmed());
    EXPECT_EQ(defaults().string(UpdateDelegate::pendingKey), "1.7");
    updater.reset();
    defaults().remove(SupportPin::pinnedVersionKey);
    // 1.10 against 1.7 compares per component, 10 > 7, so the pending entry is dropped even though
    // the strings would sort the other way.
    mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.10"));
    make();
    EXPECT_FALSE(updater->delegate()->retryArmed());
    EXPECT_FALSE(defaults().has(UpdateDelegate::pendingKey)) << "1.10 is later than 1.7";
}

// The launch check runs at 15 s unless this version was already reported and the last check is
// recent (10 min ago here, not 2 h), or automatic checks are off.
TEST_F(UpdaterTest, TheLaunchCheckRunsWhenTheFeedHasNotHeardFromThisVersionLately)
{
    struct Case {
        const char* name;
        std::optional<std::string> reported;
        double lastCheckAgo;
        bool automatic;
        bool checks;
    };
    for (const Case& c : {
             Case {"reported, checked 10 min ago", "1.6", 600, true, false},
             Case {"reported, checked 2 h ago", "1.6", 7200, true, true},
             Case {"another version reported", "1.5", 600, true, true},
             Case {"first run", std::nullopt, -1, true, true},
             Case {"automatic checks off", std::nullopt, -1, false, false},
         }) {
        SCOPED_TRACE(c.name);
        if (c.reported)
            defaults().set(UpdateDelegate::reportedVersionKey, *c.reported);
        else
            defaults().remove(UpdateDelegate::reportedVersionKey);
        // A negative lastCheckAgo stands for no recorded check at all.
        if (c.lastCheckAgo >= 0)
            defaults().set(
                platform::SoftwareUpdate::lastCheckTimeKey, mac->clock().now() - base::seconds(c.lastCheckAgo));
        else
            defaults().remove(platform::SoftwareUpdate::lastCheckTimeKey);
        defaults().set(platform::SoftwareUpdate::automaticChecksKey, c.automatic);
        make();
        const int before = component().checksStarted();
        // 14.9 s and then 0.1 s bracket the 15 s moment: nothing before it, at most one check at
        // it.
        mac->advance(base::seconds(14.9));
        EXPECT_EQ(component().checksStarted(), before);
        mac->advance(base::seconds(0.1));
        EXPECT_EQ(component().checksStarted(), before + (c.checks ? 1 : 0));
        ASSERT_TRUE(sessionEnded());
        updater.reset();
    }
}

TEST_F(UpdaterTest, CanCheckFollowsTheComponentThroughTheMainLoop)
{
    make();
    quiet();
    publish("43", "1.7");
    ASSERT_TRUE(updater->canCheck.get());
    updater->controller->checkForUpdates();
    // Still true right after the call; the component's state reaches canCheck only on a later loop
    // turn.
    EXPECT_TRUE(updater->canCheck.get()) << "the framework's report arrives on a later turn";
    ASSERT_TRUE(pump([&] { return updater->alerts()->shown() != nullptr; }));
    EXPECT_FALSE(updater->canCheck.get()) << "no second check while the offer is open";
    // Button 2 is "later", so the offer closes without installing.
    updater->alerts()->shown()->pressButton(2);
    ASSERT_TRUE(pump([&] { return updater->canCheck.get(); }));
    EXPECT_TRUE(component().installed().empty());
}

TEST_F(UpdaterTest, InstallDownloadsAndVerifiesTheArchive)
{
    make();
    quiet();
    // The archive's signature fails, and an error alert follows the install press.
    publish("43", "1.7", false, /*bad=*/true);
    check(install);
    ASSERT_TRUE(pump([&] { return updater->alerts()->shown() != nullptr; }));
    EXPECT_EQ(updater->alerts()->shown()->informativeText, "Güncellemenin imzası doğrulanamadı.");
    updater->alerts()->shown()->pressButton(0);
    EXPECT_TRUE(component().installed().empty());

    publish("43", "1.7");
    check(install);
    ASSERT_EQ(component().installed().size(), 1u);
    EXPECT_EQ(component().installed()[0].displayVersion, "1.7");
    // Two downloads: the rejected archive and the good one.
    EXPECT_EQ(service->requests("/updates/Irvo-1.7.dmg").size(), 2u);
}

} // namespace irvo
