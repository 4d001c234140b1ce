/*
 * Simulates a process table: processes live in a map by pid, m_order keeps launch order, and the
 * frontmost pid and a hidden set track application state. Launching, terminating and activating
 * change that state at once, while the matching application notifications are posted to the run
 * loop and dropped if the workspace is gone by then. Application records are built on demand by
 * record, which attaches an icon image read from under the simulated root folder when one exists,
 * caching its bytes per file. The app's own process is launched in the constructor and cannot be
 * terminated.
 */
#include "sim/SimWorkspace.h"

#include "base/RunLoop.h"
#include "sim/SimDocumentIcons.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace irvo::sim {

namespace {
    // A fixed catalogue of applications that can be launched by identifier or opened by bundle
    // path; label and rgba are passed to AppIcon as given.
    struct KnownApp {
        const char* bundleIdentifier;
        const char* name;
        const char* path;
        const char* label;
        uint32_t rgba;
    };

    constexpr std::array knownApps {
        KnownApp {"com.apple.finder", "Finder", "/System/Library/CoreServices/Finder.app", "F", 0x1E90FFFF},
        KnownApp {"com.apple.Music", "Music", "/System/Applications/Music.app", "M", 0xFA2D48FF},
        KnownApp {"com.apple.Safari", "Safari", "/Applications/Safari.app", "S", 0x0A84FFFF},
        KnownApp {"com.spotify.client", "Spotify", "/Applications/Spotify.app", "Sp", 0x1DB954FF},
        KnownApp {"com.apple.FaceTime", "FaceTime", "/System/Applications/FaceTime.app", "FT", 0x30D158FF},
        KnownApp {"com.apple.podcasts", "Podcasts", "/System/Applications/Podcasts.app", "P", 0xB150E2FF},
        KnownApp {
            "com.apple.QuickTimePlayerX", "QuickTime Player", "/System/Applications/QuickTime Player.app", "Q",
            0x5E5CE6FF},
        KnownApp {"com.apple.Terminal", "Terminal", "/System/Applications/Utilities/Terminal.app", "T", 0x3A3A3CFF},
        KnownApp {"com.apple.clock", "Clock", "/System/Applications/Clock.app", "C", 0xFF9F0AFF},
        KnownApp {
            "com.apple.systempreferences", "System Settings", "/System/Applications/System Settings.app", "SS",
            0x8E8E93FF},
    };

    // Returns the text after the last dot, or the whole identifier when there is no dot or nothing
    // follows it: "org.example.Editor" gives "Editor", and "foo." gives "foo.".
    std::string lastPiece(const std::string& bundleIdentifier)
    {
        auto dot = bundleIdentifier.rfind('.');
        auto piece = dot == std::string::npos ? bundleIdentifier : bundleIdentifier.substr(dot + 1);
        return piece.empty() ? bundleIdentifier : piece;
    }
}

// The own process goes through the same launch path as any other; launch announces only when
// m_ownPID is nonzero and differs from the new pid.
SimWorkspace::SimWorkspace(base::RunLoop& loop, std::filesystem::path ownBundlePath, std::filesystem::path root)
    : m_loop(loop)
    , m_root(std::move(root))
{
    ProcessSpec own;
    own.bundleIdentifier = "app.irvo";
    own.name = "Irvo";
    own.bundlePath = std::move(ownBundlePath);
    own.icon = platform::AppIcon {"I", 0x7D5CFFFF, false};
    m_ownPID = launch(std::move(own));
}

// Clears the shared flag that posted notifications and responsibility functions check, so work
// still queued on the run loop does nothing after destruction.
SimWorkspace::~SimWorkspace() { *m_alive = false; }

