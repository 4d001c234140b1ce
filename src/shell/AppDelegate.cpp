/*
 * Owns every service of the running app and connects them. The constructor makes most services in
 * a fixed order, each recorded by name in m_created. The mixer with its equaliser, the shortcut
 * centre, the support session and the language and theme stores are made on first use through
 * their accessors. applicationDidFinishLaunching then wires the callbacks between services, each
 * capturing a weak pointer to the delegate so it does nothing once the delegate is gone, and
 * applicationWillTerminate stops services and sets system settings back.
 */
#include "shell/AppDelegate.h"

#include "app/AppTheme.h"
#include "app/LanguageRefresh.h"
#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "app/Permissions.h"
#include "app/SupportLog.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "appkit/Menu.h"
#include "appkit/StatusItem.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardPanelView.h"
#include "controls/VolumeHUD.h"
#include "displays/DisplayController.h"
#include "input/FinderCutPaste.h"
#include "input/KeyboardIndicator.h"
#include "input/KeyboardTap.h"
#include "input/PointerController.h"
#include "input/ShortcutCenter.h"
#include "island-views/IslandView.h"
#include "island/NotchIsland.h"
#include "maintenance/CrashReporter.h"
#include "maintenance/SettingsBackup.h"
#include "maintenance/SystemInfo.h"
#include "maintenance/UpdateDelegate.h"
#include "maintenance/Updater.h"
#include "menu/AppsModule.h"
#include "menu/DisplaysModule.h"
#include "menu/EqualizerModule.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "menu/OutputModule.h"
#include "menu/PanelRoot.h"
#include "menu/QuickTogglesModule.h"
#include "menu/StatusBarController.h"
#include "menu/WindowOpener.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "onboarding/OnboardingModel.h"
#include "platform/DisplayServices.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Workspace.h"
#include "shell/AppSupportServices.h"
#include "siri/DropView.h"
#include "siri/FileVoice.h"
#include "siri/ScreenLens.h"
#include "support/SupportSession.h"
#include "support/VendorService.h"
#include "support/settings/SupportSettings.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/DockPreviews.h"
#include "windows/NativeTiling.h"
#include "windows/WindowCatalog.h"
#include "windows/WindowSnapper.h"
#include "windows/WindowSwitcher.h"
#include "windows/pages/WindowsView.h"

