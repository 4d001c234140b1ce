#pragma once

#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "sim/Scenario.h"
#include "sim/SimAccessibility.h"
#include "sim/SimAppWindows.h"
#include "sim/SimAppearance.h"
#include "sim/SimAppleEvents.h"
#include "sim/SimAudioFiles.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimBluetooth.h"
#include "sim/SimCodeSigning.h"
#include "sim/SimCursor.h"
#include "sim/SimDisplayServices.h"
#include "sim/SimDock.h"
#include "sim/SimDownloads.h"
#include "sim/SimEventSystem.h"
#include "sim/SimExtendedAttributes.h"
#include "sim/SimFileEvents.h"
#include "sim/SimFiles.h"
#include "sim/SimFinder.h"
#include "sim/SimHIDEventSystem.h"
#include "sim/SimHotKeys.h"
#include "sim/SimInputSources.h"
#include "sim/SimLocale.h"
#include "sim/SimLoginItems.h"
#include "sim/SimMediaPlayers.h"
#include "sim/SimMenuBars.h"
#include "sim/SimMicrophone.h"
#include "sim/SimMovies.h"
#include "sim/SimMultitouch.h"
#include "sim/SimNetwork.h"
#include "sim/SimOpenPanels.h"
#include "sim/SimOperatingSystem.h"
#include "sim/SimPowerManagement.h"
#include "sim/SimPowerSources.h"
#include "sim/SimPrivacy.h"
#include "sim/SimPrivateWindowCalls.h"
#include "sim/SimProcesses.h"
#include "sim/SimScreenCapture.h"
#include "sim/SimScreens.h"
#include "sim/SimScrolling.h"
#include "sim/SimShell.h"
#include "sim/SimSiriOverlay.h"
#include "sim/SimSoftwareUpdate.h"
#include "sim/SimSounds.h"
#include "sim/SimSystemServices.h"
#include "sim/SimTccUtil.h"
#include "sim/SimUnifiedLog.h"
#include "sim/SimVendorService.h"
#include "sim/SimWebPages.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace irvo::sim {

// The simulated Mac: one coherent state behind every platform interface, plus
// the drivers tests and scripts use to change it. Owns the clock, the main run
// loop, the home folder and the settings domains.
class Mac {
public:
    struct Options {
        std::filesystem::path home;
        bool manualClock = true; // tests: virtual time; the app: real time
        Scenario scenario = Scenario::makeDefault();
    };

    explicit Mac(Options options);
    ~Mac();
    Mac(const Mac&) = delete;
    Mac& operator=(const Mac&) = delete;

