#pragma once

#include "base/JsonFwd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Alert;
}

namespace irvo {

class DeviceStore;
class DisplayController;
class Mixer;
class Permissions;

// The diagnostics package the support desk may ask for, with the user's
// consent: app and system facts, permissions, audio, displays, pointer-tap
// health, the remote settings, recent backups and crashes, and the end of the
// log. Nothing in it fails: what cannot be read is "?", empty or false. Main
// loop; reading the log waits briefly on the log's queue.
class Diagnostics {
public:
    // The scroll tap's health as the pointer controller sees it.
    struct Pointer {
        bool accessibility = false;
        bool tapActive = false;
        bool tapFailed = false;
        bool systemNatural = false;
    };

    // The application delegate's services the package reads.
    struct Sources {
        platform::Platform& platform;
        DeviceStore& devices;
        std::function<Mixer&()> mixer; // made on first use
        DisplayController& displays;
        Permissions& permissions;
        std::function<Pointer()> pointer; // none: all false
        std::function<base::Json()> settings; // the settings schema's screens; none: an empty list
    };

    static constexpr size_t logLines = 1500;
    static constexpr size_t backupCount = 5;
    static constexpr size_t crashCount = 20;
    static constexpr double crashWindow = 1'209'600; // 14 days, in seconds

    // Asks in a modal alert, after activating the app; true for "Gönder".
    static bool confirm(platform::Platform& platform);
    // That alert, not yet shown: "Gönder" first, then "Gönderme".
    static std::unique_ptr<ui::Alert> consentAlert(platform::Platform& platform);
    // The package: one JSON object with exactly eleven keys.
    static base::Json build(const Sources& sources);
    // "DATE NAME" of the app's crash reports of the last 14 days, newest first.
    static std::vector<std::string> recentCrashes(platform::Platform& platform);
};

} // namespace irvo
