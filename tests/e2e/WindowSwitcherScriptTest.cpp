/*
 * Checks window switching and Dock previews end to end. Before launch it writes dockPreviews as
 * true into the app's preference file in the temporary home. The script then grants permissions,
 * opens three TextEdit windows and dumps the window list before and after Command-Tab. It also
 * takes screenshots of the held-Command switcher, the Dock preview panel and a card's peek. The
 * test compares the front titles of the two dumps and only checks that the screenshots exist.
 */
#include "RunIrvo.h"
#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// The permissions the window features need, granted the way a user does:
// in System Settings, then "İzin Ver…" on the Finder page finds them.
constexpr const char* grantPermissions = "click 1230 108\n"
                                         "wait 0.2\n"
                                         "type \"çöpe\"\n"
                                         "wait 0.6\n"
                                         "key return\n"
                                         "wait 1.0\n"
                                         "sim screenrecording on\n"
                                         "sim accessibility on\n"
                                         "click 1187 259\n"
                                         "wait 0.5\n"
                                         "key cmd+w\n"
                                         "wait 0.3\n";

// Keeps the titles of layer-0 windows in the dump's order. The test takes that order as front to
// back, so A, opened last, comes first.
std::vector<std::string> frontTitles(const base::Json& windows)
{
    std::vector<std::string> titles;
    for (const auto& w : windows)
        if (w["layer"].get<int>() == 0)
            titles.push_back(w["title"].get<std::string>());
    return titles;
}

// Command-Tab over three windows of an app brings the second forward; a held
// Command shows the switcher's cards; resting on the app's Dock icon opens
// its preview panel, and on a card the peek.
TEST(WindowSwitcherScriptTest, CommandTabSwitchesAndTheDockShowsPreviews)
{
    test::TempHome dir;
    const auto home = dir.path() / "home";
    {
        // The block ends Defaults, its run loop and its clock before the app runs, and flush
        // writes the value to the plist first.
        base::ManualClock clock;
        base::RunLoop loop(clock);
        // Defaults writes its file into this folder, so the folder is created first.
        std::filesystem::create_directories(home / "Library/Preferences");
        base::Defaults defaults(loop, home / "Library/Preferences/app.irvo.plist", "app.irvo");
        defaults.set("dockPreviews", base::Value(true));
        defaults.flush();
    }
    const auto before = dir.path() / "before.json";
    const auto after = dir.path() / "after.json";
    const auto switcher = dir.path() / "switcher.png";
    const auto dock = dir.path() / "dock.png";
    const auto peek = dir.path() / "peek.png";
    auto run = test::runScript(
        dir,
        std::string("wait 0.3\n") + grantPermissions
            + "sim window com.apple.TextEdit \"C\" 300 300 500 360\n"
              "sim window com.apple.TextEdit \"B\" 250 250 500 360\n"
              "sim window com.apple.TextEdit \"A\" 200 200 500 360\n"
              "wait 0.5\n"
              "windows "
            + before.string()
            + "\n"
              "key cmd+tab\n"
              "wait 0.5\n"
              "windows "
            + after.string()
            + "\n"
              "sim hold cmd\n"
              "sim tab\n"
              "wait 0.6\n"
              "screenshot "
            + switcher.string()
            + " 0\n"
              "key escape\n"
              "sim release\n"
              "wait 0.3\n"
              "sim dock hover com.apple.TextEdit\n"
              "wait 0.8\n"
              "screenshot "
            + dock.string()
            + " 0\n"
              "move 864 800\n"
              "wait 0.6\n"
              "screenshot "
            + peek.string() + " 0\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto first = frontTitles(test::readJson(before));
    const auto second = frontTitles(test::readJson(after));
    // Guards the three-element slice below, since the dump may hold more layer-0 windows than
    // these three.
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ((std::vector<std::string>(first.begin(), first.begin() + 3)), (std::vector<std::string> {"A", "B", "C"}));
    ASSERT_FALSE(second.empty());
    // One Command-Tab brings the window second in the first dump, B, to the front.
    EXPECT_EQ(second[0], "B");
    for (const auto& shot : {switcher, dock, peek})
        EXPECT_TRUE(std::filesystem::exists(shot)) << shot;
}

} // namespace