    base::Clock& clock() { return *m_clock; }
    base::ManualClock* manualClock() { return dynamic_cast<base::ManualClock*>(m_clock.get()); }
    base::RunLoop& loop() { return *m_loop; }
    SimFiles& files() { return m_files; }
    const Scenario& scenario() const { return m_scenario; }
    platform::Platform& platform() { return m_platform; }
    SimPrivacy& privacy() { return m_privacy; }
    SimProcesses& processes() { return m_processes; }
    SimBluetooth& bluetooth() { return m_bluetooth; }
    SimApplication& application() { return m_application; }
    SimEventSystem& events() { return m_events; }
    SimInputSources& inputSources() { return m_inputSources; }
    SimAppearance& appearance() { return m_appearance; }
    SimLocale& locale() { return m_locale; }
    SimAudioHardware& audio() { return m_audio; }
    SimWorkspace& workspace() { return m_workspace; }
    SimMicrophone& microphone() { return m_microphone; }
    SimScreens& screens() { return m_screens; }
    SimWindowServer& windowServer() { return m_windowServer; }
    SimOperatingSystem& operatingSystem() { return m_operatingSystem; }
    SimUnifiedLog& unifiedLog() { return m_unifiedLog; }
    SimAudioFiles& audioFiles() { return m_audioFiles; }
    SimAccessibility& accessibility() { return m_accessibility; }
    SimPasteboard& pasteboard() { return m_pasteboard; }
    SimPreferences& preferences() { return m_preferences; }
    SimDistributedNotifications& distributedNotifications() { return m_distributedNotifications; }
    SimSymbolicHotKeys& symbolicHotKeys() { return m_symbolicHotKeys; }
    // The Finder, showing the Downloads folder.
    SimFinder& finder() { return m_finder; }
    SimLoginItems& loginItems() { return m_loginItems; }
    SimPowerManagement& powerManagement() { return m_powerManagement; }
    SimDisplayServices& displayServices() { return m_displayServices; }
    SimAppleEvents& appleEvents() { return m_appleEvents; }
    // The privacy reset tool and the calls made to it.
    SimTccUtil& tccUtil() { return m_tccUtil; }
    // The simulated apps' windows beyond the window list: subroles, close
    // buttons, minimizing, Spaces.
    SimAppWindows& appWindows() { return m_appWindows; }
    SimPrivateWindowCalls& privateWindowCalls() { return m_privateWindowCalls; }
    SimScreenCapture& screenCapture() { return m_screenCapture; }
    SimHotKeys& hotKeys() { return m_hotKeys; }
    SimNetwork& network() { return m_network; }
    SimSoftwareUpdate& softwareUpdate() { return m_softwareUpdate; }
    // The stand-in of the vendor's web service, once started: it serves
    // `host` on 127.0.0.1, the network sends the host there and trusts its
    // authority, and the bundle names its feed and archive key.
    base::Result<void> startVendorService(const std::string& host);
    SimVendorService* vendorService() { return m_vendorService.get(); }
    SimSounds& sounds() { return m_sounds; }
    // Pointer devices as the HID event system lists them.
    SimHIDEventSystem& hidEventSystem() { return m_hidEventSystem; }
    // Multitouch devices and their finger frames.
    SimMultitouch& multitouch() { return m_multitouch; }
    // The apps' menu bars; also the Accessibility the app is given.
    SimMenuBars& menuBars() { return m_menuBars; }
    // The Spotify and Music apps' playback.
    SimMediaPlayers& mediaPlayers() { return m_mediaPlayers; }
    // The stand-in of the public artwork services, once started: one server
    // for all of `hosts` on 127.0.0.1, answering as the players' covers.
    base::Result<void> startArtworkService(const std::vector<std::string>& hosts);
    SimVendorService* artworkService() { return m_artworkService.get(); }
    // The adapter, the battery's registry entry and their notifications.
    SimPowerSources& powerSources() { return m_powerSources; }
    // File-system event streams over inotify; tests drain them by hand.
    SimFileEvents& fileEvents() { return m_fileEvents; }
    SimExtendedAttributes& extendedAttributes() { return m_extendedAttributes; }
    // Browser downloads and AirDrops arriving in the Downloads folder.
    SimDownloads& downloads() { return m_downloads; }
    // Open panels, answered from a queue.
    SimOpenPanels& openPanels() { return m_openPanels; }
    // The pointer's shape and the connection property that lets the app set it from the background.
    SimCursor& cursor() { return m_cursor; }
    // The Dock's process, its icons' Accessibility elements and its preferences.
    SimDock& dock() { return m_dock; }
    // /bin/sh with the Mac-only programs' stand-ins.
    SimShell& shell() { return m_shell; }
    // Browser pages and Music's progress slider; the Accessibility the app is given.
    SimWebPages& webPages() { return m_webPages; }
    // Siri's overlay in the notification-centre UI process.
    SimSiriOverlay& siriOverlay() { return m_siriOverlay; }
    // Wheel steps, trackpad gestures, the natural-scrolling setting, and
    // what the apps' windows received.
    SimScrolling& scrolling() { return m_scrolling; }
    // Movie files under the root, in the simulated Mac's own small format.
    SimMovies& movies() { return m_movies; }
    // Bundles' signatures and the running app's requirement.
    SimCodeSigning& codeSigning() { return m_codeSigning; }
    // Disk images, attached and detached by the shell's "hdiutil".
    SimDiskImages& diskImages() { return m_shell.diskImages(); }

    // The app's settings domain, "app.irvo".
    base::Defaults& defaults() { return *m_defaults; }
    // Any other domain ("com.apple.dock", "NSGlobalDomain"), kept the same way.
    base::Defaults& domain(const std::string& name);

    // Virtual time (manual clock only).
    void advance(base::Duration d) { m_loop->advance(d); }
    void runUntilIdle() { m_loop->runUntilIdle(); }

    // Writes every settings domain to disk now.
    void flush();

private:
    void buildDesktop();

