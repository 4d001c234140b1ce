#pragma once

#include "ui/State.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

class Mixer;
namespace platform {
    struct Platform;
}

// The General settings page: the interface language, the appearance, opening
// at login, the menu-bar icon, the version and updates, the highest app
// volume and the reset of every app's sound settings. It owns no service: it
// writes the language and theme stores, the settings ("showMenuBar",
// "maxBoost", re-read when anyone else writes them), the app's login item,
// the update framework and the mixer from the environment. Main thread only.
struct GeneralView : ui::Component {
    static constexpr const char* showMenuBarKey = "showMenuBar";
    static constexpr const char* maxBoostKey = "maxBoost";

    ui::View body(ui::Context& cx) const override;

    // Read from the system once, when the page is first built.
    ui::State<std::optional<bool>> launchAtLogin {std::nullopt};
    ui::State<std::optional<std::string>> loginError {std::nullopt};
    ui::State<bool> confirmReset {false};

    // Registers or unregisters the login item; the toggle then shows what the
    // system reports, and a failure shows as a notice.
    void setLaunchAtLogin(platform::Platform& platform, bool on) const;
    // Empties every app's stored volume, mute and output, after the user's
    // confirmation.
    void askToReset(platform::Platform& platform, Mixer* mixer) const;

    static bool loginItemEnabled(platform::Platform& platform);
};

} // namespace irvo
