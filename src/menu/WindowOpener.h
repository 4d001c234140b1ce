#pragma once

#include <functional>
#include <string>

namespace irvo::ui {
class Application;
}

namespace irvo {

// Brings the settings window up from anywhere in the app: the dropdown panel,
// a re-open from the Finder or the Dock. Main thread only.
struct WindowOpener {
    // Makes the app a regular one (Dock icon, own menu bar), shows the
    // settings window ("main"), making it when it is not open, as the key
    // window in front, and activates the app.
    static void openMain(ui::Application& application);

    // Opens a window scene by its identifier. The onboarding window leaves
    // its window's action here when it shows, so that it can reopen itself
    // and other code can open windows; none until then.
    static inline std::function<void(const std::string& identifier)> action;
};

} // namespace irvo
