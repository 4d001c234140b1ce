// The countdown: the island's own timer or alarm, which it times and rings
// itself, and the Clock app's running timer as its watcher reports it.
#include "app/Localization.h"
#include "base/Text.h"
#include "island/NotchIsland.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Sounds.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace irvo {

namespace islandcountdown_detail {
    // This app is opened when a cancel is asked for while no countdown of the island's own is
    // running.
    constexpr const char* clockApp = "com.apple.clock";
    // The name of the system sound that startAlarmSound plays.
    constexpr const char* alarmSound = "Glass";

    // Returns a positive value when `to` is later than `from`. For example, from 10:00:00 to
    // 10:01:30 gives 90.0.
    double secondsBetween(base::Date from, base::Date to) { return std::chrono::duration<double>(to - from).count(); }

    // The same time of day one calendar day later, in local time; the date
    // itself when the calendar cannot say.
    base::Date nextDay(base::Date date)
    {
        // to_time_t works in whole seconds, so the fraction is split off here and added back on
        // the return line.
        const auto whole = std::chrono::floor<std::chrono::seconds>(date);
        const std::time_t t = std::chrono::system_clock::to_time_t(whole);
        std::tm parts {};
        if (!localtime_r(&t, &parts))
            return date;
        // mktime normalises a day past the month's end; for example, 31 January plus one becomes 1
        // February.
        parts.tm_mday += 1;
        // A value of -1 lets mktime work out daylight saving for the new day, so the wall-clock
        // time is kept across a change.
        parts.tm_isdst = -1;
        const std::time_t next = std::mktime(&parts);
        if (next == static_cast<std::time_t>(-1))
            return date;
        // For example, 23:30:15.4 today becomes 23:30:15.4 tomorrow.
        return std::chrono::system_clock::from_time_t(next) + (date - whole);
    }
}

// Replaces any running countdown of the island's own and schedules a one-shot timer for the time
// left.
void NotchIsland::start(const Countdown& countdown)
{
    // The old timer is invalidated first so it cannot finish a countdown that has already been
    // replaced.
    m_countdownTimer.invalidate();
    ownCountdown = countdown;
    // An end time already past is clamped to a wait of 0, so the countdown finishes on the loop's
    // next turn.
    const double wait = std::max(0.0, islandcountdown_detail::secondsBetween(m_platform.clock.now(), countdown.end));
    m_countdownTimer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(wait), false, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                countdownFinished();
        });
}

// A time at or before now is moved to the same time on the next day. For example, at 14:00 an
// alarm for 07:00 becomes 07:00 tomorrow, and its total is 61200 seconds.
void NotchIsland::setAlarm(base::Date at)
{
    const auto now = m_platform.clock.now();
    if (at <= now)
        at = islandcountdown_detail::nextDay(at);
    start({at, islandcountdown_detail::secondsBetween(now, at), true, false});
}

void NotchIsland::addMinute()
{
    const auto& own = ownCountdown.peek();
    if (!own)
        return; // the Clock app's timers are its own
    // End and total both grow by 60 seconds, so the elapsed share stays consistent. For example,
    // end 10:05 with total 300 becomes 10:06 with total 360. start() then reschedules the timer.
    start({own->end + std::chrono::seconds(60), own->total + 60, own->isAlarm, false});
}

void NotchIsland::cancelCountdown()
{
    // With no countdown of its own, what is shown is the Clock app's timer, which the island
    // cannot stop, so it opens the Clock app instead.
    if (!ownCountdown.peek()) {
        if (auto app = m_platform.workspace.urlForApplication(islandcountdown_detail::clockApp))
            m_platform.workspace.openApplication(*app);
        return;
    }
    m_countdownTimer.invalidate();
    ownCountdown = std::nullopt;
    // The expanded timer view closes only if no Clock app countdown remains to fill it.
    if (expanded.peek() == Live::timer() && !clockCountdown.peek())
        expanded = std::nullopt;
}

void NotchIsland::countdownFinished()
{
    // The countdown is copied before cancelCountdown clears it, so the banner text below can still
    // use it.
    const auto own = ownCountdown.peek();
    if (!own)
        return;
    cancelCountdown();
    const std::string text = own->isAlarm
        ? base::format(L("Alarm · %@"), {QuickTogglesModule::shortTime(own->end, m_platform.locale.uses24HourTime())})
        : L("Zamanlayıcı bitti");
    // The banner is set directly rather than through show(), so no removal task is scheduled and
    // the alarm stays until it is dismissed. Cancelling the previous banner's task stops it from
    // removing the alarm. Without a panel, only the sound plays.
    if (m_panel) {
        std::optional<Banner> ringing(std::in_place, base::uuidString(), Banner::Alarm {text, true});
        m_banner.set(std::move(ringing));
        m_bannerTask.cancel();
    }
    startAlarmSound();
}

// Plays the sound once right away, then once per timer tick until alarmPlays plays have been made
// in total. For example, with alarmPlays 3: the first play happens now, ticks 1 and 2 play again,
// and tick 3 stops the timer.
void NotchIsland::startAlarmSound()
{
    // Any sound already repeating is stopped, so a second alarm restarts the count instead of
    // running two timers.
    m_alarmSound.invalidate();
    m_platform.sounds.play(islandcountdown_detail::alarmSound);
    m_alarmPlays = 0;
    m_alarmSound = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(alarmRepeat), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired())
                return;
            if (++m_alarmPlays < alarmPlays)
                m_platform.sounds.play(islandcountdown_detail::alarmSound);
            else
                m_alarmSound.invalidate();
        });
}

void NotchIsland::clockTimersChanged(const std::vector<ClockWatcher::Timer>& timers)
{
    // Only the first timer the watcher reports is shown.
    if (timers.empty())
        clockCountdown = std::nullopt;
    else
        clockCountdown = Countdown {timers.front().end, timers.front().total, false, true};
}

void NotchIsland::clockRang(const std::string& text)
{
    // The Clock app sounds its own alarm: the banner only announces it.
    show(Banner::Alarm {text, false}, clockBannerSeconds);
}

} // namespace irvo
