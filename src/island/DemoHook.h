#pragma once

#include "base/Signal.h"

namespace irvo::base {
class SerialQueue;
}

#include <string>

namespace irvo {

class NotchIsland;

// A developer's remote control of the island: while the setting "islandDemo"
// was on at attach, another process of the user can post the distributed
// notification "app.irvo.island.demo" with a command word as its object
// ("airpods", "charging", "copied", "keepawake", "timer", "alarm", "call",
// "siri", "watchnc", "capture") and the island shows that state without its
// real trigger; "slider" logs the Accessibility sliders of the running players.
// The app never writes the setting. Main thread.
namespace DemoHook {
    inline constexpr const char* notification = "app.irvo.island.demo";
    inline constexpr const char* settingKey = "islandDemo";
    // How long "watchnc" logs the notification-centre UI process's windows.
    inline constexpr double watchWindowsSeconds = 90;

    // Reads "islandDemo" (missing: off) and, when it is on, observes the
    // notification for as long as the returned subscription lives; the island
    // keeps it. Off: an empty subscription, and no command ever acts.
    [[nodiscard]] base::Subscription install(NotchIsland& island);
    // Carries out one command; unknown ones (in any other letter case too)
    // do nothing. Slow diagnostics run on `background`, or here without one.
    void run(const std::string& command, NotchIsland& island, base::SerialQueue* background = nullptr);
}

} // namespace irvo
