/*
 * Tests the support package that Diagnostics::build assembles as JSON. The checks cover its eleven
 * top-level keys in order, app and system facts, and permission titles in the interface language.
 * They also cover output devices with limits, app volumes, screens and external displays, the five
 * newest settings backups, recent crash report names, and the log with the home path scrubbed. The
 * consent alert from Diagnostics::confirm is tested too. The fixture passes real device,
 * equalizer, display and permission objects, plus a factory that makes the mixer only on first
 * use, so a test can see whether building the package made it.
 */
#include "maintenance/Diagnostics.h"
#include "app/AppContext.h"
#include "app/InstallID.h"
#include "app/Permissions.h"
#include "app/SupportLog.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "displays/DisplayController.h"
#include "maintenance/CrashReporter.h"
#include "maintenance/SettingsBackup.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "sim/SimScreens.h"
#include "support/MacFixture.h"
#include "support/SupportID.h"

#include <gtest/gtest.h>

namespace irvo {

namespace {

    using namespace std::chrono_literals;

    class DiagnosticsTest : public test::MacFixture {
    protected:
        // Runs any startup work queued by the members' constructors before a test reads them.
        DiagnosticsTest() { mac->runUntilIdle(); }
        ~DiagnosticsTest() override
        {
            // The mixer goes first, so the wait for pending support-log lines comes after it is
            // torn down.
            mixer.reset();
            SupportLog::waitForPendingLines();
        }

        base::Json build()
        {
            return Diagnostics::build(
                {mac->platform(), devices,
                 [this]() -> Mixer& {
                     // Made on the first call and kept, so later builds and the test share one
                     // mixer.
                     if (!mixer)
                         mixer = std::make_unique<Mixer>(mac->platform(), devices, equalizer);
                     return *mixer;
                 },
                 displays, *permissions, nullptr, nullptr});
        }

        AppContext::Installation context {mac->platform()};
        DeviceStore devices {mac->platform()};
        Equalizer equalizer {mac->platform()};
        DisplayController displays {mac->platform()};
        std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());
        std::unique_ptr<Mixer> mixer;
    };

    TEST_F(DiagnosticsTest, ThePackageHasElevenKeysAndTheAppsAndSystemsFacts)
    {
        mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
        // With no build number in the bundle, the package reports "?".
        mac->application().setInfoDictionaryValue("CFBundleVersion", std::nullopt);
        mac->defaults().set("supportPinnedVersion", "1.5.2");
        // A log line naming the home path, which the package's log must show as ~.
        SupportLog::log("destek", "Paket istendi: " + home.path().string());
        // 2.5 hours of uptime reads back as 2 whole hours.
        advance(2.5 * 3600);

        const auto package = build();

        std::vector<std::string> keys;
        for (const auto& [key, value] : package.items())
            keys.push_back(key);
        EXPECT_EQ(
            keys,
            (std::vector<std::string> {
                "created", "irvo", "system", "permissions", "audio", "displays", "pointer", "settings", "backups",
                "crashes", "log"}));
        // The package carries SupportID::make of the stored install ID, not the raw ID.
        const auto id = mac->defaults().string(InstallID::settingsKey);
        ASSERT_TRUE(id);
        EXPECT_EQ(
            package["irvo"],
            (base::Json {
                {"version", "1.6"},
                {"build", "?"},
                {"id", SupportID::make(*id)},
                {"pinned", "1.5.2"},
                {"loginItem", false},
                {"path", "Uygulamalar"}}));
        const auto& system = package["system"];
        EXPECT_EQ(system["arch"], "arm64");
        EXPECT_EQ(system["uptimeHours"], 2);
        EXPECT_EQ(system["language"], mac->locale().preferredLanguages().front());
        // Physical memory in bytes shifted right by 30, giving whole gibibytes.
        EXPECT_EQ(system["memoryGB"], int64_t(mac->operatingSystem().physicalMemory() >> 30));
        EXPECT_EQ(package["permissions"].size(), 4u);
        // Four permissions in a fixed order; this is the first title when no interface language is
        // set.
        EXPECT_EQ(package["permissions"].begin().key(), "Sistem Sesi Kaydı");
        EXPECT_EQ(
            package["pointer"],
            (base::Json {
                {"accessibility", false}, {"tapActive", false}, {"tapFailed", false}, {"systemNatural", false}}));
        EXPECT_EQ(package["settings"], base::Json::array());
        EXPECT_TRUE(mixer) << "reading the apps makes the mixer";
        const auto log = package["log"].get<std::string>();
        EXPECT_NE(log.find("[destek] Paket istendi: ~"), std::string::npos) << log;
        EXPECT_EQ(log.find(home.path().string()), std::string::npos);
        // Twenty characters, the length of the %Y-%m-%dT%H:%M:%SZ text built in the crash test
        // below.
        EXPECT_EQ(package["created"].get<std::string>().size(), 20u);
    }

    TEST_F(DiagnosticsTest, PermissionTitlesFollowTheInterfaceLanguage)
    {
        // With the interface language set to en, the titles come out in English in the same order.
        mac->defaults().set("appLanguage", "en");
        std::vector<std::string> titles;
        const auto package = build();
        for (const auto& [title, status] : package["permissions"].items()) {
            titles.push_back(title);
            // Each status is one of three words.
            EXPECT_TRUE(status == "granted" || status == "denied" || status == "notDetermined") << status;
        }
        EXPECT_EQ(
            titles,
            (std::vector<std::string> {"System Audio Recording", "Microphone", "Accessibility", "Screen Recording"}));
    }