namespace irvo {

// What the Siri drop views find in their environment.
struct DropGlassServices {
    // Members initialise in declaration order, so tracks and lens exist before services is given
    // references to them; reordering the fields would hand services unbuilt objects.
    explicit DropGlassServices(platform::Platform& platform)
        : tracks(platform)
        , lens(platform)
        , services {platform, tracks, lens}
    {
    }
    FileVoice::Tracks tracks;
    ScreenLens lens;
    DropServices services;
};

namespace {
    // How long after the latest language or theme choice the update check runs.
    constexpr base::Duration choiceCheckDelay = base::seconds(5.0);
}

// ---- Creation -----------------------------------------------------------------------

template <class T, class... Args> std::unique_ptr<T> AppDelegate::make(std::string_view name, Args&&... args)
{
    auto service = std::make_unique<T>(std::forward<Args>(args)...);
    // Every service made through here is logged by name in creation order. Services made directly
    // push their names by hand or not at all.
    m_created.push_back(name);
    return service;
}

AppDelegate::AppDelegate(platform::Platform& platform, ui::Application& application)
    : m_platform(platform)
    , m_application(application)
{
    // The services, in this order.
    m_devices = make<DeviceStore>("devices", platform);
    m_inputMeter = make<InputMeter>("inputMeter", platform);
    m_scroll = make<PointerController>("scroll", platform);
    m_displays = make<DisplayController>("displays", platform);
    // The mixer (with its equaliser) and the shortcut centre are made on first use.
    m_permissions = std::make_shared<Permissions>(platform);
    m_created.push_back("permissions");
    // Refreshed once at construction, before any service or page reads the statuses.
    m_permissions->refresh();
    // The web service's client first: the updater asks the update lock through it.
    m_vendorService = std::make_unique<VendorService>(platform);
    m_updater = make<Updater>("updater", platform);
    // The crash reporter sends through the same vendor client, so the vendor service must be made
    // first.
    m_crashReporter = make<CrashReporter>("crashReporter", platform, m_vendorService->client());
    m_onboarding = make<OnboardingModel>("onboarding", platform);
    m_clipboard = make<ClipboardHistory>("clipboard", platform);
    // The window features see other apps' windows through the catalog.
    m_windowCatalog = std::make_unique<WindowCatalog>(platform, application);
    m_dockPreviews = make<DockPreviews>("dockPreviews", platform, *m_windowCatalog);
    m_snapper = make<WindowSnapper>("snapper", platform, *m_windowCatalog);
    m_keepAwake = make<KeepAwake>("keepAwake", platform);
    m_battery = make<HeadphoneBattery>("battery", platform);
    m_finderCutPaste = make<FinderCutPaste>("finderCutPaste", platform);
    m_closeQuitter = make<CloseButtonQuitter>("closeQuitter", platform, *m_windowCatalog);
    m_keyboardIndicator = make<KeyboardIndicator>("keyboardIndicator", platform);
    // Made before the island, because the island's content closure and lens point into this object
    // and stay valid only while m_dropGlass lives.
    m_dropGlass = std::make_unique<DropGlassServices>(platform);
    m_island = make<NotchIsland>(
        "island", platform,
        NotchIsland::Options {
            // The shelf's gear and plus open the settings window through the application.
            .content =
                [services = &m_dropGlass->services, app = &application](NotchIsland& island) {
                    return ui::View(IslandView(island)).environmentObject(*services).environmentObject(*app);
                },
            .lens = &m_dropGlass->lens});
    // Its handlers come at the end of the launch. The support session is made on first use.
    m_keyboardTap = std::make_shared<KeyboardTap>(platform);
    // Shared with the static KeyboardTap::current, so both hold the same tap.
    KeyboardTap::current = m_keyboardTap;
    m_created.push_back("keyboardTap");
    m_panelSlots = std::make_unique<PanelSlots>();
    // Filled last, because the slot closures read m_displays and m_clipboard through this.
    fillPanelSlots();
}

// The dashboard's cards, each reading its services from the panel's environment.
void AppDelegate::fillPanelSlots()
{
    auto& slots = *m_panelSlots;
    slots.output = [] { return ui::View(OutputModule()).id("output"); };
    slots.quickToggles = [] { return ui::View(QuickTogglesModule()).id("quickToggles"); };
    // Evaluated each time it is asked, so the card follows the display list as it changes.
    slots.hasDisplays = [this] { return !m_displays->displays.get().empty(); };
    slots.displays = [] { return ui::View(DisplaysModule()).id("displays"); };
    slots.equalizer = [] { return ui::View(EqualizerModule()).id("equalizer"); };
    slots.apps = [] { return ui::View(AppsModule()).id("apps"); };
    slots.clipboardEnabled = [this] { return m_clipboard->isEnabled(); };
    slots.clipboardList = [] { return ui::View(ClipboardPanelView()); };
}

AppDelegate::~AppDelegate() = default;

Mixer& AppDelegate::mixer()
{
    // The equaliser is made first because the mixer holds a reference to it. Both are made
    // together, so equalizer() never finds one without the other.
    if (!m_mixer) {
        m_equalizer = make<Equalizer>("equalizer", m_platform);
        m_mixer = make<Mixer>("mixer", m_platform, *m_devices, *m_equalizer);
    }
    return *m_mixer;
}

Equalizer& AppDelegate::equalizer()
{
    // Called only to make the pair if it does not exist yet.
    mixer();
    return *m_equalizer;
}

ShortcutCenter& AppDelegate::shortcuts()
{
    if (!m_shortcuts) {
        // The centre needs the mixer, so calling shortcuts() first also makes the mixer and
        // equaliser.
        Mixer& made = mixer();
        m_shortcuts = ShortcutCenter::make(m_platform, made, *m_devices, *m_displays);
        m_created.push_back("shortcuts");
    }
    return *m_shortcuts;
}

LanguageStore& AppDelegate::languageStore()
{
    // Made on first use and not recorded in m_created.
    if (!m_languageStore)
        m_languageStore = std::make_unique<LanguageStore>(m_platform);
    return *m_languageStore;
}

ThemeStore& AppDelegate::themeStore()
{
    if (!m_themeStore)
        m_themeStore = std::make_unique<ThemeStore>(m_platform);
    return *m_themeStore;
}

namespace app_delegate_support {
    // What the support session's snapshot reads of the running app.
    class Snapshot : public SupportApp {
    public:
        explicit Snapshot(AppDelegate& app)
            : m_app(app)
        {
        }
        base::Json settingsPages() override
        {
            // Each call builds a fresh service view over the delegate, so the snapshot reads
            // current state.
            AppSupportServices services(m_app);
            return SupportSettings(services).json();
        }
        base::Json backups() override
        {
            base::Json list = base::Json::array();
            for (const auto& item : SettingsBackup(m_app.platform()).list()) {
                base::Json entry = base::Json::object();
                entry["id"] = item.id;
                // The backup date is sent as whole seconds since the clock's epoch.
                entry["date"] = std::chrono::duration_cast<std::chrono::seconds>(item.date.time_since_epoch()).count();
                entry["reason"] = item.reason;
                list.push_back(std::move(entry));
            }
            return list;
        }
        std::expected<std::string, std::string> applySetting(const std::string& key, const base::Json& value) override
        {
            AppSupportServices services(m_app);
            auto result = SupportSettings(services).apply(key, value);
            // A failed apply becomes a readable description string for the session.
            if (!result)
                return std::unexpected(SupportSettings::description(result.error()));
            return *result;
        }
        // Confirmation and the package both come from Diagnostics; the package reads
        // diagnosticsSources() at the moment it is built.
        bool confirmDiagnostics() override { return Diagnostics::confirm(m_app.platform()); }
        base::Json diagnosticsPackage() override { return Diagnostics::build(m_app.diagnosticsSources()); }
        base::Result<void> stageRestore(const std::string& id) override
        {
            return SettingsBackup(m_app.platform()).stageRestore(id);
        }
        // Restore and reset are only staged here, through SettingsBackup.
        base::Result<void> stageReset() override { return SettingsBackup(m_app.platform()).stageReset(); }