    std::unique_ptr<base::Clock> m_clock;
    std::unique_ptr<base::RunLoop> m_loop;
    SimFiles m_files;
    Scenario m_scenario;
    std::unique_ptr<base::Defaults> m_defaults;
    std::map<std::string, std::unique_ptr<base::Defaults>> m_domains;
    SimPrivacy m_privacy;
    SimProcesses m_processes;
    SimBluetooth m_bluetooth {m_files.home(), m_processes};
    SimApplication m_application {"/Applications/Irvo.app"};
    SimEventSystem m_events {*m_clock, m_privacy};
    SimInputSources m_inputSources;
    SimAppearance m_appearance {m_scenario};
    SimLocale m_locale {m_scenario};
    SimWorkspace m_workspace {*m_loop, m_application.bundlePath(), m_files.home()};
    SimAudioHardware m_audio {*m_loop, m_workspace};
    SimMicrophone m_microphone {*m_loop, m_audio};
    SimScreens m_screens {*m_loop, m_events};
    SimWindowServer m_windowServer {m_workspace, m_privacy};
    SimOperatingSystem m_operatingSystem;
    SimUnifiedLog m_unifiedLog;
    SimAudioFiles m_audioFiles {*m_clock};
    SimAccessibility m_accessibility {m_privacy, [this] {
                                          auto app = m_workspace.frontmostApplication();
                                          return app ? app->processIdentifier : 0;
                                      }};
    SimPasteboard m_pasteboard;
    SimPreferences m_preferences {[this](const std::string& name) -> base::Defaults& { return domain(name); }};
    SimDistributedNotifications m_distributedNotifications;
    SimSymbolicHotKeys m_symbolicHotKeys;
    SimFinder m_finder {m_accessibility, m_pasteboard, m_files.home() / ".Trash"};
    SimLoginItems m_loginItems;
    SimPowerManagement m_powerManagement;
    SimDisplayServices m_displayServices {m_screens};
    SimAppleEvents m_appleEvents {*m_loop, m_privacy};
    SimTccUtil m_tccUtil {m_files.home(), m_processes, m_privacy};
    SimAppWindows m_appWindows {m_windowServer, m_workspace};
    SimPrivateWindowCalls m_privateWindowCalls {m_accessibility, m_appWindows};
    SimScreenCapture m_screenCapture {*m_loop, m_windowServer, m_appWindows, m_privacy, m_screens};
    SimHotKeys m_hotKeys {*m_loop};
    SimNetwork m_network;
    SimSoftwareUpdate m_softwareUpdate {*m_loop, *m_defaults, m_application, m_network};
    std::unique_ptr<SimVendorService> m_vendorService;
    SimSounds m_sounds {*m_clock};
    SimHIDEventSystem m_hidEventSystem;
    SimMultitouch m_multitouch {*m_clock};
    SimMenuBars m_menuBars {m_accessibility, m_privacy};
    SimMediaPlayers m_mediaPlayers {*m_clock, m_workspace, m_audio, m_distributedNotifications, m_windowServer};
    std::unique_ptr<SimVendorService> m_artworkService;
    SimPowerSources m_powerSources {*m_loop};
    SimFileEvents m_fileEvents {*m_loop, *m_clock};
    SimExtendedAttributes m_extendedAttributes;
    SimDownloads m_downloads {
        m_files.folder(platform::Files::Folder::downloads), m_extendedAttributes, m_fileEvents, *m_clock};
    SimOpenPanels m_openPanels;
    SimCursor m_cursor {m_workspace};
    SimDock m_dock {m_workspace, m_application, m_accessibility, m_screens, domain(SimDock::bundleIdentifier)};
    SimShell m_shell {m_files.home(), m_workspace.ownPID(), false};
    SimWebPages m_webPages {m_menuBars,     m_accessibility, m_privacy,      m_workspace,
                            m_windowServer, m_audio,         m_mediaPlayers, m_distributedNotifications,
                            *m_loop,        *m_clock};
    SimSiriOverlay m_siriOverlay {m_workspace, m_windowServer, m_appWindows, m_accessibility, m_screens};
    SimScrolling m_scrolling {
        m_events, m_multitouch, m_windowServer, domain(platform::Preferences::globalDomain),
        m_distributedNotifications};
    SimMovies m_movies {*m_loop, m_files.home()};
    SimCodeSigning m_codeSigning {m_application};
    platform::Platform m_platform;
};

} // namespace irvo::sim
