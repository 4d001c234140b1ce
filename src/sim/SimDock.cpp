/*
 * Simulates the Dock process and its Accessibility items. start launches the process once, with
 * workspace announcements off, and installs a hit-test overlay that maps points to icons. icons()
 * rebuilds the layout from the current running apps and screens on every call. It creates an
 * element per pid on first sight and refreshes that element's URL, title, position and size.
 * Nothing in this class erases elements from m_elements. Orientation and auto-hide live in the
 * defaults domain.
 */
#include "sim/SimDock.h"

#include "base/Defaults.h"
#include "sim/SimAccessibility.h"
#include "sim/SimProcesses.h"
#include "sim/SimScreens.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

using platform::Rect;

SimDock::SimDock(
    SimWorkspace& workspace, SimApplication& application, SimAccessibility& accessibility, SimScreens& screens,
    base::Defaults& domain)
    : m_workspace(workspace)
    , m_application(application)
    , m_accessibility(accessibility)
    , m_screens(screens)
    , m_domain(domain)
{
}

void SimDock::start()
{
    // A nonzero pid means the Dock already runs, so later calls do nothing.
    if (m_pid)
        return;
    SimWorkspace::ProcessSpec spec;
    spec.bundleIdentifier = bundleIdentifier;
    spec.name = "Dock";
    spec.bundlePath = "/System/Library/CoreServices/Dock.app";
    spec.activationPolicy = platform::ActivationPolicy::prohibited;
    // Announcements are switched off only around this launch, then set to true rather than
    // restored.
    m_workspace.setAnnouncing(false);
    m_pid = m_workspace.launch(spec);
    m_workspace.setAnnouncing(true);
    // The overlay captures this, so the SimDock must outlive any hit test that reaches it.
    m_accessibility.setHitTestOverlay([this](platform::Point p) { return elementAt(p); });
}

std::vector<SimDock::Icon> SimDock::icons()
{
    std::vector<Icon> out;
    const auto screens = m_screens.screens();
    // Before start, or with no screens, there are no icons.
    if (!m_pid || screens.empty())
        return out;
    const int32_t own = m_workspace.ownPID();
    const bool ownInDock = m_application.activationPolicy() == platform::ActivationPolicy::regular;
    std::vector<platform::RunningApplication> apps;
    for (auto& app : m_workspace.runningApplications()) {
        // Apps without an icon are skipped, and so is this process unless its policy is regular;
        // the cap of 14 counts only the apps kept.
        if (!app.icon || (app.processIdentifier == own && !ownInDock))
            continue;
        if (apps.size() >= 14)
            break;
        apps.push_back(app);
    }
    // Laid out like the drawn shelf: 6 points between icons, 10 before the first.
    const Rect screen = platform::toTopLeft(screens.front().frame, screens);
    const double step = iconSize + 6;
    // Three apps give step 54 and length 176. On a bottom shelf of a 1440-point screen at x 0,
    // icons start at 720 − 88 + 10 = 642, then 696 and 750.
    const double length = double(apps.size()) * step + 14;
    const std::string side = orientation();
    const auto& primary = screens.front();
    // The gap between the primary screen's visible frame and its full frame, in bottom-left
    // coordinates, is the reserved shelf. With none, 64 points is used.
    const double reserved = primary.visibleFrame.minY() - primary.frame.minY();
    const double shelfHeight = reserved > 0 ? reserved : iconSize + 16;
    for (size_t i = 0; i < apps.size(); ++i) {
        Rect frame;
        // Any orientation other than left or right is laid out as bottom.
        if (side == "left" || side == "right") {
            const double y = screen.midY() - length / 2 + 10 + double(i) * step;
            const double x = side == "left" ? screen.minX() + 8 : screen.maxX() - 8 - iconSize;
            frame = Rect(x, y, iconSize, iconSize);
        } else {
            const double x = screen.midX() - length / 2 + 10 + double(i) * step;
            frame = Rect(x, screen.maxY() - shelfHeight + 6, iconSize, iconSize);
        }
        const auto& app = apps[i];
        auto [it, made] = m_elements.try_emplace(app.processIdentifier);
        if (made)
            it->second = m_accessibility.addElement(m_pid, {{"AXSubrole", std::string("AXApplicationDockItem")}});
        std::string url = "file://" + (app.bundleURL ? app.bundleURL->string() : std::string()) + "/";
        m_accessibility.setAttribute(it->second, "AXURL", url);
        m_accessibility.setAttribute(it->second, "AXTitle", app.localizedName.value_or(""));
        m_accessibility.setAttribute(it->second, "AXPosition", platform::Point {frame.x, frame.y});
        m_accessibility.setAttribute(it->second, "AXSize", platform::Size {frame.width, frame.height});
        out.push_back({app.processIdentifier, app.localizedName.value_or(""), frame, it->second});
    }
    return out;
}

std::optional<platform::AXElement> SimDock::elementAt(platform::Point topLeft)
{
    // Each hit test relays out the icons and refreshes their attributes; the first icon containing
    // the point wins.
    for (const auto& icon : icons())
        if (platform::mouseInRect(topLeft, icon.frame, true))
            return icon.element;
    return std::nullopt;
}

std::optional<platform::Rect> SimDock::iconFrame(int32_t pid)
{
    const auto screens = m_screens.screens();
    for (const auto& icon : icons())
        if (icon.pid == pid)
            return platform::toBottomLeft(icon.frame, screens);
    return std::nullopt;
}

// A missing key reads as "bottom".
std::string SimDock::orientation() const { return m_domain.string("orientation").value_or("bottom"); }

void SimDock::setOrientation(const std::string& orientation) { m_domain.set("orientation", base::Value(orientation)); }

bool SimDock::autoHide() const { return m_domain.boolValue("autohide"); }

void SimDock::setAutoHide(bool enabled)
{
    // Every call is counted, even one that leaves the value unchanged.
    ++m_autoHideCalls;
    m_domain.set("autohide", base::Value(enabled));
}

} // namespace irvo::sim
