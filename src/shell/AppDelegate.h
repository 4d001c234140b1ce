#pragma once

#include "base/RunLoop.h"
#include "base/Signal.h"
#include "maintenance/Diagnostics.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Application;
class StatusItem;
}

namespace irvo {

class CloseButtonQuitter;
class DeviceStore;
class DockPreviews;
class FinderCutPaste;
class KeyboardIndicator;
class KeyboardTap;
class DisplayController;
class PointerController;
class Equalizer;
class HeadphoneBattery;
class InputMeter;
class KeepAwake;
class LanguageStore;
class Mixer;
class NotchIsland;
class OnboardingModel;
class ShortcutCenter;
class Permissions;
class StatusBarController;
class ClipboardHistory;
class ThemeStore;
struct PanelSlots;
struct DropGlassServices;
class Updater;
class CrashReporter;
class WindowCatalog;
class WindowSnapper;
class WindowSwitcher;
class VendorService;
class SupportSession;
class SupportApp;

// The app's composition root. It creates every long-lived service in a fixed
// order and owns it for the life of the process, connects the services to each
// other when the launch finishes, keeps the two extra menu-bar indicators
// (microphones muted, support mode), turns the app back into a menu-bar-only
// one when its last titled window closes, and puts the system back as it was
// at quit. Each service reads its own settings and starts its own listeners in
// its constructor; the delegate adds nothing between the creations.
//
// Main thread only. Create it with std::make_shared: the callbacks it installs
// on its services hold it weakly and do nothing once it is gone.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    AppDelegate(platform::Platform& platform, ui::Application& application);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The services. The mixer and its equaliser are made together on the
    // first read of either, then kept.
    DeviceStore& devices() const { return *m_devices; }
    InputMeter& inputMeter() const { return *m_inputMeter; }
    PointerController& scroll() const { return *m_scroll; }
    DisplayController& displays() const { return *m_displays; }
    platform::Platform& platform() const { return m_platform; }
    Mixer& mixer();
    Equalizer& equalizer();
    // The global shortcuts, made (with the mixer) on first use, at the latest
    // when the launch finishes.
    ShortcutCenter& shortcuts();
    Permissions& permissions() const { return *m_permissions; }
    Updater& updater() const { return *m_updater; }
    CrashReporter& crashReporter() const { return *m_crashReporter; }
    // The remote support session, made on first use (at the latest when the
    // launch finishes) and kept until the process ends.
    SupportSession& support();
    // What the diagnostics package reads of these services; the mixer is
    // made when the package reads it.
    Diagnostics::Sources diagnosticsSources();
    OnboardingModel& onboarding() const { return *m_onboarding; }
    ClipboardHistory& clipboard() const { return *m_clipboard; }
    HeadphoneBattery& battery() const { return *m_battery; }
    KeepAwake& keepAwake() const { return *m_keepAwake; }
    // The menu-bar item and its dropdown panel, from the end of the launch on.
    StatusBarController* statusBar() const { return m_statusBar.get(); }
    // What the other parts of the app put into the dropdown panel.
    PanelSlots& panelSlots() const { return *m_panelSlots; }
    NotchIsland& island() const { return *m_island; }
    FinderCutPaste& finderCutPaste() const { return *m_finderCutPaste; }
    KeyboardIndicator& keyboardIndicator() const { return *m_keyboardIndicator; }
    KeyboardTap& keyboardTap() const { return *m_keyboardTap; }
    // How the window features see other apps' windows; made with the quitter.
    WindowCatalog& windowCatalog() const { return *m_windowCatalog; }
    CloseButtonQuitter& closeQuitter() const { return *m_closeQuitter; }
    DockPreviews& dockPreviews() const { return *m_dockPreviews; }
    WindowSnapper& snapper() const { return *m_snapper; }
    // Command-Tab between windows, from the end of the launch on.
    WindowSwitcher* windowSwitcher() const { return m_windowSwitcher.get(); }
    // The language and theme stores that the windows share, one each for the
    // process, made on first use.
    LanguageStore& languageStore();
    ThemeStore& themeStore();

    // The members made so far, by name, in the order they were made.
    const std::vector<std::string_view>& created() const { return m_created; }

