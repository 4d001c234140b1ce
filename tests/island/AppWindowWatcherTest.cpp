/*
 * Tests AppWindowWatcher, which reports whether one app is in front: active, not hidden and with a
 * window that is not minimised. It learns this from workspace events and from an Accessibility
 * observer kept on the app's current process, and passes each new answer to onChange. The fixture
 * grants Accessibility trust and quits the default world's spotify, so each test launches it
 * itself. watch() records every reported value in changes.
 */
#include "island/AppWindowWatcher.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class AppWindowWatcherTest : public test::MacFixture {
protected:
    static constexpr const char* spotify = "com.spotify.client";

    // Trust is granted so window states can be read; quitting the default spotify makes
    // observedPID and observer counts start at zero.
    AppWindowWatcherTest()
    {
        mac->privacy().setTrusted(true);
        // The default world plays Spotify; these tests start it themselves.
        if (auto pid = mac->workspace().pid(spotify))
            mac->workspace().terminate(*pid);
        mac->runUntilIdle();
    }

    std::unique_ptr<AppWindowWatcher> watch()
    {
        auto watcher = std::make_unique<AppWindowWatcher>(mac->platform(), spotify);
        watcher->onChange = [this](bool value) { changes.push_back(value); };
        return watcher;
    }
    // Spotify running in front with one window.
    int32_t launchInFront()
    {
        auto pid = mac->workspace().launch(spotify);
        // The window is kept so tests can minimise or remove it later.
        window = mac->accessibility().addWindow(pid);
        mac->workspace().activate(pid);
        mac->runUntilIdle();
        return pid;
    }

    std::vector<bool> changes;
    platform::AXElement window;
};

TEST_F(AppWindowWatcherTest, FollowsActivationMinimisingHidingAndQuitting)
{
    auto watcher = watch();
    EXPECT_FALSE(watcher->inFront());
    // No process yet, so observedPID is 0.
    EXPECT_EQ(watcher->observedPID(), 0);

    // Launched behind another app: still not in front.
    auto pid = mac->workspace().launch(spotify);
    window = mac->accessibility().addWindow(pid);
    mac->runUntilIdle();
    EXPECT_FALSE(watcher->inFront());
    EXPECT_EQ(watcher->observedPID(), pid);
    // One Accessibility observer is attached as soon as the process exists, even though it is not
    // in front.
    EXPECT_EQ(mac->accessibility().observerCount(pid), 1);

    mac->workspace().activate(pid);
    mac->runUntilIdle();
    EXPECT_TRUE(watcher->inFront());
    EXPECT_EQ(changes, (std::vector<bool> {true}));

    // Only the Accessibility notification tells of a minimised window.
    mac->accessibility().setMinimized(window, true);
    mac->runUntilIdle();
    EXPECT_EQ(changes, (std::vector<bool> {true, false}));
    mac->accessibility().setMinimized(window, false);
    mac->runUntilIdle();
    EXPECT_EQ(changes, (std::vector<bool> {true, false, true}));

    // Hidden: the workspace and the Accessibility notifications both come,
    // the answer flips once.
    mac->workspace().hide(pid);
    mac->runUntilIdle();
    EXPECT_EQ(changes, (std::vector<bool> {true, false, true, false}));
    mac->workspace().activate(pid);
    mac->runUntilIdle();
    EXPECT_EQ(changes, (std::vector<bool> {true, false, true, false, true}));

    mac->workspace().terminate(pid);
    mac->runUntilIdle();
    // Quitting reports false, clears the observed PID and removes the observer.
    EXPECT_EQ(changes.back(), false);
    EXPECT_EQ(watcher->observedPID(), 0);
    EXPECT_EQ(mac->accessibility().observerCount(pid), 0);
}

TEST_F(AppWindowWatcherTest, AnswerAtCreationAndWindowsThatComeAndGo)
{
    auto pid = launchInFront();
    auto watcher = watch();
    EXPECT_TRUE(watcher->inFront());

    // The last window closes, a new one opens: both seen through the observer.
    mac->accessibility().removeWindow(window);
    mac->runUntilIdle();
    EXPECT_FALSE(watcher->inFront());
    mac->accessibility().addWindow(pid);
    mac->runUntilIdle();
    EXPECT_TRUE(watcher->inFront());
    // Only changes reach onChange: the true answer at creation was not sent.
    EXPECT_EQ(changes, (std::vector<bool> {false, true}));
}

TEST_F(AppWindowWatcherTest, ActiveWithoutWindowsOrWithAllMinimisedIsNotInFront)
{
    auto pid = mac->workspace().launch(spotify);
    mac->workspace().activate(pid);
    mac->runUntilIdle();
    // Each watch() builds a new watcher that answers at creation. Active with no window is not in
    // front, and two windows added minimised keep it so.
    EXPECT_FALSE(watch()->inFront());
    mac->accessibility().addWindow(pid, true);
    mac->accessibility().addWindow(pid, true);
    EXPECT_FALSE(watch()->inFront());
}

TEST_F(AppWindowWatcherTest, RelaunchMovesTheObserverToTheNewProcess)
{
    auto first = launchInFront();
    auto watcher = watch();
    mac->workspace().terminate(first);
    mac->runUntilIdle();
    auto second = launchInFront();
    EXPECT_NE(first, second);
    // After a relaunch the observer moves to the new PID, with exactly one there.
    EXPECT_EQ(watcher->observedPID(), second);
    EXPECT_EQ(mac->accessibility().observerCount(second), 1);
    EXPECT_TRUE(watcher->inFront());

    // The new process's notifications reach the watcher.
    mac->accessibility().setMinimized(window, true);
    mac->runUntilIdle();
    EXPECT_FALSE(watcher->inFront());
}

TEST_F(AppWindowWatcherTest, WithoutTrustTheAnswerIsActiveAndNotHidden)
{
    mac->privacy().setTrusted(false);
    auto pid = mac->workspace().launch(spotify);
    mac->accessibility().addWindow(pid, true); // unreadable without trust
    auto watcher = watch();
    mac->workspace().activate(pid);
    mac->runUntilIdle();
    // Without trust the window state is unreadable, so active alone counts as in front despite the
    // minimised window; hiding still gives false through the workspace.
    EXPECT_TRUE(watcher->inFront());
    mac->workspace().hide(pid);
    mac->runUntilIdle();
    EXPECT_FALSE(watcher->inFront());
    EXPECT_EQ(changes, (std::vector<bool> {true, false}));
}

TEST_F(AppWindowWatcherTest, NoCallbackAfterTheWatcherIsGone)
{
    auto pid = launchInFront();
    auto watcher = watch();
    mac->accessibility().setMinimized(window, true); // queued for the observer
    // Destroying the watcher removes its observer at once, so the queued minimise notification
    // finds no receiver.
    watcher.reset();
    EXPECT_EQ(mac->accessibility().observerCount(pid), 0);
    mac->runUntilIdle();
    EXPECT_TRUE(changes.empty());
}

} // namespace
