#pragma once

#include "platform/Screens.h"

#include <functional>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimEventSystem;

// The simulated displays: by default a notched 14-inch built-in display and
// an external display to its right. Drivers add, remove and rearrange them;
// each change posts "screen parameters changed" on the main loop.
class SimScreens final : public platform::Screens {
public:
    SimScreens(base::RunLoop& loop, SimEventSystem& events);

    std::vector<platform::ScreenInfo> screens() const override { return m_screens; }
    std::optional<platform::ScreenInfo> mainScreen() const override;
    platform::Point mouseLocation() const override;
    base::Signal<>& didChangeScreenParameters() override { return m_changed; }

    // A notched built-in display: 1512 × 982 points at 2×, a 32-point safe
    // area and a 185-point notch centred at the top.
    static platform::ScreenInfo builtinNotched(uint32_t number = 1);
    // A plain external display with a 24-point menu bar.
    static platform::ScreenInfo external(uint32_t number, platform::Rect frame, std::string name = "Studio Display");

    // Drivers.
    void setScreens(std::vector<platform::ScreenInfo> screens);
    void add(platform::ScreenInfo screen);
    bool remove(uint32_t number);
    bool move(uint32_t number, platform::Point origin); // bottom-left origin
    void setMainScreen(std::optional<uint32_t> number); // none: the primary
    // Where the pointer is, in top-left coordinates, as the event system keeps it.
    void setDockHeight(double height);

private:
    void changed();

    base::RunLoop& m_loop;
    SimEventSystem& m_events;
    std::vector<platform::ScreenInfo> m_screens;
    std::optional<uint32_t> m_main;
    base::Signal<> m_changed;
};

} // namespace irvo::sim
