/*
 * Builds the application object around one shared AppDelegate. The constructor declares the
 * settings and onboarding window scenes and forwards the application's reopen events to the
 * delegate. `launch` opens the one window that the launch state picks, and `terminate` runs the
 * delegate's quit steps. Every closure handed to the ui::Application holds only a weak pointer to
 * the delegate, so a window built or a reopen delivered after the delegate is gone gives an empty
 * view or does nothing. The destructor clears the reopen handler and WindowOpener's stored action,
 * and flags keep `launch` and `terminate` to one run each.
 */
#include "shell/IrvoApp.h"

#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "app/Permissions.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "clipboard/ClipboardHistory.h"
#include "displays/DisplayController.h"
#include "input/FinderCutPaste.h"
#include "input/KeyboardIndicator.h"
#include "input/PointerController.h"
#include "input/ShortcutCenter.h"
#include "island/NotchIsland.h"
#include "maintenance/Updater.h"
#include "menu/WindowOpener.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingRoot.h"
#include "platform/Application.h"
#include "platform/DisplayServices.h"
#include "platform/Platform.h"
#include "settings/ContentView.h"
#include "shell/AppDelegate.h"
#include "ui/Views.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/DockPreviews.h"
#include "windows/WindowSnapper.h"

#include <utility>

namespace irvo {

IrvoApp::IrvoApp(platform::Platform& platform, ui::Application& application)
    : m_platform(platform)
    , m_application(application)
    , m_delegate(std::make_shared<AppDelegate>(platform, application))
{
    // Both scenes are declared here in the constructor, so they already exist by the time `launch`
    // opens one of them by identifier.
    declareWindows();
    // The weak pointer keeps the application's handler from owning the delegate; if the delegate
    // has expired when a reopen arrives, the call does nothing.
    m_application.onReopen = [weak = std::weak_ptr<AppDelegate>(m_delegate)](bool hasVisibleWindows) {
        if (auto delegate = weak.lock())
            delegate->applicationShouldHandleReopen(hasVisibleWindows);
    };
}

IrvoApp::~IrvoApp()
{
    // The application outlives this object, so the handler it keeps is dropped here rather than
    // left behind after the delegate it forwards to is released.
    m_application.onReopen = nullptr;
    // The stored action opens this app's windows, whose content needs the delegate.
    WindowOpener::action = nullptr;
}

// The settings window and the onboarding window.
void IrvoApp::declareWindows()
{
    // Building the content makes the mixer with its equaliser, and the shortcut centre.
    auto content = [weak = std::weak_ptr<AppDelegate>(m_delegate)]() -> ui::View {
        // Each build of the window locks the delegate anew; once the delegate has expired, the
        // window gets an empty view.
        auto delegate = weak.lock();
        if (!delegate)
            return ui::EmptyView();
        // Every service the settings pages read is injected as an environment object, so any view
        // under ContentView can reach it.
        return ui::View(ContentView())
            .environmentObject(delegate->devices())
            .environmentObject(delegate->mixer())
            .environmentObject(delegate->equalizer())
            .environmentObject(delegate->inputMeter())
            .environmentObject(delegate->permissions())
            .environmentObject(delegate->finderCutPaste())
            .environmentObject(delegate->keyboardIndicator())
            .environmentObject(delegate->shortcuts())
            .environmentObject(delegate->clipboard())
            .environmentObject(delegate->languageStore())
            .environmentObject(delegate->themeStore())
            .environmentObject(delegate->updater())
            .environmentObject(delegate->displays())
            .environmentObject(delegate->island())
            .environmentObject(delegate->dockPreviews())
            .environmentObject(delegate->snapper())
            .environmentObject(delegate->closeQuitter())
            .environmentObject(delegate->support())
            .environmentObject(delegate->scroll())
            .environmentObject(delegate->platform().displayServices);
    };
    // launchWindow returns this scene's identifier when onboarding has no step to show at launch.
    ui::WindowScene settings {
        .identifier = mainWindow,
        .title = "Irvo",
        .defaultSize = {1000, 680},
        .titlebar = ui::TitlebarStyle::unifiedToolbar,
        .content = std::move(content),
    };
    m_application.addWindowScene(std::move(settings));

    // The application is captured by reference, which the header requires to outlive this object,
    // and the platform by pointer; the application is also handed to the onboarding views as an
    // environment object.
    auto onboarding = [weak = std::weak_ptr<AppDelegate>(m_delegate), &application = m_application,
                       platform = &m_platform]() -> ui::View {
        auto delegate = weak.lock();
        if (!delegate)
            return ui::EmptyView();
        return ui::View(OnboardingRoot(*platform))
            .environmentObject(delegate->onboarding())
            .environmentObject(delegate->permissions())
            .environmentObject(delegate->languageStore())
            .environmentObject(delegate->themeStore())
            .environmentObject(delegate->island())
            .environmentObject(application);
    };
    // This scene has no default size, because it sizes itself to its content; its title is set
    // here and again by `configure`.
    m_application.addWindowScene(ui::WindowScene {
        .identifier = onboardingWindow,
        .title = L("Irvo'ya Hoş Geldiniz"),
        .titlebar = ui::TitlebarStyle::hidden,
        .sizeToContent = true,
        .content = std::move(onboarding),
        // A window that comes back after a language choice is titled in that language.
        .configure = [](ui::Window& window) { window.setTitle(L("Irvo'ya Hoş Geldiniz")); },
    });
}

std::string IrvoApp::launchWindow() const
{
    // When launchPhase is true the onboarding window is opened instead of the settings window.
    return OnboardingModel::launchPhase(m_platform) ? onboardingWindow : mainWindow;
}

void IrvoApp::launch()
{
    // std::exchange returns the old flag and stores true, so the first call sees false and goes
    // on, while every later call sees true and returns.
    if (std::exchange(m_launched, true))
        return;
    // The policy is set before any window opens, so the launch window already opens as a menu-bar
    // app.
    m_application.setActivationPolicy(platform::ActivationPolicy::accessory);
    m_delegate->applicationWillFinishLaunching();
    // The window opens between the delegate's two launch steps, matching the order the header
    // describes.
    m_application.openWindow(launchWindow());
    m_delegate->applicationDidFinishLaunching();
}

void IrvoApp::terminate()
{
    // This uses the same guard as launch: several quit paths may each call terminate, but only the
    // first reaches the delegate.
    if (std::exchange(m_terminated, true))
        return;
    m_delegate->applicationWillTerminate();
}

} // namespace irvo
