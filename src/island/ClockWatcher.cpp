/*
 * Turns the timer daemon's preferences property list into running timers and enabled alarms, and
 * reports them through callbacks on a repeating poll. The constructor schedules check() every
 * pollInterval seconds and also runs it once at once. check() compares the file's modification
 * time with m_modified and reads timers and alarms again only when it differs, calling onTimers
 * only when the timer list really changed. Each check then drops timers whose end has passed and
 * rings for them, and rings each alarm whose hour and minute match local time, once per alarm and
 * day through m_rangAlarms. The clockwatcher_detail helpers walk nested dictionaries and give null
 * or none at any missing or mistyped level.
 */
#include "island/ClockWatcher.h"

#include "app/Localization.h"
#include "base/Plist.h"
#include "base/Text.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Platform.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace irvo {

namespace clockwatcher_detail {
    using base::Array;
    using base::Dictionary;
    using base::Value;

    const Value* member(const Dictionary& dict, const char* key)
    {
        auto it = dict.find(key);
        return it == dict.end() ? nullptr : &it->second;
    }
    // Takes a pointer so lookups can be chained: a null dictionary from a failed outer lookup
    // gives null, as does a missing key or a value of another type.
    template <class T> const T* memberAs(const Dictionary* dict, const char* key)
    {
        if (!dict)
            return nullptr;
        const Value* value = member(*dict, key);
        return value ? value->as<T>() : nullptr;
    }
    // Integers are tried before floating values, so a duration stored as 60 or as 60.0 both give
    // 60.0; any other type gives none.
    std::optional<double> number(const Dictionary& dict, const char* key)
    {
        if (const auto* i = memberAs<int64_t>(&dict, key))
            return static_cast<double>(*i);
        if (const auto* d = memberAs<double>(&dict, key))
            return *d;
        return std::nullopt;
    }

    // The records under `outer` → `outer` → [ { `record`: {...} } ]; none
    // when the file or any level is missing or of another type.
    std::vector<Dictionary> records(const std::filesystem::path& file, const char* outer, const char* record)
    {
        std::vector<Dictionary> out;
        const auto root = base::readPlistFile(file);
        if (!root)
            return out;
        // The outer key is looked up twice, first for a dictionary at the root, then for the array
        // inside it under the same name; a root that is not a dictionary gives null, which
        // memberAs passes on.
        const auto* list = memberAs<Array>(memberAs<Dictionary>(root->as<Dictionary>(), outer), outer);
        if (!list)
            return out;
        for (const auto& entry : *list)
            if (const auto* r = memberAs<Dictionary>(entry.as<Dictionary>(), record))
                out.push_back(*r);
        return out;
    }

    base::Date startOfDay(base::Date now)
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(now);
        std::tm parts {};
        localtime_r(&t, &parts);
        parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
        // With tm_isdst at -1, mktime works out whether daylight saving applies at midnight
        // instead of copying the flag of the current time.
        parts.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&parts));
    }
}

ClockWatcher::ClockWatcher(platform::Platform& platform)
    : m_platform(platform)
    , m_file(platform.files.home() / "Library" / "Preferences" / (std::string(domain) + ".plist"))
{
    m_poll = base::Timer::schedule(
        platform.mainLoop, base::seconds(pollInterval), true,
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            // The callback holds only a weak_ptr to m_alive, so a tick that comes after the
            // watcher is gone finds it expired and never touches this.
            if (!alive.expired())
                check();
        },
        base::seconds(pollTolerance));
    // Runs before any callback can be set, so this first reading only fills m_timers and m_alarms,
    // and an alarm due in the current minute is already marked as rung.
    check();
}

ClockWatcher::~ClockWatcher() = default;