    private:
        AppDelegate& m_app;
    };

    // A missing key and a non-string value both give an empty string.
    std::string infoText(const platform::Application& application, const char* key)
    {
        auto value = application.infoDictionaryValue(key);
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : std::string();
    }
}

SupportSession& AppDelegate::support()
{
    // Built once; later calls return the same session.
    if (m_support)
        return *m_support;
    const auto& system = m_platform.operatingSystem;
    // An empty or missing bundle version is reported as build "0".
    std::string build = app_delegate_support::infoText(m_platform.application, "CFBundleVersion");
    SupportSession::Environment environment {
        .version = UpdateDelegate::currentVersion(m_platform.application),
        .build = build.empty() ? "0" : build,
        .os = SystemInfo::osVersion(system),
        .model = SystemInfo::model(system),
        .backgroundUpdateCheck =
            [weak = weak_from_this()] {
                // Runs the check only while the delegate is still alive.
                if (auto self = weak.lock())
                    self->checkForUpdatesInBackground();
            },
    };
    // The snapshot is made before the session and attached as a plain pointer; the delegate owns
    // both.
    m_supportApp = std::make_unique<app_delegate_support::Snapshot>(*this);
    m_support = std::make_unique<SupportSession>(m_platform, m_vendorService->client(), std::move(environment));
    m_support->app = m_supportApp.get();
    m_created.push_back("support");
    return *m_support;
}

Diagnostics::Sources AppDelegate::diagnosticsSources()
{
    auto pointer = [this] {
        // The flags are peeked when diagnostics call the closure, not when the sources are made.
        const PointerController& scroll = *m_scroll;
        return Diagnostics::Pointer {
            scroll.isTrusted.peek(), scroll.isActive.peek(), scroll.tapFailed.peek(), scroll.systemNatural.peek()};
    };
    auto settings = [this] {
        AppSupportServices services(*this);
        return SupportSettings(services).json();
    };
    // The mixer is passed as a closure that calls mixer(), so building diagnostics makes the mixer
    // if nothing has made it yet.
    return {m_platform, *m_devices, [this]() -> Mixer& { return mixer(); }, *m_displays, *m_permissions,
            pointer,    settings};
}

// ---- Launch -------------------------------------------------------------------------

void AppDelegate::applicationWillFinishLaunching()
{
    // Applies the stored theme before launch finishes, or the system theme when none is stored.
    AppTheme(AppTheme::chosen(m_platform.defaults).value_or(AppTheme::system)).apply(m_platform.appearance);
}

void AppDelegate::applicationDidFinishLaunching()
{
    observeAppearanceChoice();
    SupportLog::log("irvo", launchLine());
    // The session is made eagerly here, so m_support is set by the time onActiveChange is wired
    // below.
    support();
    SettingsBackup(m_platform).daily();
    // The crash check is told whether the updater has a controller.
    m_crashReporter->checkAfterLaunch(m_updater->controller != nullptr);
    DockAutoHide::resume(m_platform);
    // A crash while the switcher had Command-Tab leaves the marker: give the
    // keys back before anything may take them again. A shortcut centre made
    // already (for the settings window) has set them as its switch says.
    if (!m_shortcuts && m_platform.defaults.boolValue(SystemHotKeys::takenKey))
        SystemHotKeys::setCommandTabTakenOver(m_platform, false);
    observeWindowClosing();
    // With the mixer and its equaliser, if the settings window has not made them.
    shortcuts();
    makeStatusBar();
    // The island gets its services only now, after the status bar exists.
    m_island->attach(*m_devices, *m_inputMeter, *m_keepAwake, *m_battery);
    m_clipboard->onCopy = [weak = weak_from_this()](const std::string& text) {
        // Each copy shows a banner with the copied text on the island for 1.8 seconds.
        if (auto self = weak.lock())
            self->m_island->show(island::Banner::Copied {text}, 1.8);
    };
    // ⌘⇧V toggles the dropdown in clipboard mode, only while capture is on.
    m_shortcuts->onClipboard = [weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->m_clipboard->isEnabled() && self->m_statusBar)
            self->m_statusBar->toggle(PanelMode::clipboard);
    };
    m_permissions->onChange = [weak = weak_from_this()] {
        // Permission changes reach permissionsChanged only while the delegate lives.
        if (auto self = weak.lock())
            self->permissionsChanged();
    };
    m_windowSwitcher
        = WindowSwitcher::make(m_platform, *m_windowCatalog, [centre = std::weak_ptr<ShortcutCenter>(m_shortcuts)] {
              auto shortcuts = centre.lock();
              return shortcuts && shortcuts->isEnabled(Shortcut::switchWindows);
          });
    m_created.push_back("windowSwitcher");
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Three handlers in this order. Each returns false once the delegate is gone, and otherwise
    // whatever its service's handle returns.
    m_keyboardTap->handlers = {
        [weak](platform::EventType type, platform::Event& event) {
            auto self = weak.lock();
            return self && self->m_windowSwitcher->handle(type, event);
        },
        [weak](platform::EventType type, platform::Event& event) {
            auto self = weak.lock();
            return self && self->m_finderCutPaste->handle(type, event);
        },
        [weak](platform::EventType type, platform::Event& event) {
            auto self = weak.lock();
            return self && self->m_keyboardIndicator->handle(type, event);
        },
    };
    // Refreshed after the handlers are in place.
    m_keyboardTap->refresh();
    m_shortcuts->onSnap = [weak = weak_from_this()](Shortcut shortcut) {
        if (auto self = weak.lock())
            self->m_snapper->snapFocusedWindow(snapZone(shortcut));
    };
    m_shortcuts->onMicrophoneMute = [weak = weak_from_this()] {
        // Toggles from the current mute state, read with peek.
        if (auto self = weak.lock())
            self->m_devices->setMicrophoneMuted(!self->m_devices->microphoneMuted.peek());
    };
    m_shortcuts->onKeepAwake = [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->toggleKeepAwake();
    };
    m_support->onActiveChange = [weak = weak_from_this()](bool active) {
        if (auto self = weak.lock())
            self->updateSupportIndicator(active);
    };
    m_devices->onMicrophoneMuteChange = [weak = weak_from_this()](bool muted) {
        if (auto self = weak.lock())
            self->updateMicrophoneIndicator(muted);
        // The HUD shows on every mute change, even if the delegate is gone; only the indicator
        // needs the delegate.
        VolumeHUD::shared().show(
            std::nullopt, std::string(muted ? "mic.slash.fill" : "mic.fill"),
            muted ? L("Mikrofon kapalı") : L("Mikrofon açık"), std::nullopt, 1, false);
    };
}

