/*
 * Checks and requests the Downloads and automation permissions as main-loop tasks. When a
 * Downloads refusal comes back too quickly, or automation returns the one status this code treats
 * specially, the stored decision is reset with the system tool and asked for again. Each reset
 * runs on one shared serial queue that the awaiting task waits on. The reset takes the app's own
 * bundle identifier, or a built-in one when the bundle's is missing or empty.
 */
#include "island/IslandPermissions.h"

#include "app/SupportLog.h"
#include "base/Clock.h"
#include "base/SerialQueue.h"
#include "platform/AppleEvents.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"

#include <filesystem>

namespace irvo {

namespace islandpermissions_detail {
    // Serial, so resets run one at a time in order; `waitForBackgroundWork` depends on this being
    // the only queue they use.
    base::SerialQueue& queue()
    {
        static base::SerialQueue queue("app.irvo.island.permissions", base::QualityOfService::utility);
        return queue;
    }

    bool canList(const std::filesystem::path& folder)
    {
        std::error_code error;
        // Only opening the folder is tried; a refused permission shows as an error here.
        std::filesystem::directory_iterator it(folder, error);
        return !error;
    }

    bool isRunning(platform::Workspace& workspace, const std::string& bundleID)
    {
        for (const auto& app : workspace.runningApplications())
            if (app.bundleIdentifier == bundleID)
                return true;
        return false;
    }
}

std::string IslandPermissions::bundleID(platform::Platform& platform)
{
    // The built-in identifier is used when the key is missing, its value is not a string, or the
    // string is empty.
    if (auto value = platform.application.infoDictionaryValue("CFBundleIdentifier"))
        if (const auto* text = value->as<std::string>(); text && !text->empty())
            return *text;
    return fallbackBundleID;
}

void IslandPermissions::waitForBackgroundWork()
{
    // An empty synchronous block returns only once every reset queued earlier has finished.
    islandpermissions_detail::queue().sync([] {});
}

bool IslandPermissions::downloadsGranted(platform::Platform& platform)
{
    // An undecided or refused decision both fail this test. The listing check confirms the
    // decision actually holds.
    return platform.privacy.downloadsFolderDecision() == true
        && islandpermissions_detail::canList(platform.files.folder(platform::Files::Folder::downloads));
}

base::Task<bool> IslandPermissions::listDownloads(platform::Platform& platform)
{
    // Named awaitables: g++ 12 mishandles temporaries inside a co_await.
    auto* privacy = &platform.privacy;
    auto asking = base::awaitCallback<bool>(
        [privacy](std::function<void(bool)> done) { privacy->accessDownloadsFolder(std::move(done)); });
    const bool granted = co_await asking;
    co_return granted&& islandpermissions_detail::canList(platform.files.folder(platform::Files::Folder::downloads));
}

base::Task<bool> IslandPermissions::requestDownloads(platform::Platform& platform)
{
    const auto start = platform.clock.uptime();
    auto first = listDownloads(platform);
    // For example, a refusal after 0.2 s was never shown to the user, so the decision is reset and
    // asked for once more. A refusal after 3 s is the answer and is returned as is.
    if (co_await first)
        co_return true;
    // A refusal that took a while was the user's answer to the prompt.
    if (platform.clock.uptime() - start >= base::seconds(quickRefusal))
        co_return false;
    auto resetting = reset(platform, downloadsService);
    co_await resetting;
    auto second = listDownloads(platform);
    co_return co_await second;
}

base::Task<bool>
IslandPermissions::requestAutomation(platform::Platform& platform, std::string targetBundleID, std::string scriptName)
{
    auto& workspace = platform.workspace;
    if (!islandpermissions_detail::isRunning(workspace, targetBundleID)) {
        auto url = workspace.urlForApplication(targetBundleID);
        if (!url)
            co_return false;
        workspace.openApplicationInBackground(*url);
        // Checks up to 20 times, 0.25 s apart, then waits 1 s more whether or not the player
        // appeared: at most 6 s.
        for (int check = 0; check < launchChecks; ++check) {
            if (islandpermissions_detail::isRunning(workspace, targetBundleID))
                break;
            co_await base::sleepFor(base::seconds(launchCheckInterval));
        }
        co_await base::sleepFor(base::seconds(launchSettle));
    }
    const int32_t status = platform.privacy.determinePermissionToAutomate(targetBundleID, false);
    if (status == 0)
        co_return true;
    // Only this status resets the stored decision before the prompt is triggered; any other
    // non-zero status goes straight to the script.
    if (status == -1743) {
        auto resetting = reset(platform, automationService);
        co_await resetting;
    }
    // Any script to the player makes the system show its prompt; what it
    // answers does not matter.
    auto* appleEvents = &platform.appleEvents;
    const std::string source = "tell application \"" + scriptName + "\" to get player state";
    auto scripting = base::awaitCallback<bool>([appleEvents, source](std::function<void(bool)> done) {
        // The callback always reports true, whatever the script returned, so the task resumes once
        // the script finishes. The permission is then read again.
        appleEvents->runScript(source, [done](const base::Result<std::string>&) { done(true); });
    });
    co_await scripting;
    co_return platform.privacy.determinePermissionToAutomate(targetBundleID, false) == 0;
}

base::Task<void> IslandPermissions::reset(platform::Platform& platform, std::string service)
{
    auto* processes = &platform.processes;
    std::vector<std::string> arguments {"reset", service, bundleID(platform)};
    auto running = base::awaitCallback<bool>([processes, arguments](std::function<void(bool)> done) {
        islandpermissions_detail::queue().async([processes, arguments, done] {
            // A tool that cannot start changes nothing: the retry then fails
            // as the first attempt did.
            if (auto run = processes->launch(resetTool, arguments))
                (void)(*run)->wait();
            done(true);
        });
    });
    co_await running;
    // The log entry is written after every reset attempt, even when the tool could not start.
    SupportLog::log("izin", service + " kaydı sıfırlandı (yeniden sorulacak)");
}

} // namespace irvo