// Builds a fresh snapshot on each call: isActive and isHidden reflect the frontmost and hidden
// state at that moment, and an icon with a bundle path gets any image found on disk.
platform::RunningApplication SimWorkspace::record(const ProcessSpec& params) const
{
    platform::RunningApplication app;
    app.processIdentifier = params.pid;
    app.bundleIdentifier = params.bundleIdentifier;
    app.bundleURL = params.bundlePath;
    app.localizedName = params.name;
    if (params.icon && params.bundlePath)
        app.icon = withBundleImage(*params.icon, *params.bundlePath);
    else
        app.icon = params.icon;
    app.isActive = params.pid == m_frontmost;
    app.isHidden = m_hidden.contains(params.pid);
    app.activationPolicy = params.activationPolicy;
    return app;
}

// Does nothing while announcing is off. Otherwise the emit is queued for a later run-loop turn,
// carrying the record as it stood at the change and a weak flag, so a destroyed workspace emits
// nothing.
void SimWorkspace::announce(base::Signal<const platform::RunningApplication&>& signal, platform::RunningApplication app)
{
    if (!m_announcing)
        return;
    m_loop.post([alive = std::weak_ptr<bool>(m_alive), &signal, app = std::move(app)] {
        if (auto flag = alive.lock(); flag && *flag)
            signal.emit(app);
    });
}

// Lists applications in launch order; activation does not reorder them, and processes not marked
// as applications are skipped.
std::vector<platform::RunningApplication> SimWorkspace::runningApplications()
{
    std::vector<platform::RunningApplication> apps;
    for (auto pid : m_order) {
        const auto& params = m_processes.at(pid);
        if (params.isApplication)
            apps.push_back(record(params));
    }
    return apps;
}

std::optional<platform::RunningApplication> SimWorkspace::runningApplication(int32_t pid)
{
    auto it = m_processes.find(pid);
    if (it == m_processes.end() || !it->second.isApplication)
        return std::nullopt;
    return record(it->second);
}

// m_frontmost is 0 when no application is frontmost, e.g. after the frontmost one terminated.
std::optional<platform::RunningApplication> SimWorkspace::frontmostApplication()
{
    if (m_frontmost == 0)
        return std::nullopt;
    return runningApplication(m_frontmost);
}

platform::RunningApplication SimWorkspace::currentApplication() { return record(m_processes.at(m_ownPID)); }

platform::AppIcon SimWorkspace::genericApplicationIcon() { return {"", 0x8E8E93FF, true}; }

// Checks in order: the special airDropPath, a process with this bundle path and an icon, the
// catalogue, then a document icon for any path not ending in .app, and the generic icon otherwise.
// Every case except the first and the document case tries the image on disk.
platform::AppIcon SimWorkspace::icon(const std::filesystem::path& path)
{
    if (path == airDropPath)
        return {"AD", 0x0A84FFFF, false};
    for (auto& [pid, process] : m_processes)
        if (process.bundlePath == path && process.icon)
            return withBundleImage(*process.icon, path);
    for (const auto& app : knownApps)
        if (path == app.path)
            return withBundleImage({app.label, app.rgba, false}, path);
    if (path.extension() != ".app")
        return documentIcon(path);
    return withBundleImage(genericApplicationIcon(), path);
}

// Maps an absolute bundle path under m_root by dropping its root: root /tmp/sim and
// /Applications/X.app give /tmp/sim/Applications/X.app. The result is empty when either path is
// empty, which turns off images on disk.
std::filesystem::path SimWorkspace::bundleFolder(const std::filesystem::path& bundlePath) const
{
    if (m_root.empty() || bundlePath.empty())
        return {};
    return m_root / bundlePath.relative_path();
}

