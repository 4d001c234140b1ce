/*
 * Routes command words from a distributed notification to the island's demo and diagnostic entry
 * points. install() reads the setting once and, when it is on, subscribes with a callback that
 * hands the notification's object, or an empty string when there is none, to run(). run() compares
 * the word exactly against each command and calls the matching island or diagnostic function. Slow
 * diagnostics go to a serial queue that the callback shares.
 */
#include "island/DemoHook.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "base/SerialQueue.h"
#include "island/IslandCapture.h"
#include "island/MacBattery.h"
#include "island/NotchIsland.h"
#include "media/MediaSlider.h"
#include "platform/DistributedNotifications.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "siri/SiriWatcher.h"

#include <algorithm>

namespace irvo {

base::Subscription DemoHook::install(NotchIsland& island)
{
    auto& platform = island.platform();
    // The setting is read only here, so turning it on later takes effect only at the next install.
    if (!platform.defaults.boolValue(settingKey, false))
        return {};
    // The subscription lives in the island, so no command outlives it; its
    // queue finishes the diagnostics under way when it goes.
    auto background = std::make_shared<base::SerialQueue>("app.irvo.island.demo");
    return platform.distributedNotifications.observeWithObject(
        notification, [&island, background](const std::optional<std::string>& object) {
            // A notification without an object becomes an empty command, which matches none of the
            // branches.
            run(object.value_or(""), island, background.get());
        });
}

void DemoHook::run(const std::string& command, NotchIsland& island, base::SerialQueue* background)
{
    using Banner = NotchIsland::Banner;
    auto& platform = island.platform();
    const base::Date now = platform.clock.now();
    if (command == "airpods") {
        island.demoAirPods();
    } else if (command == "charging") {
        // A fresh battery reader; when it has no reading yet, the banner shows 64 percent.
        const MacBattery battery(platform);
        const auto& info = battery.info.peek();
        island.show(Banner::Charging {info ? info->percent : 64}, NotchIsland::chargingSeconds);
    } else if (command == "copied") {
        island.show(Banner::Copied {"Merhaba, bu bir deneme metni."}, 1.8);
    } else if (command == "keepawake") {
        island.show(Banner::KeepAwake {true, L("1 saat")}, NotchIsland::keepAwakeSeconds);
    } else if (command == "timer") {
        // Ends 15 seconds after now, with a total of 15.
        island.start(NotchIsland::Countdown {now + base::seconds(15), 15, false, false});
    } else if (command == "alarm") {
        island.setAlarm(now + base::seconds(8));
    } else if (command == "call") {
        island.simulateCall();
    } else if (command == "siri") {
        island.simulateSiri();
    } else if (command == "capture") {
        IslandCapture::desktop(platform);
    } else if (command == "airdrop" || command == "download") {
        island.simulateTransfer(command == "airdrop");
    } else if (command == "slider") {
        for (const auto& player : island.players()) {
            // For each player, finds the running app whose bundle identifier equals the player's;
            // a player whose app is not running is skipped.
            const auto apps = platform.workspace.runningApplications();
            auto app = std::ranges::find(
                apps, std::optional(player->bundleID()), &platform::RunningApplication::bundleIdentifier);
            if (app == apps.end())
                continue;
            // Only the pid is captured by value, so queued work keeps no reference to the local
            // app list.
            auto dump = [&platform, pid = app->processIdentifier] { MediaSlider::dump(platform, pid); };
            if (background)
                background->async(dump);
            else
                dump();
        }
    } else if (command == "watchnc") {
        SiriWatcher::logWindows(platform, watchWindowsSeconds);
    }
}

} // namespace irvo
