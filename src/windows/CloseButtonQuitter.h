#pragma once

#include "base/Observation.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace irvo::platform {
struct Platform;
struct Point;
}

namespace irvo::ui {
class EventMonitor;
}

namespace irvo {

class WindowCatalog;

// Quits another app when the user closes its last window with the window's
// close button: a global mouse-down monitor recognises the click through
// Accessibility, and shortly after the app is asked (politely) to quit if it
// has no window left. The Finder and apps without a Dock icon are never quit.
// Watches only while on and trusted for Accessibility. Main loop only.
class CloseButtonQuitter {
public:
    CloseButtonQuitter(platform::Platform& platform, WindowCatalog& catalog);
    ~CloseButtonQuitter();
    CloseButtonQuitter(const CloseButtonQuitter&) = delete;
    CloseButtonQuitter& operator=(const CloseButtonQuitter&) = delete;

    static constexpr const char* enabledKey = "quitOnLastWindowClose";
    static const std::set<std::string>& excluded();

    base::Property<bool> isEnabled;
    // Stores the key and refreshes on every call, an unchanged value too.
    void setEnabled(bool on);
    // Installs or removes the monitor after a change of the setting or the permissions.
    void refresh();
    bool isWatching() const { return m_monitor != nullptr; }

    // Seconds after the click at which the app's windows are counted.
    static constexpr double checkDelays[] = {0.5, 1.2, 2.5};

private:
    void mouseDown(platform::Point point);
    void check(int32_t pid);

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    std::unique_ptr<ui::EventMonitor> m_monitor;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