    TEST_F(DiagnosticsTest, DevicesCarryALimitOnlyWhenOneIsStoredAndAppsTheirVolume)
    {
        const auto outputs = devices.outputDevices.peek();
        ASSERT_GE(outputs.size(), 2u);
        // A limit is stored only for the second output.
        devices.setVolumeLimit(0.7f, outputs[1].uid);
        // The first build makes the mixer, so a volume can be set before the read below.
        build(); // makes the mixer
        const auto apps = mixer->apps.peek();
        ASSERT_FALSE(apps.empty());
        mixer->setVolume(1.5f, apps[0]);

        const auto audio = build()["audio"];
        ASSERT_EQ(audio["output"].size(), outputs.size());
        EXPECT_FALSE(audio["output"][0].contains("limit"));
        // Dumped as 0.7, while the first output has no limit key at all.
        EXPECT_EQ(audio["output"][1]["limit"].dump(), "0.7");
        int defaults = 0;
        for (size_t i = 0; i < outputs.size(); ++i) {
            const bool isDefault = audio["output"][i]["default"].get<bool>();
            defaults += isDefault;
            EXPECT_EQ(isDefault, outputs[i].id == devices.defaultOutputID.peek());
            EXPECT_EQ(audio["output"][i]["transport"], outputs[i].transportLabel());
        }
        // Exactly one output is marked default: the one matching defaultOutputID.
        EXPECT_EQ(defaults, 1);
        EXPECT_EQ(audio["microphoneMuted"], false);
        ASSERT_EQ(audio["apps"].size(), apps.size());
        EXPECT_EQ(audio["apps"][0], (base::Json {{"name", apps[0].name}, {"volume", 1.5}}));
        // Apps left alone report 1.0.
        for (size_t i = 1; i < apps.size(); ++i)
            EXPECT_EQ(audio["apps"][i]["volume"], 1.0);
    }

    TEST_F(DiagnosticsTest, DisplaysListScreensAndAnEmptyExternalListWithoutDisplays)
    {
        auto listed = build()["displays"];
        // The simulated Mac starts with one external display.
        EXPECT_EQ(listed["external"].size(), 1u);
        EXPECT_EQ(listed["screens"].size(), mac->screens().screens().size());

        mac->screens().setScreens({sim::SimScreens::builtinNotched()});
        mac->runUntilIdle();
        listed = build()["displays"];
        // With only the built-in notched screen, external is an empty array, not null or missing.
        EXPECT_EQ(listed["external"], base::Json::array());
        ASSERT_EQ(listed["screens"].size(), 1u);
        const auto screen = mac->screens().screens()[0];
        // Width and height come as integers, and the scale as stored.
        EXPECT_EQ(
            listed["screens"][0],
            (base::Json {
                {"name", screen.localizedName},
                {"width", int64_t(screen.frame.width)},
                {"height", int64_t(screen.frame.height)},
                {"scale", screen.backingScaleFactor}}));
    }

    TEST_F(DiagnosticsTest, OnlyTheFiveNewestBackups)
    {
        mac->defaults().set("clipboardLimit", 25);
        SettingsBackup backups(mac->platform());
        std::vector<std::string> made;
        // Eight backups a minute apart, the last with a different reason, so each has its own
        // time.
        for (int i = 0; i < 8; ++i) {
            made.push_back(*backups.make(i == 7 ? "Sıfırlamadan önce" : "Günlük yedek"));
            advance(60);
        }
        const auto listed = build()["backups"];
        ASSERT_EQ(listed.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(listed[i]["id"], made[7 - i]);
        EXPECT_EQ(listed[0]["reason"], "Sıfırlamadan önce");
        EXPECT_EQ(listed[1]["reason"], "Günlük yedek");
    }

    TEST_F(DiagnosticsTest, CrashesOfTheLastFourteenDaysByTheProductPrefix)
    {
        const auto folder = home.path() / CrashReporter::reportsFolder;
        std::filesystem::create_directories(folder);
        const auto now = mac->clock().now();
        const auto write = [&](const std::string& name, base::Duration age) {
            test::writeFile(folder / name, "{}");
            std::filesystem::last_write_time(folder / name, std::chrono::file_clock::from_sys(now - age));
        };
        // Two are kept: names that start with the product prefix, cased as here, within fourteen
        // days.
        write("Irvo-2025-01-01.ips", 1h);
        write("Irvo_helper.crash", 13 * 24h);
        // Fifteen days old and left out.
        write("Irvo.old.txt", 15 * 24h);
        // This name and the lowercase one below do not begin with the prefix as cased, so both are
        // left out.
        write("Other-Irvo.ips", 1h);
        write("irvo-lower.ips", 1h);
        const auto iso = [&](base::Duration age) {
            const std::time_t t = std::chrono::system_clock::to_time_t(now - age);
            std::tm parts {};
            // gmtime_r gives UTC, matching the Z in the format.
            gmtime_r(&t, &parts);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
            return std::string(text);
        };

        // Each entry is the UTC modification time followed by the file name, newest first.
        EXPECT_EQ(
            build()["crashes"], (base::Json {iso(1h) + " Irvo-2025-01-01.ips", iso(13 * 24h) + " Irvo_helper.crash"}));
    }

    TEST_F(DiagnosticsTest, ConsentIsTheFirstButton)
    {
        // Button 0 consents and button 1 declines; each confirm requests activation once.
        for (int button : {0, 1}) {
            SCOPED_TRACE(button);
            mac->application().enqueueAlertAnswer({.button = button});
            const int activations = mac->application().activationRequests();
            EXPECT_EQ(Diagnostics::confirm(mac->platform()), button == 0);
            EXPECT_EQ(mac->application().activationRequests(), activations + 1);
        }
    }

} // namespace

} // namespace irvo