// Returns the icon unchanged unless the bundle folder holds a nonempty icon file of at most
// maxBundleIconBytes. The bytes are cached per file and read again only when the size or
// modification time changes. Any stat or read failure drops the cache entry, so a later call tries
// again.
platform::AppIcon SimWorkspace::withBundleImage(platform::AppIcon icon, const std::filesystem::path& bundlePath) const
{
    const auto folder = bundleFolder(bundlePath);
    if (folder.empty())
        return icon;
    const auto file = folder / bundleIconFile;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // When file_size already failed, last_write_time is skipped and the error stays set.
    const auto modified = error ? std::filesystem::file_time_type {} : std::filesystem::last_write_time(file, error);
    if (error || size == 0 || size > maxBundleIconBytes) {
        m_bundleImages.erase(file);
        return icon;
    }
    auto& cached = m_bundleImages[file];
    // The cached bytes are held by shared_ptr, so a reload replaces the pointer without changing
    // icons already returned.
    if (!cached.bytes || cached.size != size || cached.modified != modified) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(size, '\0');
        if (!in.read(bytes.data(), std::streamsize(size))) {
            m_bundleImages.erase(file);
            return icon;
        }
        cached = {modified, size, std::make_shared<const std::string>(std::move(bytes))};
    }
    icon.image = cached.bytes;
    icon.generic = false;
    return icon;
}

// Catalogue entries win over running processes with the same identifier.
std::optional<std::filesystem::path> SimWorkspace::urlForApplication(const std::string& bundleIdentifier)
{
    if (auto known = knownApplication(bundleIdentifier))
        return known->bundlePath;
    for (auto& [pid, process] : m_processes)
        if (process.isApplication && process.bundleIdentifier == bundleIdentifier && process.bundlePath)
            return process.bundlePath;
    return std::nullopt;
}

// Every request is recorded, even one that matches nothing. A running app with this bundle path is
// activated, the earliest launched first. Otherwise a catalogue path launches a new process and
// activates it, and an unknown path launches nothing.
void SimWorkspace::openApplication(const std::filesystem::path& url)
{
    m_openedApplications.push_back(url);
    for (auto pid : m_order)
        if (auto& process = m_processes.at(pid); process.isApplication && process.bundlePath == url) {
            activate(pid);
            return;
        }
    for (const auto& app : knownApps)
        if (url == app.path) {
            activate(launch(app.bundleIdentifier));
            return;
        }
}

// Returns false without recording when opening is switched off.
bool SimWorkspace::openURL(const std::string& url)
{
    if (!m_openHandled)
        return false;
    m_openedURLs.push_back(url);
    return true;
}

// Returns an empty function when responsibility lookup is unavailable. The returned function
// answers -1 for an unknown pid or once the workspace is destroyed, and returns the pid itself
// when its responsible pid is not above 0.
platform::ResponsibilityFunction SimWorkspace::responsibilityFunction()
{
    if (!m_responsibilityAvailable)
        return {};
    return [alive = std::weak_ptr<bool>(m_alive), this](int32_t pid) -> int32_t {
        auto flag = alive.lock();
        if (!flag || !*flag)
            return -1;
        auto it = m_processes.find(pid);
        if (it == m_processes.end())
            return -1;
        return it->second.responsiblePID > 0 ? it->second.responsiblePID : pid;
    };
}

// A pid of 0 asks for the next free pid, skipping pids taken by explicit launches; an explicit pid
// already in use returns 0 and changes nothing. E.g. with m_nextPID 500 and pids 500 and 501
// taken, the process gets 502 and m_nextPID becomes 503.
int32_t SimWorkspace::launch(ProcessSpec params)
{
    if (params.pid == 0) {
        while (m_processes.contains(m_nextPID))
            ++m_nextPID;
        params.pid = m_nextPID++;
    } else if (m_processes.contains(params.pid)) {
        return 0;
    }
    auto pid = params.pid;
    m_order.push_back(pid);
    auto& stored = m_processes[pid] = std::move(params);
    if (stored.isApplication && pid != m_ownPID && m_ownPID != 0)
        announce(m_didLaunch, record(stored));
    return pid;
}

