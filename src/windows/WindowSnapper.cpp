/*
 * Snaps other apps' windows into screen zones by following the left mouse button through a
 * listen-only event tap. A press records the window under the pointer and its position. Drags
 * first wait until the window has really moved, then show hints and a zone preview through
 * `SnapPanels`. Releasing the button places the window through `SnapGeometry`. A title-bar
 * double-click fills the screen's visible frame, and `m_restoreFrames` lets the next one restore
 * the window. `refresh` ties the tap and the system's own tiling and double-click suppression to
 * the two stored settings and Accessibility trust. The tap's callback reaches the snapper only
 * through the static `current`.
 */
#include "windows/WindowSnapper.h"

#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "windows/NativeTiling.h"
#include "windows/WindowCatalog.h"

#include <cmath>

namespace irvo {

using platform::EventType;

// The constructor sets this and the destructor clears it only if it still points there, so the
// snapper made last wins.
WindowSnapper* WindowSnapper::current = nullptr;

// A missing default turns each feature on.
WindowSnapper::WindowSnapper(platform::Platform& platform, WindowCatalog& catalog)
    : isEnabled(platform.defaults.has(enabledKey) ? platform.defaults.boolValue(enabledKey) : true)
    , doubleClickMaximize(platform.defaults.has(doubleClickKey) ? platform.defaults.boolValue(doubleClickKey) : true)
    , m_platform(platform)
    , m_catalog(catalog)
    , m_panels(platform)
{
    current = this;
    refresh();
}

WindowSnapper::~WindowSnapper()
{
    *m_alive = false;
    // The tap goes before `current` is cleared, so its callback cannot reach a snapper being
    // destroyed.
    m_tap.reset();
    if (current == this)
        current = nullptr;
}

void WindowSnapper::setEnabled(bool on)
{
    // The setting is stored and `refresh` runs even when the value is unchanged.
    isEnabled.assign(on);
    m_platform.defaults.set(enabledKey, on);
    refresh();
}

void WindowSnapper::setDoubleClickMaximize(bool on)
{
    doubleClickMaximize.assign(on);
    m_platform.defaults.set(doubleClickKey, on);
    refresh();
}

void WindowSnapper::refresh()
{
    const bool trusted = m_platform.privacy.isProcessTrustedWithOptions(false);
    const bool snapping = isEnabled.peek(), doubleClick = doubleClickMaximize.peek();
    // The system's own tiling and double-click action are switched off only while trusted; losing
    // trust restores them.
    NativeTiling::setSuppressed(m_platform, trusted && snapping);
    NativeDoubleClick::setSuppressed(m_platform, trusted && doubleClick);
    // One tap serves both features, so it runs while either is on.
    if (trusted && (snapping || doubleClick))
        start();
    else
        stop();
}

void WindowSnapper::start()
{
    // Calling this again while a tap exists does nothing.
    if (m_tap)
        return;
    // Only left-button presses, releases and drags reach the callback.
    const uint64_t mask = platform::eventMaskBit(EventType::leftMouseDown)
        | platform::eventMaskBit(EventType::leftMouseUp) | platform::eventMaskBit(EventType::leftMouseDragged);
    // No user data: the callback finds the snapper through `current`.
    m_tap = m_platform.events.createTap(
        platform::TapLocation::session, platform::TapPlacement::tailAppend, platform::TapOptions::listenOnly, mask,
        [](EventType type, platform::Event& event) -> std::optional<platform::Event> {
            // The system switches taps off after a timeout or user input; the tap is switched back
            // on and the event passes through.
            if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
                if (current && current->m_tap)
                    current->m_tap->setEnabled(true);
                // The tap only listens, so every event is returned unchanged.
                return event;
            }
            if (current)
                current->handle(type, event.integerField(platform::EventField::mouseEventClickState));
            return event;
        });
    if (!m_tap)
        return; // the next refresh tries again
    m_tap->addToRunLoop(m_platform.mainLoop);
    m_tap->setEnabled(true);
}

void WindowSnapper::stop()
{
    if (m_tap) {
        m_tap->setEnabled(false);
        m_tap.reset();
    }
    // Drag state and panels are cleared even when there was no tap.
    reset();
}

void WindowSnapper::reset()
{
    m_window.reset();
    m_startPosition.reset();
    m_moved = false;
    m_zone.reset();
    m_panels.hideOverlay();
    m_panels.hideHints();
}

std::optional<uint32_t> WindowSnapper::windowNumber(platform::AXElement window)
{
    return m_catalog.windowNumber(window);
}

void WindowSnapper::handle(EventType type, int64_t clicks)
{
    // Double-clicks are checked before `isEnabled`, so maximizing works with snapping off. A press
    // that is not on a title bar falls through to the drag handling.
    if (type == EventType::leftMouseDown && clicks == 2 && doubleClickMaximize.peek()) {
        if (SnapGeometry::titleBarWindow(m_platform, m_platform.screens.mouseLocation())) {
            // The position is taken at the press, so the delayed toggle acts on the window that
            // was clicked.
            const auto at = m_platform.screens.mouseLocation();
            m_platform.mainLoop.postAfter(
                base::seconds(doubleClickDelay), [this, at, alive = std::weak_ptr<bool>(m_alive)] {
                    // The toggle runs only if the snapper still exists and its flag is still true.
                    if (auto a = alive.lock(); a && *a)
                        toggleMaximize(at);
                });
            // A press handled as a double-click starts no drag tracking.
            return;
        }
    }
    if (!isEnabled.peek())
        return;
    switch (type) {
    case EventType::leftMouseDown:
        // Each press drops any earlier drag state.
        reset();
        if (auto window = SnapGeometry::window(m_platform, m_platform.screens.mouseLocation())) {
            m_window = window;
            // The start position may come back empty; `dragged` then ignores this drag.
            m_startPosition = SnapGeometry::position(m_platform, *window);
        }
        break;
    case EventType::leftMouseDragged:
        dragged();
        break;
    case EventType::leftMouseUp:
        released();
        break;
    default:
        break;
    }
}

