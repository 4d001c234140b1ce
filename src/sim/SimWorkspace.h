#pragma once

#include "base/Clock.h"
#include "platform/Workspace.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

// The simulated process table and workspace. Every process has a pid; those
// marked as applications are what the workspace lists. Helper processes name
// the process responsible for them, which the responsibility lookup answers.
// Workspace notifications are posted to the main loop; `processExited` fires at
// once, for the simulation's own bookkeeping (the audio hardware drops the
// process's audio objects). A bundle that holds "Contents/Resources/AppIcon.png"
// under the simulated Mac's root (absolute Mac paths lie below it) is pictured
// by that file, as a Mac reads the icon a bundle carries.
class SimWorkspace final : public platform::Workspace {
public:
    struct ProcessSpec {
        std::optional<std::string> bundleIdentifier;
        std::optional<std::string> name; // the localised name
        std::optional<std::filesystem::path> bundlePath; // a command-line tool has none
        std::optional<platform::AppIcon> icon;
        bool isApplication = true; // false: a daemon or tool the workspace does not list
        int32_t responsiblePID = 0; // a helper's application; 0: responsible for itself
        int32_t pid = 0; // 0: the next free pid
        platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::regular;
    };
    // How an application answers the standard request to quit.
    enum class TerminateReply { accept, refuse, postpone };

    // Without a `root`, no bundle has files and every icon is a tile.
    explicit SimWorkspace(
        base::RunLoop& loop, std::filesystem::path ownBundlePath = "/Applications/Irvo.app",
        std::filesystem::path root = {});
    ~SimWorkspace() override;

    std::vector<platform::RunningApplication> runningApplications() override;
    std::optional<platform::RunningApplication> runningApplication(int32_t pid) override;
    std::optional<platform::RunningApplication> frontmostApplication() override;
    platform::RunningApplication currentApplication() override;
    platform::AppIcon genericApplicationIcon() override;
    bool openURL(const std::string& url) override;
    platform::AppIcon icon(const std::filesystem::path& path) override;
    std::optional<std::filesystem::path> urlForApplication(const std::string& bundleIdentifier) override;
    void openApplication(const std::filesystem::path& url) override;
    platform::ResponsibilityFunction responsibilityFunction() override;
    base::Signal<const platform::RunningApplication&>& didLaunchApplication() override { return m_didLaunch; }
    base::Signal<const platform::RunningApplication&>& didTerminateApplication() override { return m_didTerminate; }
    base::Signal<const platform::RunningApplication&>& didActivateApplication() override { return m_didActivate; }
    void openApplicationInBackground(const std::filesystem::path& url) override;
    base::Signal<const platform::RunningApplication&>& didHideApplication() override { return m_didHide; }
    base::Signal<const platform::RunningApplication&>& didUnhideApplication() override { return m_didUnhide; }

    // Drivers.
    // Starts a process and returns its pid (a taken pid is refused with 0).
    int32_t launch(ProcessSpec params);
    // A known application by bundle identifier (Music, Safari, Finder, …); an
    // unknown one gets a bundle in /Applications named after its last piece.
    int32_t launch(const std::string& bundleIdentifier);
    // A helper process (a browser's web content, a plug-in) of `responsiblePID`.
    int32_t launchHelper(int32_t responsiblePID, ProcessSpec params);
    // Ends a process and every helper it is responsible for.
    bool terminate(int32_t pid);
    bool activate(int32_t pid) override;
    bool requestTerminate(int32_t pid) override;
    // Accept quits after `delay`; postpone quits once `delay` has passed (an
    // answered save prompt); refuse stays.
    void setTerminateReply(int32_t pid, TerminateReply reply, base::Duration delay = {});
    void setActivationPolicy(int32_t pid, platform::ActivationPolicy policy);
    // The quit requests each process received.
    int terminateRequests(int32_t pid) const;
    void setResponsibilityLookupAvailable(bool available) { m_responsibilityAvailable = available; }
    void setOpenURLHandled(bool handled) { m_openHandled = handled; }
    // Off while the scenario is built: apps already running when the app
    // starts are not announced to it.
    void setAnnouncing(bool announcing) { m_announcing = announcing; }

