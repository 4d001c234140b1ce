#include "RunIrvo.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Sets "islandDemo" in a home before the app starts, as the defaults tool would.
void enableDemo(const std::filesystem::path& home)
{
    // A throwaway manual clock and run loop are enough, since flush() writes the plist before the
    // app starts.
    base::ManualClock clock;
    base::RunLoop loop(clock);
    std::filesystem::create_directories(home / "Library/Preferences");
    base::Defaults defaults(loop, home / "Library/Preferences/app.irvo.plist", "app.irvo");
    defaults.set("islandDemo", base::Value(true));
    defaults.flush();
}

TEST(BatteryScriptTest, PluggingTheAdapterBackInAnnouncesTheCharge)
{
    test::TempHome dir;
    auto run = test::runScript(
        dir,
        "key cmd+w\nsim power unplug\nsim power charge 64\nwait 0.3\nsim power plug\nwait 0.6\n"
        "expect text \"Şarj oluyor\"\nexpect text \"%64\"\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(BatteryScriptTest, DemoCommandsActOnlyWhileTheSettingWasOnAtLaunch)
{
    const std::string script = "key cmd+w\nsim notify app.irvo.island.demo copied\nwait 0.5\n"
                               "expect text \"Kopyalandı\"\n";
    test::TempHome off;
    auto run = test::runScript(off, script);
    // Without the setting the notification shows nothing, so the expect fails and the run exits
    // with 2.
    EXPECT_EQ(run.exitCode, 2) << run.output;

    test::TempHome on;
    enableDemo(on.path() / "home");
    run = test::runScript(on, script);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(BatteryScriptTest, MalformedPowerCommandsNameWhatTheyTake)
{
    for (const char* script : {"sim power charge 120\n", "sim power sideways\n", "sim bluetooth connect\n"}) {
        SCOPED_TRACE(script);
        test::TempHome dir;
        auto run = test::runScript(dir, script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find("s.irvo:1: sim"), std::string::npos) << run.output;
    }
}

} // namespace
