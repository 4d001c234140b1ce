#include "RunIrvo.h"
#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Runs one of the onboarding walks in scripts/ headless on a fresh home
// under `dir`, from `dir` (where its screenshots land, under out/onboarding).
test::IrvoRun walk(const test::TempHome& dir, const std::string& name, const std::string& scenario = {})
{
    const std::string scripts = IRVO_SCRIPTS_DIR;
    std::string args = "--headless --home " + test::quoted(dir.path() / "home") + " --script "
        + test::quoted(scripts + "/onboarding-" + name + ".irvo");
    if (!scenario.empty())
        args += " --scenario " + test::quoted(scripts + "/scenarios/onboarding-" + scenario + ".json");
    return test::runIrvo(args, "cd " + test::quoted(dir.path()) + " &&");
}

void expectShots(const test::TempHome& dir, std::initializer_list<const char*> shots)
{
    for (const char* shot : shots)
        EXPECT_EQ(test::pngSize(dir.path() / "out/onboarding" / shot), (std::pair<uint32_t, uint32_t> {1512, 982}))
            << shot;
}

struct Stored {
    base::ManualClock clock;
    base::RunLoop loop {clock};
    base::Defaults defaults;
    explicit Stored(const test::TempHome& dir)
        : defaults(loop, dir.path() / "home/Library/Preferences/app.irvo.plist", "app.irvo")
    {
    }
};

// A first run, every page in turn, each checked by its text: the hello,
// English, dark, the tour, Siri off and on, the permissions granted one by
// one until the page moves on by itself, and the settings window.
TEST(OnboardingScriptTest, AFirstRunWalksEveryPageIntoTheSettingsWindow)
{
    test::TempHome dir;
    auto run = walk(dir, "first-run");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectShots(
        dir, {"first-run-hello.png", "first-run-language.png", "first-run-appearance.png", "first-run-tour.png",
              "first-run-siri-off.png", "first-run-siri.png", "first-run-permissions.png",
              "first-run-three-granted.png", "first-run-settings.png"});
    Stored stored(dir);
    EXPECT_EQ(stored.defaults.string("appLanguage"), "en");
    EXPECT_EQ(stored.defaults.string("appTheme"), "dark");
    EXPECT_EQ(stored.defaults.boolValue("introTourSeen"), true);
    EXPECT_EQ(stored.defaults.string("whatsNewSeen"), "1.6");
    EXPECT_EQ(stored.defaults.boolValue("islandShowsSiri", false), true) << "switched off, then on again";
    EXPECT_FALSE(stored.defaults.has("permissionsSnoozedUntil"));
}

// After an update only what's new shows, and its button finishes; with
// nothing to show (no notch, all granted) the settings window opens at launch.
TEST(OnboardingScriptTest, AnUpdateShowsOnlyTheNewsAndAMacWithoutANotchOpensTheSettings)
{
    test::TempHome update;
    auto run = walk(update, "update", "update");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectShots(update, {"update-whats-new.png", "update-settings.png"});
    Stored stored(update);
    EXPECT_EQ(stored.defaults.string("whatsNewSeen"), "1.6");

    test::TempHome done;
    run = walk(done, "done", "done");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    expectShots(done, {"done-settings.png"});
    const auto windows = test::readJson(done.path() / "out/onboarding/done-windows.json");
    std::vector<std::string> titled;
    for (const auto& w : windows)
        if (w["owner"] == "Irvo" && !w["title"].get<std::string>().empty())
            titled.push_back(w["title"]);
    EXPECT_EQ(titled, std::vector<std::string> {"Irvo"}) << windows.dump();
}

} // namespace