    int32_t ownPID() const { return m_ownPID; }
    // The first running process with this bundle identifier.
    std::optional<int32_t> pid(const std::string& bundleIdentifier) const;
    const ProcessSpec* process(int32_t pid) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    std::optional<std::filesystem::path> desktopImageURL(uint32_t displayID) override
    {
        auto found = m_desktopImages.find(displayID);
        return found == m_desktopImages.end() ? std::nullopt : std::optional(found->second);
    }
    // Driver: the desktop picture of one screen; none removes it.
    void setDesktopImage(uint32_t displayID, std::optional<std::filesystem::path> url)
    {
        if (url)
            m_desktopImages[displayID] = *url;
        else
            m_desktopImages.erase(displayID);
    }
    // Every `openApplication` request, including those that failed.
    const std::vector<std::filesystem::path>& openedApplications() const { return m_openedApplications; }
    // The AirDrop window's bundle inside the Finder; the workspace knows its icon.
    static constexpr const char* airDropPath
        = "/System/Library/CoreServices/Finder.app/Contents/Applications/AirDrop.app";
    base::Signal<int32_t>& processExited() { return m_processExited; }

    // Hides or shows an application again (Command-H); activating a hidden
    // application shows it. False for an unknown pid.
    bool hide(int32_t pid);
    bool unhide(int32_t pid);
    // How long a launch in the background takes before the process runs.
    void setBackgroundLaunchDelay(double seconds) { m_backgroundLaunchDelay = seconds; }

    // Where a bundle's files lie on this machine; empty without a root.
    std::filesystem::path bundleFolder(const std::filesystem::path& bundlePath) const;
    // The picture a bundle carries, inside its folder; a larger file is not read.
    static constexpr const char* bundleIconFile = "Contents/Resources/AppIcon.png";
    static constexpr std::uintmax_t maxBundleIconBytes = 4u << 20;

    // The catalogue `launch(bundleIdentifier)` draws from.
    static std::optional<ProcessSpec> knownApplication(const std::string& bundleIdentifier);
    static std::optional<ProcessSpec> knownApplicationAt(const std::filesystem::path& bundlePath);

    // Opening with a configuration (SimWorkspaceOpen.cpp): recorded, then
    // opened in front or in the background as the configuration says.
    void openApplication(const std::filesystem::path& url, const platform::OpenConfiguration& configuration) override;
    struct ConfiguredOpen {
        std::filesystem::path url;
        std::vector<std::string> arguments;
        bool activates = true;
        bool operator==(const ConfiguredOpen&) const = default;
    };
    const std::vector<ConfiguredOpen>& configuredOpens() const { return m_configuredOpens; }

private:
    platform::RunningApplication record(const ProcessSpec& params) const;
    // `icon` with the picture of the bundle at `bundlePath`, when it carries one.
    platform::AppIcon withBundleImage(platform::AppIcon icon, const std::filesystem::path& bundlePath) const;
    void announce(base::Signal<const platform::RunningApplication&>& signal, platform::RunningApplication app);

    base::RunLoop& m_loop;
    std::filesystem::path m_root;
    // Bundle pictures read so far, by file; read again when the file changes.
    struct BundleImage {
        std::filesystem::file_time_type modified {};
        std::uintmax_t size = 0;
        std::shared_ptr<const std::string> bytes;
    };
    mutable std::map<std::filesystem::path, BundleImage> m_bundleImages;
    std::map<int32_t, ProcessSpec> m_processes;
    std::vector<int32_t> m_order; // launch order, as the workspace lists applications
    int32_t m_nextPID = 401;
    int32_t m_ownPID = 0;
    int32_t m_frontmost = 0;
    bool m_responsibilityAvailable = true;
    bool m_openHandled = true;
    bool m_announcing = true;
    std::vector<std::string> m_openedURLs;
    std::map<uint32_t, std::filesystem::path> m_desktopImages;
    std::vector<std::filesystem::path> m_openedApplications;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    base::Signal<const platform::RunningApplication&> m_didLaunch;
    base::Signal<const platform::RunningApplication&> m_didTerminate;
    base::Signal<const platform::RunningApplication&> m_didActivate;
    base::Signal<int32_t> m_processExited;
    std::set<int32_t> m_hidden;
    double m_backgroundLaunchDelay = 0;
    base::Signal<const platform::RunningApplication&> m_didHide;
    base::Signal<const platform::RunningApplication&> m_didUnhide;
    struct TerminateAnswer {
        TerminateReply reply = TerminateReply::accept;
        base::Duration delay {};
    };
    std::map<int32_t, TerminateAnswer> m_terminateReplies;
    std::map<int32_t, int> m_terminateRequests;
    std::vector<ConfiguredOpen> m_configuredOpens;
};

} // namespace irvo::sim
