#pragma once

#include "base/Signal.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace irvo::sim {

class SimWindowServer;
class SimWorkspace;

// What the simulated apps' windows have beyond the window server's entry:
// the Accessibility subrole, a close button, the minimized state and the
// Space each lies on. Minimizing, hiding an app or moving a window to another
// Space takes it off screen; the window list still holds it. Main thread.
class SimAppWindows {
public:
    // Clicking a close button closes its window; an app's windows go when it quits.
    SimAppWindows(SimWindowServer& windows, SimWorkspace& workspace);

    // Drivers.
    void setSubrole(uint32_t number, std::string subrole);
    void setHasCloseButton(uint32_t number, bool hasCloseButton);
    // A unified toolbar under the title, as document browsers have.
    void setHasToolbar(uint32_t number, bool hasToolbar) { m_extras[number].toolbar = hasToolbar; }
    bool hasToolbar(uint32_t number) const
    {
        auto it = m_extras.find(number);
        return it != m_extras.end() && it->second.toolbar;
    }
    static constexpr double toolbarHeight = 52;
    void setMinimized(uint32_t number, bool minimized);
    // Puts the window on another Space; on the current one it shows again.
    void moveToSpace(uint32_t number, uint64_t space);
    // Hides or shows every window of an app (Command-H).
    void setHidden(int32_t pid, bool hidden);

    std::string subrole(uint32_t number) const;
    bool hasCloseButton(uint32_t number) const;
    bool isMinimized(uint32_t number) const;
    uint64_t space(uint32_t number) const;
    uint64_t currentSpace() const { return m_currentSpace; }
    // Whether Accessibility reports the window: on the current Space (a
    // minimized window counts as on it).
    bool isOnCurrentSpace(uint32_t number) const { return space(number) == m_currentSpace; }

    // Where the close button of a document window with this frame is (global,
    // top left), as the desktop draws it.
    static platform::Rect closeButtonFrame(platform::Rect windowFrame);

    // Brings the window to the front of its app and the screen, as a raise does.
    void raise(uint32_t number);
    // The close button's action: the window goes.
    void close(uint32_t number);
    // The window that was raised most recently within its app (its main window).
    std::optional<uint32_t> mainWindow(int32_t pid) const;

private:
    struct Extra {
        std::string subrole = "AXStandardWindow";
        bool closeButton = true;
        bool toolbar = false;
        bool minimized = false;
        uint64_t space = 1;
    };
    void updateScreen(uint32_t number);

    SimWindowServer& m_windows;
    std::map<uint32_t, Extra> m_extras;
    std::set<int32_t> m_hidden;
    uint64_t m_currentSpace = 1;
    base::Subscription m_processExited;
    base::Subscription m_hiddenApp;
    base::Subscription m_unhidden;
};

} // namespace irvo::sim
