#include "RunIrvo.h"

#include "base/Plist.h"

#include <chrono>
#include <thread>

namespace irvo {

namespace {

    // The relaunch script outlives irvo: wait (in real time, it is another
    // process) until it has removed its hand-off folder.
    bool handOffGone(const std::filesystem::path& temporary)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (;;) {
            bool any = false;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(temporary, error))
                any = any || entry.path().filename().string().starts_with("irvo-settings-");
            if (!any)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // A restore quits irvo; its script puts the backup's settings in place
    // once the process has gone, and the next start runs with them.
    TEST(SettingsBackupScript, ARestoreRelaunchesWithTheBackupsSettings)
    {
        test::TempHome dir;
        const auto home = dir.path() / "home";
        test::storeFirstRunChoices(home);
        const auto folder = home / "Library/Application Support/Irvo/Ayar Yedekleri";
        std::filesystem::create_directories(folder);
        test::writeFile(
            folder / "20250101-120000.plist",
            base::toXmlPlist(base::Dictionary {
                {"appLanguage", "en"},
                {"appTheme", "system"},
                {"whatsNewSeen", "1.6"},
                {"clipboardLimit", 100},
                {"_reason", "Günlük yedek"}}));

        auto run = test::runScript(dir, "wait 0.3\nsettings restore 20250101-120000\nwait 5\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        ASSERT_TRUE(handOffGone(home / "tmp"));

        auto stored = base::readPlistFile(home / "Library/Preferences/app.irvo.plist");
        ASSERT_TRUE(stored && stored->is<base::Dictionary>());
        const auto& settings = *stored->as<base::Dictionary>();
        EXPECT_EQ(settings.at("appLanguage"), base::Value("en"));
        EXPECT_EQ(settings.at("clipboardLimit"), base::Value(100));
        EXPECT_TRUE(settings.contains("supportLastBackup"));
        EXPECT_EQ(test::readFile(home / ".simulated-system/usr/bin/open.calls"), "/Applications/Irvo.app\n");

        auto next = test::runFirstRunScript(dir, "wait 0.5\nexpect text \"General\"\n", "next.irvo");
        EXPECT_EQ(next.exitCode, 0) << next.output;
    }

} // namespace

} // namespace irvo
