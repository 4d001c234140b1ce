#include "sim/Mac.h"
#include "base/Json.h"
#include "sim/Script.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using irvo::test::MacFixture;

namespace {

using MacTest = MacFixture;

TEST_F(MacTest, BuildsTheHomeFoldersAndTheAppDomain)
{
    auto& files = mac->files();
    for (auto folder :
         {platform::Files::Folder::preferences, platform::Files::Folder::applicationSupport,
          platform::Files::Folder::logs, platform::Files::Folder::downloads}) {
        EXPECT_TRUE(std::filesystem::is_directory(files.folder(folder)));
    }
    EXPECT_EQ(
        files.folder(platform::Files::Folder::applicationSupport), home.path() / "Library/Application Support/Irvo");
    EXPECT_EQ(mac->defaults().path(), home.path() / "Library/Preferences/app.irvo.plist");
    EXPECT_EQ(&mac->platform().defaults, &mac->defaults());
    EXPECT_EQ(&base::RunLoop::main(), &mac->loop());
}

TEST_F(MacTest, OtherDomainsAreKeptBesideTheAppsOwn)
{
    mac->domain("com.apple.dock").set("autohide", true);
    mac->flush();
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Library/Preferences/com.apple.dock.plist"));
    EXPECT_EQ(&mac->domain("app.irvo"), &mac->defaults());
}

TEST_F(MacTest, SettingsFileIsWrittenWhenTheMacGoesAway)
{
    mac->defaults().set("appTheme", "dark");
    mac.reset();
    sim::Mac again({home.path(), true, sim::Scenario::makeDefault()});
    EXPECT_EQ(again.defaults().string("appTheme"), "dark");
}

TEST(ScenarioTest, MalformedFileNamesFileAndPosition)
{
    test::TempHome dir;
    auto file = dir.path() / "broken.json";
    test::writeFile(file, "{\n  \"screens\": [1, 2,,]\n}");
    auto loaded = sim::Scenario::load(file);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().message.find(file.string() + ": line 2, column"), std::string::npos)
        << loaded.error().message;
    test::writeFile(file, "[]");
    EXPECT_FALSE(sim::Scenario::load(file));
    test::writeFile(file, R"({"name":"two screens"})");
    EXPECT_EQ(sim::Scenario::load(file)->name, "two screens");
}

TEST(ScriptTest, ParsesCommandsAndRejectsUnknownOnesWithTheirLine)
{
    auto ok = sim::Script::parse("# tour\nwait 1.5\n\nquit\n", "tour.irvo");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->commands.size(), 2u);
    EXPECT_EQ(ok->commands[0].line, 2);
    EXPECT_EQ(ok->commands[0].args, (std::vector<std::string> {"1.5"}));
    for (auto [text, message] :
         {std::pair {"wait\n", "tour.irvo:1: wait takes one number of seconds"},
          std::pair {"wait 1\nfly away\n", "tour.irvo:2: unknown command \"fly\""},
          std::pair {"wait -2", "tour.irvo:1: wait takes one number of seconds"}}) {
        auto bad = sim::Script::parse(text, "tour.irvo");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, message);
    }
}

TEST_F(MacTest, ScriptWaitsInTheLoopsTime)
{
    auto script = sim::Script::parse("wait 1\nwait 0.5\nquit\nwait 100\n");
    bool quit = false;
    base::launch(loop(), sim::runScript(*script, {}, [&](std::optional<base::Error> error) { quit = !error; }));
    advance(1.4);
    EXPECT_FALSE(quit);
    advance(0.1);
    EXPECT_TRUE(quit);
}

TEST_F(MacTest, SimCommandsAreCheckedFirstAndReportTheirLineWhenTheyFail)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    auto bad = sim::Script::parse("wait 1\nsim fly\n", "t.irvo", verbs);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "t.irvo:2: unknown sim command \"fly\"");

    auto script = sim::Script::parse("sim unplug \"No Such Device\"\nquit\n", "t.irvo", verbs);
    ASSERT_TRUE(script) << script.error().message;
    std::optional<base::Error> failure;
    base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { failure = error; }));
    loop().runUntilIdle();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message.rfind("t.irvo:1: ", 0), 0u) << failure->message;
}

} // namespace
