#pragma once

#include "base/Signal.h"
#include "platform/Application.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// An application's or a file's icon: the picture its bundle carries where it
// has one, else a rounded tile of one colour with a short label, which the
// drawing code paints.
struct AppIcon {
    std::string label; // one or two letters
    uint32_t rgba = 0x8E8E93FF;
    bool generic = false; // the system's icon for an application without one
    // The bundle's own picture, as the bytes of its PNG file (with the margin a
    // Mac icon keeps around its tile); it is decoded where it is drawn.
    std::shared_ptr<const std::string> image {};

    bool operator==(const AppIcon& other) const
    {
        return label == other.label && rgba == other.rgba && generic == other.generic
            && (image == other.image || (image && other.image && *image == *other.image));
    }
};

// How an application is opened: its launch arguments, and whether it comes
// to the front.
struct OpenConfiguration {
    std::vector<std::string> arguments;
    bool activates = true;
};

// One running application as the workspace reports it.
struct RunningApplication {
    int32_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::filesystem::path> bundleURL; // the bundle's location ("/Applications/Music.app")
    std::optional<std::string> localizedName;
    std::optional<AppIcon> icon;
    bool isActive = false; // frontmost
    bool isHidden = false; // hidden with Command-H or "Hide"
    ActivationPolicy activationPolicy = ActivationPolicy::regular;

    bool operator==(const RunningApplication&) const = default;
};

// The responsible-process lookup: takes a pid, returns the pid of the process
// responsible for it (itself for an ordinary application, the app for its
// helpers), or -1 when the pid is unknown.
using ResponsibilityFunction = std::function<int32_t(int32_t pid)>;

// The workspace: running applications, the frontmost one, the app itself,
// icons and opening URLs. Main thread only. The application lookups answer
// nothing for a process that is not a running application (a command-line
// tool, a daemon).
class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::optional<RunningApplication> runningApplication(int32_t pid) = 0;
    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // This app's own process.
    virtual RunningApplication currentApplication() = 0;
    // The system's icon for the application content type.
    virtual AppIcon genericApplicationIcon() = 0;
    // Opens a URL in its default handler; false when nothing handles it.
    virtual bool openURL(const std::string& url) = 0;
    // The icon the Finder shows for a file or an application bundle; the
    // generic application icon for a bundle it does not know.
    virtual AppIcon icon(const std::filesystem::path& path) = 0;
    // Where the installed application with this bundle identifier is; none
    // when no such application is installed.
    virtual std::optional<std::filesystem::path> urlForApplication(const std::string& bundleIdentifier) = 0;
    // Launches (or brings forward) the application bundle at `url`, with the
    // default configuration. Failure is not reported.
    virtual void openApplication(const std::filesystem::path& url) = 0;

    // The system's private "responsibility_get_pid_responsible_for_pid",
    // resolved by name; empty when this system lacks it.
    virtual ResponsibilityFunction responsibilityFunction() = 0;

    // Workspace notifications, delivered on the main loop.
    virtual base::Signal<const RunningApplication&>& didLaunchApplication() = 0;
    virtual base::Signal<const RunningApplication&>& didTerminateApplication() = 0;
    virtual base::Signal<const RunningApplication&>& didActivateApplication() = 0;

    // Launches the application bundle at `url` without bringing it to the
    // front, and returns at once; the launch finishes later. Failure is not
    // reported.
    virtual void openApplicationInBackground(const std::filesystem::path& url) = 0;
    virtual base::Signal<const RunningApplication&>& didHideApplication() = 0;
    virtual base::Signal<const RunningApplication&>& didUnhideApplication() = 0;
    // Makes that application the frontmost one; false when it is not running.
    virtual bool activate(int32_t pid) = 0;
    // The standard (not forced) request to quit: the application decides
    // whether and when it quits. False when it is not running.
    virtual bool requestTerminate(int32_t pid) = 0;
    // Opens the application bundle at `url` with `configuration` and returns
    // at once. Failure is not reported.
    virtual void openApplication(const std::filesystem::path& url, const OpenConfiguration& configuration) = 0;
    // The file URL of the desktop picture of the screen with this display ID,
    // if the workspace has one. It may name a folder (a rotating set).
    virtual std::optional<std::filesystem::path> desktopImageURL(uint32_t displayID) = 0;
};

} // namespace irvo::platform
