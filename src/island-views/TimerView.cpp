/*
 * Shows the running countdown as a pill: a ring and label on the left, the time left on the right,
 * and action buttons below. A one-second timeline recomputes the remaining seconds from the
 * countdown's end date, so the view needs no timer of its own. The countdown is copied when body
 * runs. The buttons act on the island, which changes what the next body shows.
 */
#include "island-views/TimerView.h"

#include "app/Localization.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island/IslandFit.h"
#include "ui/Views.h"

namespace irvo {

std::string TimerView::label(const NotchIsland::Countdown& countdown) { return island::fit::timerLabel(countdown); }

double TimerView::fraction(const NotchIsland::Countdown& countdown, double remaining)
{
    // Totals of 1 s or less use 1 as the divisor. For example, a 300 s countdown with 75 s left
    // gives 0.25.
    return remaining / (countdown.total > 1 ? countdown.total : 1.0);
}

std::vector<TimerView::Action> TimerView::actions(const NotchIsland::Countdown& countdown)
{
    // fromClock is checked before isAlarm, so a countdown with both flags gets only openInClock.
    if (countdown.fromClock)
        return {Action::openInClock};
    if (countdown.isAlarm)
        return {Action::cancel};
    // Plain timers get both buttons, with add-minute first.
    return {Action::addMinute, Action::cancel};
}

ui::View TimerView::body(ui::Context&) const
{
    const auto countdown = island->countdown();
    // Without a countdown this view is empty.
    if (!countdown)
        return ui::EmptyView();
    NotchIsland* owner = island;
    // Each tick uses the countdown as it was when body ran, not the island's later state.
    const NotchIsland::Countdown shown = *countdown;
    return ui::TimelineView(ui::TimelineSchedule::periodic(1), [owner, shown](const ui::TimelineContext& t) {
        // remaining turns negative once the end date has passed, and the ring's fraction goes
        // negative with it.
        const double remaining = base::toSeconds(shown.end - t.date);
        const auto semibold = [](double size) { return ui::Font::system(size, ui::FontWeight::semibold); };
        auto left = ui::HStack(
            {.alignment = ui::VAlign::center, .spacing = 6},
            {
                ui::View(Ring(fraction(shown, remaining), IslandColor::orange(), 2.5)).frame(16, 16),
                ui::Text(label(shown))
                    .font(semibold(12))
                    .foregroundColor(IslandColor::secondary())
                    .lineLimit(1)
                    .fixedSize(),
            });
        auto right = ui::Text(clock(remaining))
                         .font(ui::Font::system(17, ui::FontWeight::semibold, ui::FontDesign::rounded))
                         .monospacedDigit()
                         .lineLimit(1)
                         .fixedSize()
                         .foregroundColor(IslandColor::orange())
                         .contentTransition(ui::ContentTransition::numericTextCountsDown);
        const auto faint = ui::Color::white().opacity(0.14);
        ui::Children buttons;
        // The buttons follow the order that actions returns, one pill per action.
        for (auto action : actions(shown)) {
            switch (action) {
            case Action::openInClock:
                buttons.push_back(PillButton(
                    "clock", L("Saat'te aç"), faint, ui::Color::white(), [owner] { owner->cancelCountdown(); }));
                break;
            case Action::addMinute:
                buttons.push_back(
                    PillButton("plus", L("1 dk"), faint, ui::Color::white(), [owner] { owner->addMinute(); }));
                break;
            case Action::cancel:
                buttons.push_back(PillButton(
                    "xmark", L("İptal"), IslandColor::orange().opacity(0.22), IslandColor::orange(),
                    [owner] { owner->cancelCountdown(); }));
                break;
            }
        }
        return ui::View(PillBody(
            owner->notch(), std::move(left), std::move(right),
            ui::HStack({.alignment = ui::VAlign::center, .spacing = 10}, std::move(buttons))));
    });
}

} // namespace irvo
