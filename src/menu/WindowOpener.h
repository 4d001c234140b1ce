#pragma once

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
};

} // namespace irvo
