/*
 * Builds the simulated Mac and tears it down in a set order. Members are constructed in the
 * header's declaration order, so each can take references to those declared before it. The
 * constructor body then wires them together with callbacks, starts threads only on a real clock,
 * lays out the desktop and routes posted events to the simulated apps. Settings domains are made
 * on demand and written by flush, which the destructor calls before freeing the services, the
 * domains and the loop.
 */
#include "sim/Mac.h"

#include "sim/ScenarioSetup.h"
#include "sim/SimAudioRender.h"
#include "sim/SimAudioScenario.h"

namespace irvo::sim {

namespace {
    // Options::manualClock picks the clock; manualClock() later finds a manual one by
    // dynamic_cast.
    std::unique_ptr<base::Clock> makeClock(bool manual)
    {
        if (manual)
            return std::make_unique<base::ManualClock>();
        return std::make_unique<base::RealClock>();
    }
}

Mac::Mac(Options options)
    : m_clock(makeClock(options.manualClock))
    , m_loop(std::make_unique<base::RunLoop>(*m_clock))
    , m_files(options.home)
    , m_scenario(std::move(options.scenario))
    , m_defaults(
          (m_files.createStandardFolders(),
           std::make_unique<base::Defaults>(
               *m_loop, m_files.folder(platform::Files::Folder::preferences) / "app.irvo.plist", "app.irvo")))
    , m_platform {
          *m_clock,
          *m_loop,
          *m_defaults,
          m_files,
          m_privacy,
          m_processes,
          m_application,
          m_events,
          m_inputSources,
          m_appearance,
          m_locale,
          m_audio,
          m_workspace,
          m_microphone,
          m_screens,
          m_windowServer,
          m_operatingSystem,
          m_unifiedLog,
          m_audioFiles,
          m_webPages,
          m_pasteboard,
          m_preferences,
          m_distributedNotifications,
          m_symbolicHotKeys,
          m_loginItems,
          m_powerManagement,
          m_displayServices,
          m_appleEvents,
          m_privateWindowCalls,
          m_screenCapture,
          m_hotKeys,
          m_network,
          m_softwareUpdate,
          m_sounds,
          m_hidEventSystem,
          m_multitouch,
          m_powerSources,
          m_fileEvents,
          m_extendedAttributes,
          m_openPanels,
          m_cursor,
          m_shell,
          m_movies,
          m_codeSigning}
{
    base::RunLoop::setMain(m_loop.get());
    // The app on real time runs its relaunch scripts; tests ask for it.
    m_shell.setRunsScripts(!options.manualClock);
    m_application.attach(m_workspace);
    m_accessibility.attachWindows(
        m_windowServer, m_appWindows, [this](int32_t pid) { m_workspace.activate(pid); }, manualClock());
    // A bundle counts as running exactly when the workspace holds a pid for it.
    m_privacy.setIsRunning([this](const std::string& bundleID) { return m_workspace.pid(bundleID).has_value(); });
    m_accessibility.followWorkspace(m_workspace, *m_loop);
    buildAudioWorld(m_scenario, m_audio, m_workspace);
    applyScenarioSetup(m_scenario, m_screens, m_privacy, *m_defaults);
    // Tap creation is refused once the user has denied audio capture.
    m_audio.setCaptureDenied([this] { return m_privacy.tccAccessPreflight("kTCCServiceAudioCapture") == 1; });
    // On real time the audio clock runs on a thread of its own; tests step it.
    if (!options.manualClock)
        m_audio.render().startClock();
    if (!options.manualClock)
        m_fileEvents.startReader();
    buildDesktop();
    m_dock.start();
    m_privateWindowCalls.attachDock(m_dock, m_cursor);
    m_displayServices.setClock(*m_clock);
    // Every event goes to the window server, media players and scrolling. The Finder gets it only
    // while its pid matches the frontmost app's, and a Finder whose pid tests false gets nothing.
    auto deliver = [this](const platform::Event& event) {
        m_windowServer.route(event);
        // Keys go to the frontmost app; the Finder acts on them.
        auto front = m_workspace.frontmostApplication();
        if (front && m_finder.pid() && front->processIdentifier == m_finder.pid())
            m_finder.receive(event);
        m_mediaPlayers.receive(event);
        m_scrolling.receive(event);
    };
    // Events posted from other threads (a click from the multitouch thread, a
    // mouse button from a queue) reach the apps on the main loop.
    m_events.setDeliverySink([this, deliver](const platform::Event& event) {
        // On the main thread the event is delivered at once. From any other thread it is copied
        // into a task posted to the main loop, so it outlives the caller's event.
        if (base::RunLoop::isMainThread())
            deliver(event);
        else
            m_loop->post([deliver, event] { deliver(event); });
    });
    m_events.setInputSources(&m_inputSources);
    m_events.setHotKeyFilter([this](const platform::Event& event) { return m_symbolicHotKeys.consume(event); });
    m_events.setAfterTapsFilter([this](const platform::Event& event) { return m_hotKeys.consume(event); });
    // The change callback only posts a task, so the distributed notification is sent later from
    // the loop rather than inside the callback.
    m_inputSources.setOnChange([this] {
        m_loop->post([this] {
            m_distributedNotifications.post(platform::DistributedNotifications::selectedKeyboardInputSourceChanged);
        });
    });
    // Pointer devices, and the menus of the apps running and to come.
    m_hidEventSystem.connectDefaultDevices();
    m_multitouch.connectDefaultDevices();
    m_menuBars.followWorkspace(m_workspace);
    m_appleEvents.setResponder([this](const std::string& bundleID, const std::string& source) {
        return m_mediaPlayers.answerScript(bundleID, source);
    });
}

Mac::~Mac()
{
    flush();
    // Transfers still in flight report to the loop: they end first.
    m_softwareUpdate.shutdown();
    // The services and domain stores are freed before the loop; each Defaults store was
    // constructed with a reference to it.
    m_vendorService.reset();
    m_artworkService.reset();
    m_domains.clear();
    m_defaults.reset();
    m_loop.reset();
}

void Mac::buildDesktop()
{
    // A browser window and, in front of it, the window of the active Finder,
    // as on a desktop in use.
    if (auto safari = m_workspace.pid("com.apple.Safari"))
        m_windowServer.addAppWindow(
            *safari, "Irvo — Mac için hepsi bir arada araç", platform::Rect(420, 120, 980, 640));
    // Windows are added only for apps that already have a pid. The Finder's window is added after
    // Safari's, and the Finder is attached and shown Downloads.
    if (auto finder = m_workspace.pid("com.apple.finder")) {
        m_windowServer.addAppWindow(*finder, "Downloads", platform::Rect(120, 180, 760, 460));
        m_finder.attach(*finder);
        m_finder.showFolder(m_files.folder(platform::Files::Folder::downloads));
    }
}

base::Result<void> Mac::startVendorService(const std::string& host)
{
    // A second call succeeds and keeps the first service, even when given another host.
    if (m_vendorService)
        return {};
    auto service = SimVendorService::start(host, {}, SimVendorService::Listening::onDemand);
    if (!service)
        return std::unexpected(service.error());
    m_vendorService = std::move(*service);
    // The server listens only once the network is first used; the lambda holds the pointer owned
    // by m_vendorService.
    m_network.onFirstUse([service = m_vendorService.get()] { service->listen(); });
    m_network.setRoute(host, {"127.0.0.1", m_vendorService->port()});
    m_network.addExtraAuthority(m_vendorService->authorityPem());
    m_application.setInfoDictionaryValue(platform::SoftwareUpdate::feedURLKey, base::Value(m_vendorService->feedURL()));
    m_application.setInfoDictionaryValue(
        platform::SoftwareUpdate::publicKeyKey, base::Value(m_vendorService->publicKeyBase64()));
    return {};
}

base::Result<void> Mac::startArtworkService(const std::vector<std::string>& hosts)
{
    // An empty host list, or a second call, succeeds without starting anything.
    if (m_artworkService || hosts.empty())
        return {};
    // The first host is the service's own name and the rest are passed as extras. For
    // {"a","b","c"} that is "a" plus {"b","c"}, and all three are routed to the same local port
    // below.
    auto service = SimVendorService::start(
        hosts.front(), std::vector(hosts.begin() + 1, hosts.end()), SimVendorService::Listening::onDemand);
    if (!service)
        return std::unexpected(service.error());
    m_artworkService = std::move(*service);
    m_network.onFirstUse([service = m_artworkService.get()] { service->listen(); });
    m_artworkService->setFallback(
        [this](const SimVendorService::Request& request) { return m_mediaPlayers.artworkReply(request); });
    for (const auto& host : hosts)
        m_network.setRoute(host, {"127.0.0.1", m_artworkService->port()});
    m_network.addExtraAuthority(m_artworkService->authorityPem());
    return {};
}

base::Defaults& Mac::domain(const std::string& name)
{
    // defaults() and domain("app.irvo") share one store, so this plist is not opened twice.
    if (name == "app.irvo")
        return *m_defaults;
    // Other names get a store made on first request at <preferences>/<name>.plist, for example
    // com.apple.dock.plist; later calls reuse it.
    auto& slot = m_domains[name];
    if (!slot)
        slot = std::make_unique<base::Defaults>(
            *m_loop, m_files.folder(platform::Files::Folder::preferences) / (name + ".plist"), name);
    return *slot;
}

void Mac::flush()
{
    // The app's store is written first, then the other domains in the map's name order.
    m_defaults->flush();
    for (auto& [name, store] : m_domains)
        store->flush();
}

} // namespace irvo::sim
