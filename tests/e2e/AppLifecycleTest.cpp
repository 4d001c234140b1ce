#include "RunIrvo.h"
#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Settings stored before the first launch, as a previous run would leave them.
void storeSettings(const std::filesystem::path& home, const std::string& key, const std::string& json)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    std::filesystem::create_directories(home / "Library/Preferences");
    base::Defaults defaults(loop, home / "Library/Preferences/app.irvo.plist", "app.irvo");
    defaults.set(key, base::Value(base::toData(json)));
    defaults.flush();
}

// The real app, headless: it starts with the settings window, logs its launch,
// and at quit logs again and takes down everything it made in the audio system.
TEST(AppLifecycleTest, LaunchShowsTheSettingsWindowAndQuitLeavesTheAudioSystemAsItWas)
{
    test::TempHome dir;
    const auto home = dir.path() / "home";
    // Music plays at half volume: the app taps it at launch.
    storeSettings(home, "appAudioSettings", R"({"com.apple.Music":{"volume":0.5,"muted":false}})");
    const auto out = dir.path() / "out";
    auto run = test::runScript(
        dir,
        "wait 0.5\n"
        "screenshot "
            + (out / "launch.png").string() + " 0\nwindows " + (out / "windows.json").string() + "\naudio "
            + (out / "running.json").string() + "\natquit audio " + (out / "quit.json").string() + "\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_EQ(test::pngSize(out / "launch.png"), (std::pair<uint32_t, uint32_t> {1512, 982}));
    std::vector<base::Json> titled;
    for (const auto& w : test::readJson(out / "windows.json"))
        if (w["owner"] == "Irvo" && w["layer"] == 0)
            titled.push_back(w);
    ASSERT_EQ(titled.size(), 1u) << "exactly one window at launch";
    EXPECT_EQ(titled[0]["title"], "Irvo");
    EXPECT_EQ(titled[0]["bounds"]["width"], 1000);

    auto running = test::readJson(out / "running.json");
    EXPECT_GE(running["taps"].get<int>(), 1) << running.dump();
    EXPECT_GE(running["aggregates"].get<int>(), 1) << running.dump();
    auto quit = test::readJson(out / "quit.json");
    EXPECT_EQ(quit["taps"], 0) << quit.dump();
    EXPECT_EQ(quit["aggregates"], 0) << quit.dump();
    EXPECT_EQ(quit["ioProcs"], 0) << quit.dump();
    ASSERT_FALSE(quit["inputs"].empty());
    for (const auto& input : quit["inputs"]) {
        EXPECT_NE(input["muted"], true) << input.dump();
        EXPECT_GT(input["volume"].get<double>(), 0) << input.dump();
    }

    const std::string log = test::readFile(home / "Library/Logs/Irvo/Irvo.log");
    EXPECT_NE(log.find("Z [irvo] Açıldı: Irvo " IRVO_VERSION_TEXT " · macOS 15.5 · Mac15,6\n"), std::string::npos)
        << log;
    EXPECT_TRUE(log.ends_with(" [irvo] Kapandı\n")) << log;
}

} // namespace
