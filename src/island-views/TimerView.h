#pragma once

#include "island/NotchIsland.h"
#include "ui/View.h"

#include <string>
#include <vector>

namespace irvo {

// The expanded countdown: a ring that empties, the kind's label, the time
// left, and the buttons the countdown's kind allows. Nothing without one.
struct TimerView : ui::Component {
    explicit TimerView(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    enum class Action { openInClock, addMinute, cancel };
    static std::string label(const NotchIsland::Countdown& countdown);
    // The ring's fraction `remaining` seconds before the end; negative past it.
    static double fraction(const NotchIsland::Countdown& countdown, double remaining);
    static std::vector<Action> actions(const NotchIsland::Countdown& countdown);

    bool operator==(const TimerView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
