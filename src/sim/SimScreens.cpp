/*
 * Keeps the simulated display layout. It starts with a notched built-in screen and a 1920×1080
 * external screen to its right, and lets drivers replace, add, remove or move screens or change
 * the Dock height. Every layout change posts the changed signal to the run loop, so listeners hear
 * of it on a later turn, not inside the call that changed it. The main screen is the chosen number
 * when that screen exists, else the first screen.
 */
#include "sim/SimScreens.h"

#include "base/RunLoop.h"
#include "sim/SimEventSystem.h"

namespace irvo::sim {

using platform::Rect;
using platform::ScreenInfo;

namespace {
    constexpr double dockHeight = 64;
    constexpr double notchWidth = 185;
}

SimScreens::SimScreens(base::RunLoop& loop, SimEventSystem& events)
    : m_loop(loop)
    , m_events(events)
{
    // The external screen starts at the built-in screen's right edge, at x 1512 and y 0.
    auto builtin = builtinNotched();
    m_screens = {builtin, external(2, Rect(builtin.frame.maxX(), 0, 1920, 1080))};
}

ScreenInfo SimScreens::builtinNotched(uint32_t number)
{
    ScreenInfo s;
    s.number = number;
    s.localizedName = "Built-in Retina Display";
    s.frame = Rect(0, 0, 1512, 982);
    s.backingScaleFactor = 2;
    s.safeAreaInsets.top = 32;
    // The visible frame leaves out the Dock at the bottom and the 32-point menu bar at the top: it
    // starts at y 64 and is 982 − 32 − 64 = 886 high.
    s.visibleFrame = Rect(0, dockHeight, 1512, 982 - 32 - dockHeight);
    // The notch is centred: each side strip is (1512 − 185) / 2 = 663.5 points wide, and the right
    // strip starts at 663.5 + 185 = 848.5.
    const double side = (s.frame.width - notchWidth) / 2;
    s.auxiliaryTopLeftArea = Rect(s.frame.x, s.frame.maxY() - 32, side, 32);
    s.auxiliaryTopRightArea = Rect(s.frame.x + side + notchWidth, s.frame.maxY() - 32, side, 32);
    s.isBuiltin = true;
    return s;
}

ScreenInfo SimScreens::external(uint32_t number, Rect frame, std::string name)
{
    ScreenInfo s;
    s.number = number;
    s.localizedName = std::move(name);
    s.frame = frame;
    s.backingScaleFactor = 1;
    // External screens lose a 24-point strip at the top and have no Dock, so a 1080-high screen
    // keeps 1056.
    s.visibleFrame = Rect(frame.x, frame.y, frame.width, frame.height - 24);
    return s;
}

std::optional<ScreenInfo> SimScreens::mainScreen() const
{
    if (m_screens.empty())
        return std::nullopt;
    // A main number that names no current screen falls back to the first screen, as does having no
    // main set.
    if (m_main) {
        for (const auto& s : m_screens)
            if (s.number == *m_main)
                return s;
    }
    return m_screens.front();
}

platform::Point SimScreens::mouseLocation() const
{
    // The event system's pointer location is converted to bottom-left coordinates against the
    // current screens.
    return platform::toBottomLeft(m_events.pointerLocation(), m_screens);
}

void SimScreens::setScreens(std::vector<ScreenInfo> screens)
{
    m_screens = std::move(screens);
    changed();
}

void SimScreens::add(ScreenInfo screen)
{
    m_screens.push_back(std::move(screen));
    changed();
}

bool SimScreens::remove(uint32_t number)
{
    // Removes every screen with that number; only an actual removal announces a change.
    auto removed = std::erase_if(m_screens, [number](const ScreenInfo& s) { return s.number == number; });
    if (removed)
        changed();
    return removed > 0;
}

bool SimScreens::move(uint32_t number, platform::Point origin)
{
    for (auto& s : m_screens) {
        if (s.number != number)
            continue;
        // The frame, visible frame and notch strips all shift by the same offset, so they stay
        // aligned with one another.
        const double dx = origin.x - s.frame.x, dy = origin.y - s.frame.y;
        s.frame = s.frame.offsetBy(dx, dy);
        s.visibleFrame = s.visibleFrame.offsetBy(dx, dy);
        if (s.auxiliaryTopLeftArea)
            s.auxiliaryTopLeftArea = s.auxiliaryTopLeftArea->offsetBy(dx, dy);
        if (s.auxiliaryTopRightArea)
            s.auxiliaryTopRightArea = s.auxiliaryTopRightArea->offsetBy(dx, dy);
        changed();
        return true;
    }
    return false;
}

void SimScreens::setMainScreen(std::optional<uint32_t> number) { m_main = number; }

void SimScreens::setDockHeight(double height)
{
    if (m_screens.empty())
        return;
    // Only the first screen carries the Dock, and its visible top edge is kept: on the built-in
    // screen the top is 950, so a height of 80 gives visible y 80 and height 870.
    auto& s = m_screens.front();
    const double top = s.visibleFrame.maxY();
    s.visibleFrame = Rect(s.frame.x, s.frame.y + height, s.frame.width, top - s.frame.y - height);
    changed();
}

void SimScreens::changed()
{
    // Posted rather than emitted, so listeners run on the loop after the change has returned;
    // `this` must outlive the posted task.
    m_loop.post([this] { m_changed.emit(); });
}

} // namespace irvo::sim
