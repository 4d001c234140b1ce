#pragma once

#include <memory>
#include <string>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Application;
}

namespace irvo {

class AppDelegate;

// The application object: it makes the delegate (which makes every service),
// declares the app's windows, and runs the launch and the quit as AppKit does.
// The composition root makes one, calls `launch`, runs the main loop and
// calls `terminate` on every way out. Main thread only; the AppKit
// application object must outlive it.
class IrvoApp {
public:
    // The settings window's identifier.
    static constexpr const char* mainWindow = "main";
    static constexpr const char* onboardingWindow = "onboarding";

    IrvoApp(platform::Platform& platform, ui::Application& application);
    ~IrvoApp();
    IrvoApp(const IrvoApp&) = delete;
    IrvoApp& operator=(const IrvoApp&) = delete;

    AppDelegate& delegate() const { return *m_delegate; }

    // The window the launch presents, the only one: the onboarding window
    // while the onboarding plans a step at launch, else the settings window.
    std::string launchWindow() const;

    // The app starts as a menu-bar app (no Dock icon, no menu bar of its own);
    // the delegate applies the appearance, the launch window shows, then the
    // delegate connects the services. Once; later calls do nothing.
    void launch();
    // The delegate's quit steps, once, however the quit came: the app's menu,
    // a script, the host's window or the system. Later calls do nothing.
    void terminate();

private:
    void declareWindows();

    platform::Platform& m_platform;
    ui::Application& m_application;
    std::shared_ptr<AppDelegate> m_delegate;
    bool m_launched = false;
    bool m_terminated = false;
};

} // namespace irvo