// A catalogue identifier gets its catalogue spec. Any other gets a spec built from the last piece
// of the identifier: "org.example.Editor" gives the name "Editor", the path
// /Applications/Editor.app and a one-character label.
int32_t SimWorkspace::launch(const std::string& bundleIdentifier)
{
    if (auto known = knownApplication(bundleIdentifier))
        return launch(std::move(*known));
    ProcessSpec params;
    params.bundleIdentifier = bundleIdentifier;
    params.name = lastPiece(bundleIdentifier);
    params.bundlePath = std::filesystem::path("/Applications") / (*params.name + ".app");
    params.icon = platform::AppIcon {params.name->substr(0, 1), 0x636366FF, false};
    return launch(std::move(params));
}

// terminate on responsiblePID also terminates this helper.
int32_t SimWorkspace::launchHelper(int32_t responsiblePID, ProcessSpec params)
{
    params.responsiblePID = responsiblePID;
    return launch(std::move(params));
}

// Refuses unknown pids and the own process. Helpers whose responsible pid is this one are
// terminated first, recursively, and the entry is looked up again afterwards.
bool SimWorkspace::terminate(int32_t pid)
{
    auto it = m_processes.find(pid);
    if (it == m_processes.end() || pid == m_ownPID)
        return false;
    std::vector<int32_t> helpers;
    for (auto& [other, params] : m_processes) {
        if (params.responsiblePID == pid && other != pid)
            helpers.push_back(other);
    }
    for (auto helper : helpers)
        terminate(helper);

    it = m_processes.find(pid);
    auto params = std::move(it->second);
    m_processes.erase(it);
    std::erase(m_order, pid);
    if (m_frontmost == pid)
        m_frontmost = 0;
    m_hidden.erase(pid);
    // processExited fires synchronously, while the application notification goes through the run
    // loop. The record is built after removal, so it shows the app as neither active nor hidden.
    m_processExited.emit(pid);
    if (params.isApplication)
        announce(m_didTerminate, record(params));
    return true;
}

// Only applications can be activated. unhide runs even for the app that is already frontmost, and
// the activation is announced only when the frontmost app actually changes.
bool SimWorkspace::activate(int32_t pid)
{
    auto it = m_processes.find(pid);
    if (it == m_processes.end() || !it->second.isApplication)
        return false;
    unhide(pid);
    if (m_frontmost == pid)
        return true;
    m_frontmost = pid;
    announce(m_didActivate, record(it->second));
    return true;
}

// Returns the first match in launch order, non-application processes included.
std::optional<int32_t> SimWorkspace::pid(const std::string& bundleIdentifier) const
{
    for (auto pid : m_order) {
        if (m_processes.at(pid).bundleIdentifier == bundleIdentifier)
            return pid;
    }
    return std::nullopt;
}

const SimWorkspace::ProcessSpec* SimWorkspace::process(int32_t pid) const
{
    auto it = m_processes.find(pid);
    return it == m_processes.end() ? nullptr : &it->second;
}

// Builds a fresh spec from the catalogue on every call; the remaining spec fields keep their
// defaults.
std::optional<SimWorkspace::ProcessSpec> SimWorkspace::knownApplication(const std::string& bundleIdentifier)
{
    for (const auto& app : knownApps) {
        if (bundleIdentifier == app.bundleIdentifier) {
            ProcessSpec params;
            params.bundleIdentifier = app.bundleIdentifier;
            params.name = app.name;
            params.bundlePath = app.path;
            params.icon = platform::AppIcon {app.label, app.rgba, false};
            return params;
        }
    }
    return std::nullopt;
}

// Looks the entry up again by identifier, so both functions build the spec the same way.
std::optional<SimWorkspace::ProcessSpec> SimWorkspace::knownApplicationAt(const std::filesystem::path& bundlePath)
{
    for (const auto& app : knownApps)
        if (bundlePath == app.path)
            return knownApplication(app.bundleIdentifier);
    return std::nullopt;
}

} // namespace irvo::sim
