/*
 * Checks the simulated privacy store's decisions for automating other apps and for access to the
 * Downloads folder. Automation is decided per target bundle: a request with prompting queues a
 * prompt, and answer() settles it. A Downloads-folder request reports its answer to a callback,
 * and once decided it answers with the stored value. reset() returns a named service to undecided.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using Kind = sim::SimPrivacy::Kind;

namespace {

using SimPrivacyTest = test::MacFixture;

TEST_F(SimPrivacyTest, AutomationDecisionsPerTargetAppWithPromptsAndReset)
{
    auto& privacy = mac->privacy();
    // A target that is not running gives -600, a different code from the -1744 given for an
    // undecided running target.
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.example.NotRunning", true), -600);
    mac->workspace().launch("com.spotify.client");
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", false), -1744);
    EXPECT_TRUE(privacy.prompts().empty());
    // A request with prompting leaves the result undecided but queues one prompt for that bundle.
    // The same request without prompting queued nothing.
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", true), -1744);
    EXPECT_EQ(privacy.automationPrompts(), (std::vector<std::string> {"com.spotify.client"}));
    // answer() grants the pending automation prompt, so the next check gives 0 without prompting.
    EXPECT_TRUE(privacy.answer(Kind::automation, true));
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", false), 0);
    privacy.setAutomation("com.spotify.client", false);
    // An explicit denial gives -1743 even when prompting is allowed.
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", true), -1743);
    // Resetting the AppleEvents service makes the target undecided again, as it was before the
    // prompt.
    privacy.reset("AppleEvents");
    EXPECT_EQ(privacy.determinePermissionToAutomate("com.spotify.client", false), -1744);
}

TEST_F(SimPrivacyTest, DownloadsFolderPromptsWhileUndecided)
{
    auto& privacy = mac->privacy();
    std::vector<bool> answers;
    privacy.promptForDownloadsFolder([&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(privacy.hasPendingPrompt(Kind::downloadsFolder));
    privacy.answer(Kind::downloadsFolder, false);
    // The folder is already decided, so this request answers at once with the stored denial, which
    // gives the second false.
    privacy.promptForDownloadsFolder([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool> {false, false}));
    EXPECT_EQ(privacy.downloadsFolderDecision(), false);
    privacy.reset("SystemPolicyDownloadsFolder");
    EXPECT_EQ(privacy.downloadsFolderDecision(), std::nullopt);
}

} // namespace
