#pragma once

#include "base/Task.h"

#include <string>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The two privacy permissions the island's features need: reading the
// Downloads folder (transfers) and automating a media player (seeking). A
// permission refused earlier without a prompt is reset with the system's
// privacy reset tool so that the system asks again, and the request retried.
// Holds no state. The requests run as tasks on the main loop; the reset tool
// runs on a queue of its own and the task waits for it.
class IslandPermissions {
public:
    static constexpr const char* resetTool = "/usr/bin/tccutil";
    static constexpr const char* downloadsService = "SystemPolicyDownloadsFolder";
    static constexpr const char* automationService = "AppleEvents";
    static constexpr const char* fallbackBundleID = "app.irvo.mac";
    // A refusal faster than this came without a prompt: an earlier one is stored.
    static constexpr double quickRefusal = 0.5;
    // Waiting for a player launched in the background.
    static constexpr int launchChecks = 20;
    static constexpr double launchCheckInterval = 0.25;
    static constexpr double launchSettle = 1.0;

    IslandPermissions() = delete;

    // Whether the Downloads folder can be listed now, without asking.
    static bool downloadsGranted(platform::Platform& platform);
    // Lists the Downloads folder, asking the user when the system does; after
    // a refusal without a prompt, resets the decision and asks once more.
    static base::Task<bool> requestDownloads(platform::Platform& platform);
    // Whether Apple events to the app `bundleID` (its scripting name
    // `scriptName`) are allowed, asking the user when needed. A player that
    // is not running is launched in the background first (waiting up to 6 s);
    // one that is not installed gives false without a prompt.
    static base::Task<bool>
    requestAutomation(platform::Platform& platform, std::string bundleID, std::string scriptName);
    // This app's bundle identifier, as the reset tool is given it.
    static std::string bundleID(platform::Platform& platform);
    // Tests: waits until the reset tool runs queued so far have ended.
    static void waitForBackgroundWork();

private:
    static base::Task<bool> listDownloads(platform::Platform& platform);
    static base::Task<void> reset(platform::Platform& platform, std::string service);
};

} // namespace irvo
