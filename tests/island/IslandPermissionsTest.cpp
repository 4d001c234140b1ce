/*
 * Exercises IslandPermissions against the simulated privacy database, reset tool, Apple Events,
 * process launcher and workspace. It covers the downloads-folder check and request, and the
 * automation request for a media player. A request that meets an earlier refusal runs the reset
 * tool, logs it and asks again; a refusal given at a prompt stands; a player that is not running
 * is launched in the background and waited for. Each request is a base::Task driven by run(),
 * which steps the loop and virtual time until the task finishes, and the log and reset calls are
 * read back afterwards.
 */
#include "island/IslandPermissions.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using Kind = sim::SimPrivacy::Kind;

namespace {

class IslandPermissionsTest : public test::MacFixture {
protected:
    static constexpr const char* spotify = "com.spotify.client";

    // An AppContext::Installation lives for the whole test; the destructor drains pending log
    // lines before resetting it.
    IslandPermissionsTest()
        : installation(std::make_unique<AppContext::Installation>(mac->platform()))
    {
    }
    ~IslandPermissionsTest() override
    {
        SupportLog::waitForPendingLines();
        installation.reset();
    }

    // Runs a request to its end, moving virtual time by `step` while it waits.
    std::optional<bool> run(base::Task<bool> request, std::function<void()> whileWaiting = {})
    {
        // The coroutine launched next writes into this local, and the loop below stops as soon as
        // it holds a value.
        std::optional<bool> result;
        base::launch(loop(), [](base::Task<bool> task, std::optional<bool>& out) -> base::Task<void> {
            out = co_await std::move(task);
        }(std::move(request), result));
        // There are at most 100 turns. Without whileWaiting each turn moves time by 0.25 s, so a
        // request gets about 25 virtual seconds before run() returns nullopt.
        for (int turn = 0; turn < 100 && !result; ++turn) {
            mac->runUntilIdle();
            // Background work is waited for between two idle runs, so whatever it hands back to
            // the loop settles before the result is checked.
            IslandPermissions::waitForBackgroundWork();
            mac->runUntilIdle();
            if (result)
                break;
            // whileWaiting runs once, on the first turn where the request still waits, in place of
            // a time step; later turns advance time as usual.
            if (whileWaiting) {
                whileWaiting();
                whileWaiting = {};
            } else {
                advance(0.25);
            }
        }
        return result;
    }
    std::string log()
    {
        SupportLog::waitForPendingLines();
        return SupportLog::tail(50);
    }
    // Each call the reset tool received, as its argument list.
    std::vector<std::vector<std::string>> resets() { return mac->tccUtil().calls(); }

