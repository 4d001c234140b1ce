#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo::sim {

class SimAccessibility;
class SimApplication;
class SimScreens;
class SimWorkspace;

// The Dock: a background process ("com.apple.dock") whose Accessibility tree
// holds one application Dock item per running app with an icon (the app
// itself only while it is a regular app), at most 14, in launch order, as the
// desktop draws them. The icons lie along the primary screen's bottom, left
// or right edge by the "orientation" of the "com.apple.dock" domain. The
// domain's "autohide" is the auto-hide flag, which the private call sets.
class SimDock {
public:
    SimDock(
        SimWorkspace& workspace, SimApplication& application, SimAccessibility& accessibility, SimScreens& screens,
        base::Defaults& domain);

    // Starts the Dock process (once) and answers hit tests from then on.
    void start();
    int32_t pid() const { return m_pid; }

    struct Icon {
        int32_t pid = 0;
        std::string name;
        platform::Rect frame; // global, top-left origin
        platform::AXElement element;
    };
    // The icons as laid out now; their elements' attributes follow.
    std::vector<Icon> icons();
    // The icon element at a global top-left point, if any.
    std::optional<platform::AXElement> elementAt(platform::Point topLeft);
    // An icon's frame in global bottom-left points (as the app sees screens).
    std::optional<platform::Rect> iconFrame(int32_t pid);

    std::string orientation() const;
    void setOrientation(const std::string& orientation);
    bool autoHide() const;
    void setAutoHide(bool enabled);
    int autoHideCalls() const { return m_autoHideCalls; }

    static constexpr const char* bundleIdentifier = "com.apple.dock";
    static constexpr double iconSize = 48;

private:
    SimWorkspace& m_workspace;
    SimApplication& m_application;
    SimAccessibility& m_accessibility;
    SimScreens& m_screens;
    base::Defaults& m_domain;
    int32_t m_pid = 0;
    std::map<int32_t, platform::AXElement> m_elements;
    int m_autoHideCalls = 0;
};

} // namespace irvo::sim