// The island shows keep-awake itself where it is on screen; elsewhere the HUD says it.
void AppDelegate::toggleKeepAwake()
{
    if (m_keepAwake->isActive.peek())
        m_keepAwake->stop();
    else
        m_keepAwake->start(std::nullopt);
    // With the island panel on screen the function stops here and leaves the island to show the
    // state.
    if (m_island->panel())
        return;
    // Read again after the toggle, so the HUD shows the new state.
    const bool active = m_keepAwake->isActive.peek();
    VolumeHUD::shared().show(
        std::nullopt, std::string(active ? "cup.and.heat.waves.fill" : "cup.and.saucer"),
        active ? L("Uyanık tutuluyor") : L("Uyku engelleme kapalı"), std::nullopt, 1, false);
}

// The dropdown's content follows the interface language.
void AppDelegate::makeStatusBar()
{
    auto content = [weak = weak_from_this()]() -> ui::View {
        auto self = weak.lock();
        // Once the delegate is gone, the dropdown gets an empty view.
        if (!self)
            return ui::View();
        // LanguageRefresh rebuilds PanelRoot. The accessors used here make the language store and
        // the mixer pair if they do not exist yet.
        return ui::View(LanguageRefresh([] { return ui::View(PanelRoot()); }))
            .environmentObject(self->languageStore())
            .environmentObject(self->devices())
            .environmentObject(self->mixer())
            .environmentObject(self->equalizer())
            .environmentObject(*self->m_battery)
            .environmentObject(self->m_platform.workspace)
            .environmentObject(self->m_platform.locale)
            .environmentObject(*self->m_keepAwake)
            .environmentObject(*self->m_displays)
            .environmentObject(self->m_platform.displayServices)
            .environmentObject(*self->m_clipboard)
            .environmentObject(*self->m_panelSlots);
    };
    m_statusBar = StatusBarController::make(m_platform, m_application, std::move(content));
    m_created.push_back("statusBar");
}

