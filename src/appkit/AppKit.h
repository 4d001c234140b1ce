#pragma once

// What the AppKit side of the kit shares per simulated Mac (per window server):
// the app's windows by number, so the compositor can draw them, and the status
// bar. Internal to src/ui; subsystems use Window, Panel, StatusItem, Alert and
// Application.

#include "base/RunLoop.h"
#include "base/Signal.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "ui/Canvas.h"
#include "ui/Geometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace irvo::ui {

class Window;
class StatusBar;
class Menu;

// Conversions between the platform's global geometry and the kit's.
inline Rect toUi(const platform::Rect& r) { return Rect(r.x, r.y, r.width, r.height); }
inline Point toUi(platform::Point p) { return Point {p.x, p.y}; }
inline Size toUi(platform::Size s) { return Size {s.width, s.height}; }
inline platform::Rect toPlatform(const Rect& r) { return platform::Rect(r.x, r.y, r.width, r.height); }
inline platform::Point toPlatform(Point p) { return platform::Point {p.x, p.y}; }
inline platform::Size toPlatform(Size s) { return platform::Size {s.width, s.height}; }

namespace appkit {

    // How the compositor frames a window of the app.
    enum class Frame : uint8_t {
        none, // drawn as is (panels, status items)
        window, // a large soft shadow (titled windows)
        menu, // a small shadow (menus, alerts' shadow is `window`)
        panel, // a medium shadow (panels that ask for one)
    };

    // One of the app's windows as the compositor sees it.
    class Surface {
    public:
        virtual ~Surface() = default;
        // The window's picture at `scale`, its size in points; cached while nothing changed.
        virtual Bitmap snapshot(double scale) = 0;
        // Whether the picture changes with time alone (animations running).
        virtual bool isAnimating() const = 0;
        virtual Frame frameStyle() const = 0;
        virtual double cornerRadius() const = 0;
    };

    struct State {
        explicit State(platform::Platform& platform)
            : platform(platform)
        {
        }
        platform::Platform& platform;
        std::map<uint32_t, Surface*> surfaces; // by window number
        std::vector<Window*> windows; // the app's windows, in creation order
        std::shared_ptr<StatusBar> statusBar;
        // The titles the menu bar shows while the app is the regular frontmost one.
        std::vector<std::string> mainMenuTitles;
        // A click on a menu-bar title of the app (index into `mainMenuTitles`, -1:
        // the app menu) with the title's frame in global top-left points.
        std::function<void(int index, platform::Rect frame)> openMainMenu;
        int openMainMenuIndex = -2; // the title shown open, -2 none
        // A window's picture changed (posted once per turn by the window itself).
        base::Signal<> contentChanged;
        // The app's key equivalents (the main menu): true when one handled the key.
        std::function<bool(const std::string& key, uint64_t modifierFlags)> performKeyEquivalent;
        // A window let its picture go: what the allocator keeps of it is given
        // back to the system a little later, once for all that go together;
        // and what the caches kept for it (its text layouts, shadows, the
        // pictures it showed) goes `sweepDelay` seconds later unless used again.
        static constexpr double sweepDelay = 10;
        base::Timer releaseFreed;
        base::Timer cacheSweep;
        uint64_t sweepMark = 0, pendingMark = 0;
        void releaseFreedMemorySoon();
        void sweepCachesSoon();
    };

    // The state of the Mac behind `platform`, made on first use and kept while
    // anything holds it.
    std::shared_ptr<State> state(platform::Platform& platform);

} // namespace appkit
} // namespace irvo::ui