std::vector<ClockWatcher::Timer> ClockWatcher::readTimers(const std::filesystem::path& file, base::Date now)
{
    using namespace clockwatcher_detail;
    std::vector<Timer> out;
    for (const auto& entry : records(file, "MTTimers", "$MTTimer")) {
        const Dictionary* record = &entry;
        const auto* state = memberAs<int64_t>(record, "MTTimerState");
        const auto* fire = memberAs<base::Date>(
            memberAs<Dictionary>(memberAs<Dictionary>(record, "MTTimerFireTime"), "$MTTimerDate"), "MTTimerTimeDate");
        // Only records in runningState (3) whose fire time is still after now are kept; timers in
        // other states or already past are skipped.
        if (!state || *state != runningState || !fire || *fire <= now)
            continue;
        const auto* id = memberAs<std::string>(record, "MTTimerID");
        // A record without an identifier gets a fresh UUID string; a missing duration falls back
        // to the time left, e.g. a fire time 90 s after now gives a total of 90.
        out.push_back({
            id ? *id : base::uuidString(),
            *fire,
            number(*record, "MTTimerDuration").value_or(std::chrono::duration<double>(*fire - now).count()),
        });
    }
    // Stable, so timers ending at the same moment keep the order they have in the file.
    std::ranges::stable_sort(out, {}, &Timer::end);
    return out;
}

std::vector<ClockWatcher::Alarm> ClockWatcher::readAlarms(const std::filesystem::path& file)
{
    using namespace clockwatcher_detail;
    std::vector<Alarm> out;
    for (const auto& entry : records(file, "MTAlarms", "$MTAlarm")) {
        const Dictionary* record = &entry;
        const auto* enabled = memberAs<int64_t>(record, "MTAlarmEnabled");
        const auto* hour = memberAs<int64_t>(record, "MTAlarmHour");
        const auto* minute = memberAs<int64_t>(record, "MTAlarmMinute");
        // Only alarms whose MTAlarmEnabled is exactly 1 and that have both an hour and a minute
        // count.
        if (!enabled || *enabled != 1 || !hour || !minute)
            continue;
        const auto* id = memberAs<std::string>(record, "MTAlarmID");
        // Without an identifier the key is built from the time, e.g. "7:5" for 07:05, so two such
        // alarms at one time share one ring per day.
        out.push_back(
            {id ? *id : std::to_string(*hour) + ":" + std::to_string(*minute), static_cast<int>(*hour),
             static_cast<int>(*minute)});
    }
    return out;
}

void ClockWatcher::check()
{
    std::error_code error;
    std::optional<std::filesystem::file_time_type> modified = std::filesystem::last_write_time(m_file, error);
    // A missing or unreadable file becomes none, so its appearing or disappearing also counts as a
    // change below.
    if (error)
        modified.reset();
    // If the file is missing on the first check, both sides are none and nothing is read, leaving
    // both lists empty.
    if (modified != m_modified) {
        m_modified = modified;
        auto timers = readTimers(m_file, m_platform.clock.now());
        if (timers != m_timers) {
            m_timers = std::move(timers);
            if (onTimers)
                onTimers(m_timers);
        }
        // Alarms are replaced without a callback; only the ring loop below uses them.
        m_alarms = readAlarms(m_file);
    }

    const auto now = m_platform.clock.now();
    // Iterates over a copy because matching timers are erased from m_timers inside the loop.
    for (const auto ended = m_timers; const auto& timer : ended) {
        if (timer.end > now)
            continue;
        // A timer listed twice under one identifier ends once.
        if (std::erase_if(m_timers, [&](const Timer& t) { return t.id == timer.id; }) == 0)
            continue;
        if (onTimers)
            onTimers(m_timers);
        if (onRing)
            onRing(L("Zamanlayıcı bitti"), false);
    }

    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm parts {};
    localtime_r(&t, &parts);
    // The day is the epoch second of local midnight, so the key below is unique per alarm and
    // calendar day.
    const auto day = std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(clockwatcher_detail::startOfDay(now).time_since_epoch())
            .count());
    for (const auto& alarm : m_alarms) {
        if (alarm.hour != parts.tm_hour || alarm.minute != parts.tm_min)
            continue;
        // The insert fails on a repeat, so the many polls during a matching minute ring only once
        // that day.
        if (!m_rangAlarms.insert(alarm.id + "-" + day).second)
            continue;
        if (onRing)
            onRing(
                base::format(L("Alarm · %@"), {QuickTogglesModule::shortTime(now, m_platform.locale.uses24HourTime())}),
                true);
    }
}

} // namespace irvo