std::string AppDelegate::launchLine() const
{
    const auto& system = m_platform.operatingSystem;
    // Gives one line such as "Açıldı: Irvo <version> · macOS <os version> · <model>".
    return "Açıldı: Irvo " + Updater::version(m_platform.application) + " · macOS " + SystemInfo::osVersion(system)
        + " · " + SystemInfo::model(system);
}

void AppDelegate::observeAppearanceChoice()
{
    // The observer token is kept in a member, so the observation lasts as long as the delegate
    // holds it.
    m_appearanceChoiceObserver = base::NotificationCenter::defaultCenter().addObserver(
        irvoAppearanceChoiceChanged, [weak = weak_from_this()](const base::Notification&) {
            if (auto self = weak.lock())
                self->scheduleChoiceCheck();
        });
}

// Every choice starts the wait anew, so a burst of choices ends in one check.
void AppDelegate::scheduleChoiceCheck()
{
    // Cancelling the pending item and posting a new one restarts the five-second wait: choices at
    // 0 s and 3 s lead to one check at 8 s.
    if (m_choiceCheck)
        m_choiceCheck->cancel();
    m_choiceCheck = base::WorkItem::make([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->checkForUpdatesInBackground();
    });
    // Posted on the platform's main loop.
    m_platform.mainLoop.postAfter(choiceCheckDelay, m_choiceCheck);
}

