/*
 * Tests `Permissions` against simulated privacy, workspace, process and application services.
 * `refresh` maps system states into `statuses`, and polling refreshes once a second. `request` and
 * `requestAll` run as tasks on the loop and either prompt or open a System Settings privacy pane.
 * `relaunch` spawns a delayed reopen and asks the app to quit. `advance` moves simulated time so
 * waits and polls can be timed.
 */
#include "app/Permissions.h"
#include "app/AppContext.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using Kind = sim::SimPrivacy::Kind;
using platform::CaptureAuthorization;

namespace {

struct PermissionsTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
    sim::SimPrivacy& privacy = mac->privacy();
    // Held by a shared pointer so a test can drop it and check that polling stops with the store.
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>(mac->platform());

    void grantAll()
    {
        // Puts all four simulated sources in the states the later tests treat as granted.
        privacy.setAudioCaptureResult(0);
        privacy.setMicrophone(CaptureAuthorization::authorized);
        privacy.setTrusted(true);
        privacy.setScreenCapture(true);
    }
    // `at` throws for a kind missing from the map, which fails the test.
    PermissionStatus status(PermissionKind kind) { return permissions->statuses.peek().at(kind); }
    void run(base::Task<void> task) { base::launch(loop(), std::move(task)); }
    std::vector<std::string> opened() { return mac->workspace().openedURLs(); }
    static std::string pane(const char* anchor)
    {
        // Builds the security pane URL with the given anchor, to compare with what the workspace
        // opened.
        return std::string("x-apple.systempreferences:com.apple.preference.security?").append(anchor);
    }
};

TEST_F(PermissionsTest, RefreshMapsTheSystemStates)
{
    // The restricted microphone maps to denied, while untrusted accessibility and absent screen
    // capture read notDetermined; with TCC unavailable, audio capture reads notDetermined.
    privacy.setAudioCaptureResult(1);
    privacy.setMicrophone(CaptureAuthorization::restricted);
    permissions->refresh();
    EXPECT_EQ(status(PermissionKind::audioCapture), PermissionStatus::denied);
    EXPECT_EQ(status(PermissionKind::microphone), PermissionStatus::denied);
    EXPECT_EQ(status(PermissionKind::accessibility), PermissionStatus::notDetermined);
    EXPECT_EQ(status(PermissionKind::screenRecording), PermissionStatus::notDetermined);
    privacy.setTccAvailable(false);
    permissions->refresh();
    EXPECT_EQ(status(PermissionKind::audioCapture), PermissionStatus::notDetermined);
}

TEST_F(PermissionsTest, OnChangeFiresOncePerChangingRefresh)
{
    // A baseline refresh before `onChange` is set, so the next unchanged refresh fires nothing;
    // two changes in one refresh fire it once.
    permissions->refresh();
    int changes = 0;
    permissions->onChange = [&] { ++changes; };
    permissions->refresh();
    EXPECT_EQ(changes, 0);
    privacy.setTrusted(true);
    privacy.setMicrophone(CaptureAuthorization::authorized);
    permissions->refresh();
    EXPECT_EQ(changes, 1);
}

TEST_F(PermissionsTest, PollingRefreshesEverySecondAndStopsWithTheStore)
{
    permissions->refresh();
    permissions->startPolling();
    privacy.setTrusted(true);
    // The poll lands at 1.0 s: at 0.9 s the new trust is not yet seen.
    advance(0.9);
    EXPECT_EQ(status(PermissionKind::accessibility), PermissionStatus::notDetermined);
    advance(0.1);
    EXPECT_EQ(status(PermissionKind::accessibility), PermissionStatus::granted);
    permissions.reset();
    advance(5); // no tick reaches the store that is gone
}

TEST_F(PermissionsTest, RequestAllWithEverythingGrantedAsksNothing)
{
    grantAll();
    permissions->refresh();
    run(permissions->requestAll());
    loop().runUntilIdle();
    EXPECT_TRUE(privacy.prompts().empty());
    EXPECT_TRUE(opened().empty());
    EXPECT_FALSE(permissions->isRequestingAll.peek());
}

