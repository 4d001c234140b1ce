/*
 * Provides a real clock and a manual one behind one interface. `RealClock` reads the wall date
 * from the system clock and measures uptime on the steady clock from its own construction.
 * `ManualClock` keeps uptime and a wall offset in two atomics and reports the date as offset plus
 * uptime. Advancing uptime therefore moves the date too, while `setNow` moves only the offset.
 */
#include "base/Clock.h"

namespace irvo::base {

RealClock::RealClock()
    : m_start(std::chrono::steady_clock::now())
{
}

Date RealClock::now() const { return std::chrono::system_clock::now(); }

Duration RealClock::uptime() const
{
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - m_start);
}

ManualClock::ManualClock(Date start)
    : m_wallOffsetNs(std::chrono::duration_cast<Duration>(start.time_since_epoch()).count())
{
}

Date ManualClock::now() const
{
    // Starting at date T with uptime 0, `advance(2s)` makes `now()` return T + 2 s.
    return Date(std::chrono::duration_cast<Date::duration>(Duration(m_wallOffsetNs.load() + m_uptimeNs.load())));
}

Duration ManualClock::uptime() const { return Duration(m_uptimeNs.load()); }

void ManualClock::advance(Duration d)
{
    // Zero and negative steps are ignored, so uptime never falls.
    if (d.count() > 0)
        m_uptimeNs.fetch_add(d.count());
}

void ManualClock::setUptime(Duration uptime)
{
    int64_t current = m_uptimeNs.load();
    // On failure `compare_exchange_weak` reloads `current`, and the loop ends once uptime is at or
    // past the target. With uptime at 5 s, `setUptime(3s)` changes nothing and `setUptime(8s)`
    // sets it to 8 s.
    while (uptime.count() > current && !m_uptimeNs.compare_exchange_weak(current, uptime.count())) { }
}

void ManualClock::setNow(Date date)
{
    // The offset becomes date minus uptime, so `now()` returns `date` at once and later advances
    // add to it.
    m_wallOffsetNs.store(std::chrono::duration_cast<Duration>(date.time_since_epoch()).count() - m_uptimeNs.load());
}

Date ManualClock::defaultStart()
{
    // A fixed Monday morning, so tests that print dates are repeatable.
    using namespace std::chrono;
    return sys_days {year {2026} / December / 14} + 9h;
}

} // namespace irvo::base