// Only when the updater has a controller and no update session runs.
void AppDelegate::checkForUpdatesInBackground()
{
    // Without a controller there is nothing to check with.
    if (!m_updater->controller)
        return;
    auto& controller = *m_updater->controller;
    // A running update session is not interrupted by a second check.
    if (!controller.sessionInProgress())
        controller.checkForUpdatesInBackground();
}

void AppDelegate::observeWindowClosing()
{
    m_windowClosingObserver = base::NotificationCenter::defaultCenter().addObserver(
        ui::windowWillCloseNotification, [weak = weak_from_this()](const base::Notification& notification) {
            auto self = weak.lock();
            auto* window = notification.objectAs<ui::Window*>();
            // Untitled windows, a missing object or a gone delegate end the handling here.
            if (!self || !window || !*window || !(*window)->isTitled())
                return;
            // Looked at after the close; by then the window may be gone, so
            // only its number is kept.
            self->m_platform.mainLoop.post([weak, number = (*window)->windowNumber()] {
                if (auto self = weak.lock())
                    self->titledWindowClosed(number);
            });
        });
}

// Panels, HUDs and other windows without a title bar neither trigger this nor
// keep the app regular.
void AppDelegate::titledWindowClosed(uint32_t windowNumber)
{
    // The closing window is skipped by its number. Any other titled, visible window keeps the
    // activation policy as it is.
    for (ui::Window* window : m_application.windows())
        if (window->windowNumber() != windowNumber && window->isTitled() && window->isVisible())
            return;
    // With no titled window left, the app becomes an accessory app.
    m_application.setActivationPolicy(platform::ActivationPolicy::accessory);
}

void AppDelegate::permissionsChanged()
{
    // Every change is logged with the status of each permission kind.
    SupportLog::log("izin", permissionsLine());
    // Uses shortcuts(), which makes the centre and mixer if a change arrives before launch has
    // made them.
    shortcuts().refreshAvailability();
    // Dock previews need both screen capture access and accessibility trust; losing either stops
    // them.
    const bool previewsAllowed
        = m_platform.privacy.preflightScreenCaptureAccess() && m_platform.privacy.isProcessTrusted();
    if (m_dockPreviews->isEnabled() && previewsAllowed)
        m_dockPreviews->start();
    else
        m_dockPreviews->stop();
    // In this order, each re-checks its permissions.
    m_scroll->refreshSystem();
    m_snapper->refresh();
    m_keyboardTap->refresh();
    m_closeQuitter->refresh();
}

std::string AppDelegate::permissionsLine() const
{
    // A kind with no entry in the map is logged as notDetermined.
    const auto& statuses = m_permissions->statuses.peek();
    std::string line;
    for (PermissionKind kind : allPermissionKinds) {
        auto it = statuses.find(kind);
        if (!line.empty())
            line += ", ";
        // Entries are joined with ", ", giving a line shaped like "<title>: <status>, <title>:
        // <status>".
        line += title(kind) + ": "
            + std::string(rawValue(it == statuses.end() ? PermissionStatus::notDetermined : it->second));
    }
    return line;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    // A reopen with no visible window opens the main window; the function returns true in both
    // cases.
    if (!hasVisibleWindows)
        WindowOpener::openMain(m_application);
    return true;
}

