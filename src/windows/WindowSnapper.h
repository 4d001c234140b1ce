#pragma once

#include "base/Observation.h"
#include "platform/Accessibility.h"
#include "platform/EventSystem.h"
#include "platform/Geometry.h"
#include "windows/SnapGeometry.h"
#include "windows/SnapPanels.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class WindowCatalog;

// Snapping for other apps' windows: a window dragged by its title bar until
// the pointer touches a screen edge or corner takes half, a quarter or all of
// the screen (with a preview while dragging); a title-bar double-click fills
// the screen and a second one restores the window; the snap shortcuts place
// the front app's focused window. It listens to the left mouse button through
// a listen-only tap and moves windows through Accessibility, and switches the
// system's own edge tiling and double-click action off while its own run.
// Works only while trusted for Accessibility. Main loop only.
class WindowSnapper {
public:
    using Zone = SnapGeometry::Zone;

    WindowSnapper(platform::Platform& platform, WindowCatalog& catalog);
    ~WindowSnapper();
    WindowSnapper(const WindowSnapper&) = delete;
    WindowSnapper& operator=(const WindowSnapper&) = delete;

    static constexpr const char* enabledKey = "windowSnapping";
    static constexpr const char* doubleClickKey = "doubleClickMaximize";
    // The one live snapper, which the tap's callback reaches.
    static WindowSnapper* current;

    base::Property<bool> isEnabled;
    base::Property<bool> doubleClickMaximize;
    // Each stores its key and refreshes, an unchanged value too.
    void setEnabled(bool on);
    void setDoubleClickMaximize(bool on);

    // Brings the tap and the system's suppressions in line with the settings and the trust.
    void refresh();
    // Removes the tap and ends any drag.
    void stop();
    // Places the front app's focused window in `zone` (whatever `isEnabled` says).
    void snapFocusedWindow(Zone zone);

    bool isListening() const { return m_tap != nullptr; }
    bool isDragging() const { return m_moved; }
    std::optional<Zone> previewedZone() const { return m_zone; }
    SnapPanels& panels() { return m_panels; }
    // Frames the double-click remembers, by window number (screen coordinates).
    const std::map<uint32_t, platform::Rect>& restoreFrames() const { return m_restoreFrames; }

    // How far a window must move before a drag counts, the fewest seconds
    // between two handled drag events, and the double-click's delay.
    static constexpr double moveThreshold = 2;
    static constexpr double dragInterval = 1.0 / 60;
    static constexpr double doubleClickDelay = 0.08;
    // How near a window's frame must be to the visible frame to count as filling it.
    static constexpr double fillEdgeTolerance = 12;
    static constexpr double fillSizeTolerance = 24;

private:
    void start();
    void handle(platform::EventType type, int64_t clicks);
    void reset();
    void dragged();
    void released();
    void toggleMaximize(platform::Point p);
    std::optional<uint32_t> windowNumber(platform::AXElement window);

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    std::unique_ptr<platform::EventTap> m_tap;
    std::optional<platform::AXElement> m_window;
    std::optional<platform::Point> m_startPosition;
    bool m_moved = false;
    std::optional<Zone> m_zone;
    double m_lastDrag = 0;
    SnapPanels m_panels;
    std::map<uint32_t, platform::Rect> m_restoreFrames;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