    std::unique_ptr<AppContext::Installation> installation;
};

TEST_F(IslandPermissionsTest, DownloadsGrantedOnlyWithAGrantAndAReadableFolder)
{
    auto& privacy = mac->privacy();
    EXPECT_FALSE(IslandPermissions::downloadsGranted(mac->platform()));
    EXPECT_TRUE(privacy.prompts().empty()); // the check never asks
    privacy.setDownloadsFolder(true);
    EXPECT_TRUE(IslandPermissions::downloadsGranted(mac->platform()));
    // Deleting the downloads folder makes the check fail even though the grant stays.
    std::filesystem::remove_all(mac->files().folder(platform::Files::Folder::downloads));
    EXPECT_FALSE(IslandPermissions::downloadsGranted(mac->platform()));
}

TEST_F(IslandPermissionsTest, DownloadsAlreadyGrantedNeedsNoReset)
{
    mac->privacy().setDownloadsFolder(true);
    EXPECT_EQ(run(IslandPermissions::requestDownloads(mac->platform())), true);
    EXPECT_TRUE(resets().empty());
    EXPECT_TRUE(mac->privacy().prompts().empty());
}

TEST_F(IslandPermissionsTest, AQuickRefusalIsResetAndAskedAgain)
{
    auto& privacy = mac->privacy();
    // A refusal stored before the request starts is what triggers the reset.
    privacy.setDownloadsFolder(false);
    auto result = run(IslandPermissions::requestDownloads(mac->platform()), [&] {
        // The reset made the system ask: the user agrees now.
        EXPECT_TRUE(privacy.hasPendingPrompt(Kind::downloadsFolder));
        privacy.answer(Kind::downloadsFolder, true);
    });
    EXPECT_EQ(result, true);
    EXPECT_EQ(resets(), (std::vector<std::vector<std::string>> {{"reset", "SystemPolicyDownloadsFolder", "app.irvo"}}));
    EXPECT_NE(log().find("[izin] SystemPolicyDownloadsFolder kaydı sıfırlandı (yeniden sorulacak)"), std::string::npos);
}

TEST_F(IslandPermissionsTest, ARefusedPromptIsFinal)
{
    auto& privacy = mac->privacy();
    // With no stored decision the request prompts, and a refusal at that prompt comes back as
    // false with no reset.
    auto result = run(IslandPermissions::requestDownloads(mac->platform()), [&] {
        advance(2); // the user thinks it over
        privacy.answer(Kind::downloadsFolder, false);
    });
    EXPECT_EQ(result, false);
    EXPECT_TRUE(resets().empty());
    EXPECT_EQ(log().find("kaydı sıfırlandı"), std::string::npos);
}

TEST_F(IslandPermissionsTest, ResetToolThatCannotRunStillLogsAndTheRetryFails)
{
    auto& privacy = mac->privacy();
    privacy.setDownloadsFolder(false);
    // The reset tool cannot launch, yet the reset line is still logged; no new prompt appears, so
    // the request ends false.
    mac->processes().setLaunchFails(true);
    EXPECT_EQ(run(IslandPermissions::requestDownloads(mac->platform())), false);
    EXPECT_NE(log().find("SystemPolicyDownloadsFolder kaydı sıfırlandı"), std::string::npos);
    EXPECT_FALSE(privacy.hasPendingPrompt(Kind::downloadsFolder));
}

TEST_F(IslandPermissionsTest, AutomationAlreadyAllowedRunsNoScript)
{
    // Already allowed, so the request answers true without running the probe script.
    mac->privacy().setAutomation(spotify, true);
    EXPECT_EQ(run(IslandPermissions::requestAutomation(mac->platform(), spotify, "Spotify")), true);
    EXPECT_TRUE(mac->appleEvents().scripts().empty());
}

TEST_F(IslandPermissionsTest, AutomationPromptsThroughTheScript)
{
    auto& privacy = mac->privacy();
    // Automation prompts are answered yes automatically. The prompt comes from running the
    // player-state script against the display name, and it is recorded under the bundle id.
    privacy.setAutoAnswer(Kind::automation, true);
    EXPECT_EQ(run(IslandPermissions::requestAutomation(mac->platform(), spotify, "Spotify")), true);
    EXPECT_EQ(
        mac->appleEvents().scripts(), (std::vector<std::string> {"tell application \"Spotify\" to get player state"}));
    EXPECT_EQ(privacy.automationPrompts(), (std::vector<std::string> {spotify}));
    EXPECT_TRUE(resets().empty());
}

TEST_F(IslandPermissionsTest, AnEarlierRefusalIsResetForEveryTarget)
{
    auto& privacy = mac->privacy();
    privacy.setAutomation(spotify, false);
    privacy.setAutomation("com.apple.Music", true);
    auto result = run(IslandPermissions::requestAutomation(mac->platform(), spotify, "Spotify"), [&] {
        // The EXPECT_TRUE on answer checks that the reset left an automation prompt to answer.
        EXPECT_TRUE(privacy.answer(Kind::automation, true));
    });
    EXPECT_EQ(result, true);
    EXPECT_EQ(resets(), (std::vector<std::vector<std::string>> {{"reset", "AppleEvents", "app.irvo"}}));
    EXPECT_NE(log().find("[izin] AppleEvents kaydı sıfırlandı (yeniden sorulacak)"), std::string::npos);
    // The tool forgets the app's automation decisions for every target.
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.apple.Music", false), -1744);
}

TEST_F(IslandPermissionsTest, APlayerNotRunningIsLaunchedInTheBackgroundFirst)
{
    auto& workspace = mac->workspace();
    // The player is quit and will take 0.6 s to launch. frontmostApplication is captured so the
    // test can show that the background launch leaves focus where it was.
    workspace.terminate(*workspace.pid(spotify));
    workspace.setBackgroundLaunchDelay(0.6);
    mac->privacy().setAutomation(spotify, true);
    const auto front = workspace.frontmostApplication();
    const auto start = mac->clock().uptime();
    EXPECT_EQ(run(IslandPermissions::requestAutomation(mac->platform(), spotify, "Spotify")), true);
    // Checks at 0, 0.25 and 0.5 s find it not running; at 0.75 s it runs, then 1 s more.
    EXPECT_EQ(mac->clock().uptime() - start, base::seconds(1.75));
    EXPECT_TRUE(workspace.pid(spotify));
    EXPECT_EQ(workspace.frontmostApplication(), front); // not brought to the front
}

TEST_F(IslandPermissionsTest, APlayerThatNeverStartsIsAskedAfterSixSeconds)
{
    auto& workspace = mac->workspace();
    workspace.terminate(*workspace.pid(spotify));
    // A 60 s launch delay means the player never runs within the wait, so the request gives up at
    // 6 s and returns false.
    workspace.setBackgroundLaunchDelay(60);
    const auto start = mac->clock().uptime();
    EXPECT_EQ(run(IslandPermissions::requestAutomation(mac->platform(), spotify, "Spotify")), false);
    EXPECT_EQ(mac->clock().uptime() - start, base::seconds(6));
}

TEST_F(IslandPermissionsTest, APlayerNotInstalledGivesFalseWithoutAPrompt)
{
    // A bundle id the workspace does not know gives false with no prompt and no script.
    EXPECT_EQ(run(IslandPermissions::requestAutomation(mac->platform(), "com.example.Missing", "Missing")), false);
    EXPECT_TRUE(mac->privacy().prompts().empty());
    EXPECT_TRUE(mac->appleEvents().scripts().empty());
}

} // namespace