// ---- Indicators ---------------------------------------------------------------------

void AppDelegate::unmuteMicrophone() { m_devices->setMicrophoneMuted(false); }

// Ends the support session once the app has one.
void AppDelegate::endSupportSession()
{
    if (m_support)
        m_support->end();
}

// A square item with the symbol in the system red; an unknown symbol leaves
// the button without an image, with its tooltip and action or menu.
std::unique_ptr<ui::StatusItem>
AppDelegate::makeIndicator(const std::string& symbol, const std::string& description, const std::string& toolTip)
{
    // Each indicator is its own square status item, tinted red.
    auto item = std::make_unique<ui::StatusItem>(m_platform, ui::StatusItemLength::square);
    item->setImage(symbol, description);
    item->setImageTint(ui::Color::red());
    item->setToolTip(toolTip);
    return item;
}

void AppDelegate::updateSupportIndicator(bool active)
{
    // Leaving support mode removes the item; resetting the pointer drops it.
    if (!active) {
        m_supportIndicator.reset();
        return;
    }
    // If the item is already shown, a repeated activation makes no second item.
    if (m_supportIndicator)
        return;
    auto item = makeIndicator("lifepreserver.fill", L("Destek modu açık"), L("Destek modu açık"));
    ui::MenuItem end {.title = L("Oturumu Sonlandır")};
    // The end item holds only a weak pointer, so it does nothing once the delegate is gone.
    end.action = [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->endSupportSession();
    };
    // The menu holds a disabled status line, a separator and the end-session item.
    item->setMenu(std::make_shared<ui::Menu>(
        std::string(),
        std::vector<ui::MenuItem> {
            ui::MenuItem {.title = L("Destek modu açık"), .enabled = false}, ui::MenuItem::separator(), end}));
    m_supportIndicator = std::move(item);
}

void AppDelegate::updateMicrophoneIndicator(bool muted)
{
    if (!muted) {
        m_microphoneIndicator.reset();
        return;
    }
    // Only one microphone indicator exists at a time.
    if (m_microphoneIndicator)
        return;
    auto item = makeIndicator("mic.slash.fill", L("Mikrofon kapalı"), L("Mikrofon kapalı. Açmak için tıklayın."));
    // Clicking the item unmutes through the delegate while the delegate exists.
    item->setAction([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->unmuteMicrophone();
    });
    m_microphoneIndicator = std::move(item);
}

// ---- Quit ---------------------------------------------------------------------------

void AppDelegate::applicationWillTerminate()
{
    // Logged first, before any service stops.
    SupportLog::log("irvo", "Kapandı");
    // The support session is ended only if one was made.
    if (m_support)
        m_support->endForQuit();
    m_inputMeter->stop();
    m_scroll->shutdown();
    m_displays->restore();
    // Made at launch; a quit before the launch has no taps to tear down.
    if (m_mixer)
        m_mixer->shutdown();
    m_island->shutdown();
    // System settings the app may have changed are set back: Dock auto-hide resumed, Command-Tab
    // returned, and native tiling and double-click no longer suppressed.
    DockAutoHide::resume(m_platform);
    SystemHotKeys::setCommandTabTakenOver(m_platform, false);
    m_snapper->stop();
    NativeTiling::setSuppressed(m_platform, false);
    NativeDoubleClick::setSuppressed(m_platform, false);
    // Keep-awake stops with the app.
    m_keepAwake->stop();
    // Quitting never leaves the microphones muted.
    m_devices->setMicrophoneMuted(false);
}

} // namespace irvo