void WindowSnapper::dragged()
{
    if (!m_window || !m_startPosition)
        return;
    const double now = base::toSeconds(m_platform.clock.uptime());
    // Drag events within `dragInterval` (1/60 s) of the last handled one are dropped. Since
    // `m_lastDrag` starts at 0, the first drag event is handled.
    if (now - m_lastDrag <= dragInterval)
        return;
    m_lastDrag = now;
    if (!m_moved) {
        // Selecting text in a window's content does not move it: no snapping then.
        auto position = SnapGeometry::position(m_platform, *m_window);
        if (!position)
            return;
        // The move is measured as the sum of the x and y changes. From (100, 50), a window at
        // (101, 51) has moved 2, which is not enough; at (102, 51) it has moved 3, which counts as
        // a drag.
        if (std::abs(position->x - m_startPosition->x) + std::abs(position->y - m_startPosition->y) <= moveThreshold)
            return;
        m_moved = true;
    }
    const auto mouse = m_platform.screens.mouseLocation();
    const auto screens = m_platform.screens.screens();
    const auto screen = SnapGeometry::screen(screens, mouse);
    // Hints follow the pointer's screen on every handled drag event.
    if (screen)
        m_panels.showHints(*screen);
    const auto zone = SnapGeometry::zone(screens, mouse);
    // Leaving all zones hides the preview once and keeps it hidden.
    if (!zone) {
        if (m_zone) {
            m_zone.reset();
            m_panels.hideOverlay();
        }
        return;
    }
    // Staying in the same zone leaves the preview as it is.
    if (zone == m_zone)
        return;
    m_zone = zone;
    // The zone is kept even without a screen, but the preview is hidden.
    if (!screen) {
        m_panels.hideOverlay();
        return;
    }
    // Only the center zone needs the window's current frame.
    const auto windowFrame = *zone == Zone::center ? SnapGeometry::frame(m_platform, *m_window) : std::nullopt;
    m_panels.showOverlay(SnapGeometry::frame(*zone, *screen, windowFrame), windowNumber(*m_window));
}

void WindowSnapper::released()
{
    // Only a real drag that ends in a zone places the window; a plain click just resets.
    if (m_moved && m_window && m_zone) {
        const auto screens = m_platform.screens.screens();
        // At release, the screen is found from the pointer, not from the window.
        if (auto screen = SnapGeometry::screen(screens, m_platform.screens.mouseLocation())) {
            const auto windowFrame
                = *m_zone == Zone::center ? SnapGeometry::frame(m_platform, *m_window) : std::nullopt;
            SnapGeometry::place(m_platform, *m_window, SnapGeometry::frame(*m_zone, *screen, windowFrame));
        }
    }
    reset();
}

void WindowSnapper::toggleMaximize(platform::Point p)
{
    auto window = SnapGeometry::titleBarWindow(m_platform, p);
    if (!window)
        return;
    auto frame = SnapGeometry::frame(m_platform, *window);
    if (!frame)
        return;
    auto number = windowNumber(*window);
    if (!number)
        return; // without the window's number there is nothing to restore by
    // The screen is found from the window's frame, not from the pointer.
    auto screen = SnapGeometry::screen(m_platform.screens.screens(), *frame);
    if (!screen)
        return;
    const platform::Rect v = screen->visibleFrame;
    // Compares the frame's minX and maxY edges within 12 points and its size within 24. For
    // example, a visible frame (0, 25, 1440, 875) and a window (5, 30, 1430, 865) differ by 5, 5,
    // 10 and 10, so the window fills the screen.
    const bool fills = std::abs(frame->minX() - v.minX()) < fillEdgeTolerance
        && std::abs(frame->maxY() - v.maxY()) < fillEdgeTolerance
        && std::abs(frame->width - v.width) < fillSizeTolerance
        && std::abs(frame->height - v.height) < fillSizeTolerance;
    // A window is restored only if it fills the screen and a frame was saved for it. In every
    // other case its frame is saved and it is made to fill the screen, including a window that
    // already fills it with nothing saved.
    if (auto saved = m_restoreFrames.find(*number); fills && saved != m_restoreFrames.end()) {
        const platform::Rect restore = saved->second;
        // The saved frame is removed, so the next double-click fills the screen again.
        m_restoreFrames.erase(saved);
        SnapGeometry::place(m_platform, *window, restore);
        return;
    }
    m_restoreFrames[*number] = *frame;
    SnapGeometry::place(m_platform, *window, v);
}

void WindowSnapper::snapFocusedWindow(Zone zone)
{
    auto front = m_platform.workspace.frontmostApplication();
    if (!front)
        return;
    auto& ax = m_platform.accessibility;
    const auto app = ax.application(front->processIdentifier);
    // Bounds how long Accessibility calls to the front app may block.
    ax.setMessagingTimeout(app, SnapGeometry::hitTimeout);
    auto focused = ax.copyAttribute(app, "AXFocusedWindow");
    // An attribute value that is not an element leaves the window unplaced.
    const auto* window = focused ? std::get_if<platform::AXElement>(&*focused) : nullptr;
    if (!window)
        return;
    auto frame = SnapGeometry::frame(m_platform, *window);
    if (!frame)
        return;
    auto screen = SnapGeometry::screen(m_platform.screens.screens(), *frame);
    if (!screen)
        return;
    // The current frame is passed for every zone, not only for the center.
    SnapGeometry::place(m_platform, *window, SnapGeometry::frame(zone, *screen, frame));
}

} // namespace irvo
