/*
 * Checks the simulated accessibility and scripting layers of the fixture's simulated Mac.
 * Accessibility reads answer only after the app is made trusted, and only while the target process
 * runs. Observers deliver notifications for their own process on the main loop until they are
 * reset. Scripts and the reset tool act on the stored automation decisions. Callbacks are queued
 * to the main loop, so their effects show only after runUntilIdle.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::AXError;

namespace {

using SimAccessibilityObserversTest = test::MacFixture;

// Gives a result's error, or nullopt on success, so one EXPECT_EQ can compare a failing call with
// a specific AXError; a success never equals an error.
template <class R> std::optional<AXError> errorOf(const R& result)
{
    if (result)
        return std::nullopt;
    return result.error();
}

TEST_F(SimAccessibilityObserversTest, TreesAnswerWhileTheProcessRunsAndOnlyWithTrust)
{
    auto& ax = mac->accessibility();
    auto pid = mac->workspace().launch("com.apple.podcasts");
    auto app = ax.application(pid);
    // Asking twice for the same pid yields an equal element, so elements can be compared by value.
    EXPECT_EQ(ax.application(pid), app);
    // The process is running, but without trust every tree read fails with apiDisabled.
    EXPECT_EQ(errorOf(ax.copyElements(app, "AXWindows")), AXError::apiDisabled);

    mac->privacy().setTrusted(true);
    EXPECT_EQ(ax.copyElements(app, "AXWindows"), std::vector<platform::AXElement> {});
    auto window = ax.addWindow(pid, true);
    EXPECT_EQ(ax.copyElements(app, "AXWindows"), std::vector<platform::AXElement> {window});
    EXPECT_EQ(ax.copyAttribute(window, "AXMinimized"), platform::AXValue(true));
    // AXRole is not an element list, so reading it as elements is an illegalArgument rather than
    // an empty vector.
    EXPECT_EQ(errorOf(ax.copyElements(app, "AXRole")), AXError::illegalArgument);

    mac->workspace().terminate(pid);
    // Once the process ends, the app element and its window both become invalidUIElement, and a
    // dead pid gets no observer.
    EXPECT_EQ(errorOf(ax.copyElements(app, "AXWindows")), AXError::invalidUIElement);
    EXPECT_EQ(errorOf(ax.copyAttribute(window, "AXMinimized")), AXError::invalidUIElement);
    EXPECT_FALSE(ax.createObserver(pid, nullptr));
}

TEST_F(SimAccessibilityObserversTest, ObserversHearTheirProcessOnTheMainLoopUntilDestroyed)
{
    auto& ax = mac->accessibility();
    auto pid = mac->workspace().launch("com.apple.podcasts");
    auto other = mac->workspace().launch("com.apple.Terminal");
    std::vector<std::string> heard;
    auto observer
        = ax.createObserver(pid, [&](platform::AXElement, const std::string& name) { heard.push_back(name); });
    ASSERT_TRUE(observer);
    auto app = ax.application(pid);
    // Registering for a notification needs trust just as reading does.
    EXPECT_EQ(errorOf((*observer)->addNotification(app, "AXWindowCreated")), AXError::apiDisabled);

    mac->privacy().setTrusted(true);
    ASSERT_TRUE((*observer)->addNotification(app, "AXWindowCreated"));
    ASSERT_TRUE((*observer)->addNotification(app, "AXApplicationHidden"));
    // An observer takes only elements of the pid it was created for, so another app's element is
    // refused.
    EXPECT_FALSE((*observer)->addNotification(ax.application(other), "AXWindowCreated"));
    auto window = ax.addWindow(pid);
    ax.addWindow(other);
    ax.setMinimized(window, true); // not watched
    EXPECT_TRUE(heard.empty()); // delivered on the main loop
    mac->workspace().hide(pid);
    mac->runUntilIdle();
    // Only the two watched events arrive, in the order they happened; the other app's window and
    // the unwatched minimize are missing.
    EXPECT_EQ(heard, (std::vector<std::string> {"AXWindowCreated", "AXApplicationHidden"}));

    ax.addWindow(pid);
    // Resetting destroys the observer before the main loop runs, so the window created just before
    // is never delivered and heard stays at two.
    observer->reset();
    mac->runUntilIdle();
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SimAccessibilityObserversTest, ScriptsAndTheResetToolActOnTheAutomationDecisions)
{
    auto& privacy = mac->privacy();
    std::vector<std::string> results;
    // Records either the script's result or its error code as text, so successes and failures fit
    // in one list.
    auto keep = [&](const base::Result<std::string>& r) { results.push_back(r ? *r : r.error().code); };
    mac->appleEvents().runScript("tell application \"Spotify\" to get player state", keep);
    mac->appleEvents().runScript("do shell script \"true\"", keep);
    EXPECT_TRUE(results.empty()); // answers come on the main loop
    EXPECT_TRUE(privacy.hasPendingPrompt(sim::SimPrivacy::Kind::automation));
    // Both scripts wait on one automation prompt; denying it makes both fail, and their codes are
    // kept in the order the scripts ran.
    privacy.answer(sim::SimPrivacy::Kind::automation, false);
    mac->runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string> {"-2700", "-1743"}));

    auto run = mac->processes().launch("/usr/bin/tccutil", {"reset", "AppleEvents", "app.irvo"});
    ASSERT_TRUE(run);
    EXPECT_EQ((*run)->wait()->standardOutput, "Successfully reset AppleEvents\n");
    // After the reset, the check without prompting returns a code that differs from the earlier
    // denial, so the stored decision is gone.
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", false), -1744);
}

} // namespace