    // The two extra menu-bar items while they show, else none.
    ui::StatusItem* microphoneIndicator() const { return m_microphoneIndicator.get(); }
    ui::StatusItem* supportIndicator() const { return m_supportIndicator.get(); }
    // The update check scheduled after the latest language or theme choice
    // (kept after it ran); none before the first choice.
    const std::shared_ptr<base::WorkItem>& choiceCheck() const { return m_choiceCheck; }

    // What AppKit asks and announces.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Without a visible window, shows the settings window and makes the app a
    // regular, active one. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Before the first window: the chosen appearance, else the system's.
    void applicationWillFinishLaunching();
    // Creates what needs other services first and connects the services.
    void applicationDidFinishLaunching();
    // The quit steps, in order, each whatever the one before did.
    void applicationWillTerminate();

    // The indicators' actions.
    void unmuteMicrophone();
    void endSupportSession();
    void checkForUpdatesInBackground();
    // Adds the red item while the condition holds and removes it when it ends;
    // a second report of the same state changes nothing. The item's texts are
    // those of the language in use when it appears.
    void updateSupportIndicator(bool active);
    void updateMicrophoneIndicator(bool muted);

private:
    template <class T, class... Args> std::unique_ptr<T> make(std::string_view name, Args&&... args);
    void observeAppearanceChoice();
    void scheduleChoiceCheck();
    void observeWindowClosing();
    void makeStatusBar();
    void fillPanelSlots();
    void titledWindowClosed(uint32_t windowNumber);
    void permissionsChanged();
    void toggleKeepAwake();
    std::unique_ptr<ui::StatusItem>
    makeIndicator(const std::string& symbol, const std::string& description, const std::string& toolTip);
    std::string launchLine() const;
    std::string permissionsLine() const;

    platform::Platform& m_platform;
    ui::Application& m_application;
    std::vector<std::string_view> m_created;

    // Declared in the order of creation, so that each is destroyed before
    // what it was made from.
    std::unique_ptr<DeviceStore> m_devices;
    std::unique_ptr<InputMeter> m_inputMeter;
    std::unique_ptr<PointerController> m_scroll;
    std::unique_ptr<DisplayController> m_displays;
    std::unique_ptr<Equalizer> m_equalizer;
    std::unique_ptr<Mixer> m_mixer;
    std::shared_ptr<ShortcutCenter> m_shortcuts;
    std::shared_ptr<Permissions> m_permissions;
    std::unique_ptr<VendorService> m_vendorService;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<OnboardingModel> m_onboarding;
    std::unique_ptr<ClipboardHistory> m_clipboard;
    std::unique_ptr<KeepAwake> m_keepAwake;
    std::unique_ptr<HeadphoneBattery> m_battery;
    std::unique_ptr<FinderCutPaste> m_finderCutPaste;
    std::unique_ptr<WindowCatalog> m_windowCatalog;
    std::unique_ptr<DockPreviews> m_dockPreviews;
    std::unique_ptr<WindowSnapper> m_snapper;
    std::unique_ptr<CloseButtonQuitter> m_closeQuitter;
    std::unique_ptr<KeyboardIndicator> m_keyboardIndicator;
    // The Siri drop's screen lens and voice files, shared by every drop view.
    std::unique_ptr<DropGlassServices> m_dropGlass;
    std::unique_ptr<NotchIsland> m_island;
    std::shared_ptr<KeyboardTap> m_keyboardTap;
    std::unique_ptr<LanguageStore> m_languageStore;
    std::unique_ptr<ThemeStore> m_themeStore;
    std::unique_ptr<PanelSlots> m_panelSlots;
    std::shared_ptr<StatusBarController> m_statusBar;
    std::shared_ptr<WindowSwitcher> m_windowSwitcher;
    std::unique_ptr<SupportApp> m_supportApp;
    std::unique_ptr<SupportSession> m_support;

    std::unique_ptr<ui::StatusItem> m_microphoneIndicator;
    std::unique_ptr<ui::StatusItem> m_supportIndicator;
    std::shared_ptr<base::WorkItem> m_choiceCheck;
    base::Subscription m_appearanceChoiceObserver;
    base::Subscription m_windowClosingObserver;
};

} // namespace irvo