// `requestAll` prompts audio capture and microphone, then prompts accessibility and opens its
// pane. It then waits, and a second call meanwhile returns at once. Once trust appears, the next
// poll moves on to the screen recording prompt, which ends the run and marks a restart as needed.
TEST_F(PermissionsTest, RequestAllAsksInOrderAndWaitsForAccessibility)
{
    permissions->refresh();
    privacy.setAutoAnswer(Kind::audioCapture, true);
    privacy.setAutoAnswer(Kind::microphone, true);
    run(permissions->requestAll());
    loop().runUntilIdle();
    EXPECT_TRUE(permissions->isRequestingAll.peek());
    run(permissions->requestAll()); // a second run returns at once
    loop().runUntilIdle();
    EXPECT_EQ(privacy.prompts(), (std::vector<Kind> {Kind::audioCapture, Kind::microphone, Kind::accessibility}));
    EXPECT_EQ(opened(), (std::vector<std::string> {pane("Privacy_Accessibility")}));
    advance(30);
    privacy.setTrusted(true); // the user grants it in System Settings
    advance(1);
    EXPECT_EQ(privacy.prompts().back(), Kind::screenRecording);
    EXPECT_FALSE(permissions->isRequestingAll.peek());
    EXPECT_TRUE(permissions->screenRecordingNeedsRestart.peek());
}

TEST_F(PermissionsTest, AccessibilityNeverGrantedWaitsAboutTwoMinutes)
{
    grantAll();
    privacy.setTrusted(false);
    privacy.setScreenCapture(false);
    permissions->refresh();
    run(permissions->requestAll());
    // The wait is still running at 119 s and has ended by 120.5 s, and screen recording is asked
    // for anyway.
    advance(119);
    EXPECT_TRUE(permissions->isRequestingAll.peek());
    advance(1.5);
    EXPECT_FALSE(permissions->isRequestingAll.peek());
    EXPECT_EQ(privacy.prompts().back(), Kind::screenRecording);
}

TEST_F(PermissionsTest, DeniedMicrophoneOpensItsPaneWithoutAPrompt)
{
    // A denied microphone gets no prompt; its pane is opened instead.
    privacy.setMicrophone(CaptureAuthorization::denied);
    permissions->refresh();
    run(permissions->request(PermissionKind::microphone));
    loop().runUntilIdle();
    EXPECT_TRUE(privacy.prompts().empty());
    EXPECT_EQ(opened(), (std::vector<std::string> {pane("Privacy_Microphone")}));
}

TEST_F(PermissionsTest, ScreenRecordingNeedsARestartUntilTheGrantIsSeen)
{
    permissions->refresh();
    // The first request prompts and records "screenRecordingRequested"; a second opens the pane
    // instead; once the grant is seen, refresh clears both the restart flag and the stored key.
    run(permissions->request(PermissionKind::screenRecording));
    loop().runUntilIdle();
    EXPECT_EQ(privacy.prompts(), (std::vector<Kind> {Kind::screenRecording}));
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(permissions->screenRecordingNeedsRestart.peek());
    EXPECT_TRUE(mac->defaults().boolValue("screenRecordingRequested"));

    run(permissions->request(PermissionKind::screenRecording));
    loop().runUntilIdle();
    EXPECT_EQ(opened(), (std::vector<std::string> {pane("Privacy_ScreenCapture")}));

    privacy.setScreenCapture(true);
    permissions->refresh();
    EXPECT_FALSE(permissions->screenRecordingNeedsRestart.peek());
    EXPECT_FALSE(mac->defaults().has("screenRecordingRequested"));
}

TEST_F(PermissionsTest, AudioCaptureWithoutTheFrameworkReturnsAtOnce)
{
    privacy.setTccAvailable(false);
    permissions->refresh();
    run(permissions->request(PermissionKind::audioCapture));
    loop().runUntilIdle();
    EXPECT_TRUE(privacy.prompts().empty());
    EXPECT_EQ(status(PermissionKind::audioCapture), PermissionStatus::notDetermined);
}

TEST_F(PermissionsTest, RelaunchPassesTheBundlePathAsAnArgumentAndQuits)
{
    // An empty terminate handler lets the test count quit requests.
    mac->application().setTerminateHandler([] {});
    permissions->relaunch();
    ASSERT_EQ(mac->processes().spawned().size(), 1u);
    const auto& spawn = mac->processes().spawned()[0];
    EXPECT_EQ(spawn.executable, "/bin/sh");
    // The bundle path is passed as "$0", outside the command text, and opened after a 0.8 s sleep;
    // the quit is requested even when the spawn fails.
    EXPECT_EQ(
        spawn.arguments,
        (std::vector<std::string> {"-c", "sleep 0.8; /usr/bin/open \"$0\"", "/Applications/Irvo.app"}));
    EXPECT_EQ(mac->application().terminateRequests(), 1);
    mac->processes().setSpawnFails(true);
    permissions->relaunch();
    EXPECT_EQ(mac->application().terminateRequests(), 2);
}

} // namespace
