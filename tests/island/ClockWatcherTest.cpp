/*
 * Tests ClockWatcher, which reads the Clock app's timer and alarm preferences from a property list
 * in the simulated home folder and reports running timers and rings. The fixture builds that file
 * from nested dictionaries in the shapes the watcher parses, rewrites it with a new modification
 * date each time, and records every onTimers report and onRing call. Tests advance the virtual
 * clock and check when reports and rings arrive: a report when the running timers change or one
 * ends, a ring for each ended timer, a daily ring for each enabled alarm, and nothing from missing
 * or damaged files. The last test checks the countdown and banner that the island, once attached,
 * shows from the Clock's timers.
 */
#include "island/ClockWatcher.h"
#include "IslandFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "base/Plist.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>

using namespace irvo;
using namespace std::chrono_literals;
using base::Array;
using base::Dictionary;
using base::Value;

namespace {

// One onRing call: the text shown and whether an alarm rang rather than a timer.
struct Ring {
    std::string text;
    bool alarm;
    bool operator==(const Ring&) const = default;
};

// The Clock app's preferences as its timer daemon stores them.
class ClockWatcherTest : public test::IslandFixture {
protected:
    std::filesystem::path file() { return home.path() / "Library" / "Preferences" / "com.apple.mobiletimerd.plist"; }
    base::Date now() { return platform().clock.now(); }

    // Builds one timer entry under the $MTTimer wrapper: a state, and optionally an ID, a fire
    // date nested two dictionaries deep, and a duration of any Value type, so tests can pass
    // integers, reals or leave it out. The tests expect state 3 to be reported and state 2 to be
    // left out.
    static Value timer(
        std::optional<std::string> id, int64_t state, std::optional<base::Date> fire,
        std::optional<Value> duration = std::nullopt)
    {
        Dictionary record {{"MTTimerState", Value(state)}};
        if (id)
            record["MTTimerID"] = Value(*id);
        if (fire)
            record["MTTimerFireTime"]
                = Value(Dictionary {{"$MTTimerDate", Value(Dictionary {{"MTTimerTimeDate", Value(*fire)}})}});
        if (duration)
            record["MTTimerDuration"] = *duration;
        return Value(Dictionary {{"$MTTimer", Value(std::move(record))}});
    }
    // Builds one alarm entry under the $MTAlarm wrapper. Enabled is stored as an integer, and the
    // ID can be left out to test the fallback ID.
    static Value alarm(std::optional<std::string> id, int64_t enabled, int64_t hour, int64_t minute)
    {
        Dictionary record {
            {"MTAlarmEnabled", Value(enabled)}, {"MTAlarmHour", Value(hour)}, {"MTAlarmMinute", Value(minute)}};
        if (id)
            record["MTAlarmID"] = Value(*id);
        return Value(Dictionary {{"$MTAlarm", Value(std::move(record))}});
    }
    // Writes the file with a modification date of its own, as a rewrite
    // a moment later would have.
    void write(Array timers, Array alarms = {})
    {
        // Each array sits one level down, inside a dictionary with the same key
        // (MTTimers.MTTimers, MTAlarms.MTAlarms), and the root is written as a binary plist.
        Dictionary root {
            {"MTTimers", Value(Dictionary {{"MTTimers", Value(std::move(timers))}})},
            {"MTAlarms", Value(Dictionary {{"MTAlarms", Value(std::move(alarms))}})},
        };
        writeBytes(base::toBinaryPlist(Value(std::move(root))));
    }
    void writeBytes(const std::string& bytes)
    {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << bytes;
        // m_writes grows with every call, so the nth write is dated n seconds after the real
        // clock's now. That gives each write a different date from the one before, even when no
        // simulated time passes between them.
        std::filesystem::last_write_time(file(), std::filesystem::file_time_type::clock::now() + ++m_writes * 1s);
    }

    // A watcher whose reports land in `reports` and `rings`.
    ClockWatcher& watch()
    {
        // Replaces any earlier watcher. The callbacks capture `this`, so every report and ring is
        // appended to the fixture's vectors.
        watcher = std::make_unique<ClockWatcher>(platform());
        watcher->onTimers = [this](const auto& timers) { reports.push_back(timers); };
        watcher->onRing = [this](const std::string& text, bool alarm) { rings.push_back({text, alarm}); };
        return *watcher;
    }
    // The local hour and minute of a moment.
    static std::pair<int, int> hourMinute(base::Date at)
    {
        // Converts through localtime_r so the hour and minute are in local time, the form in which
        // the alarm entries store them.
        const std::time_t t = std::chrono::system_clock::to_time_t(at);
        std::tm parts {};
        localtime_r(&t, &parts);
        return {parts.tm_hour, parts.tm_min};
    }

    std::unique_ptr<ClockWatcher> watcher;
    std::vector<std::vector<ClockWatcher::Timer>> reports;
    std::vector<Ring> rings;

private:
    int m_writes = 0;
};

TEST_F(ClockWatcherTest, ARunningTimerIsReportedThenEndsWithARing)
{
    watch();
    // Timer "a" is running and ends in 60 s. The paused one must not appear. After the first 2 s
    // poll, "a" is reported with its end now 58 s away and a total of 60.
    write({timer("a", 3, now() + 60s, Value(int64_t {60})), timer("paused", 2, now() + 30s, Value(int64_t {90}))});
    advance(2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::vector<ClockWatcher::Timer> {{"a", now() + 58s, 60}}));

    // At the 60 s mark, "a" ends: an empty report and one timer ring (alarm false). Ten more
    // seconds bring neither another report nor another ring.
    advance(58);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[1].empty());
    EXPECT_EQ(rings, (std::vector<Ring> {{"Zamanlayıcı bitti", false}}));
    advance(10);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(rings.size(), 1u);
}

TEST_F(ClockWatcherTest, RewritesAndTimersEndingTogether)
{
    // Ends at 61, 60 and 300 s. Timer "b" has a real duration of 60.5, which must be kept as it is
    // rather than rounded.
    const Array three {
        timer("a", 3, now() + 61s, Value(int64_t {61})), timer("b", 3, now() + 60s, Value(60.5)),
        timer("c", 3, now() + 300s, Value(int64_t {300}))};
    write(three);
    auto& watcher = watch();
    // Running at creation: stored, reported only with a change or an end.
    ASSERT_EQ(watcher.timers().size(), 3u);
    EXPECT_EQ(watcher.timers()[0].id, "b"); // soonest end first
    EXPECT_EQ(watcher.timers()[0].total, 60.5);
    EXPECT_TRUE(reports.empty());

    // A rewrite with a new date but the same timers must not produce a report.
    write(three);
    advance(2);
    EXPECT_TRUE(reports.empty()); // the same timers again

    // The clock is now 62 s in, past both 60 and 61 s. The last report holds only "c", and each
    // ended timer rings once.
    advance(60); // both end within one poll
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].size(), 1u);
    EXPECT_EQ(rings.size(), 2u);

    // The Clock app rewrites the file as "c" fires: the re-read drops it without a ring.
    mac->advance(237s); // a second before "c" ends; the next poll falls on its end
    write({timer("c", 3, now() + 1s, Value(int64_t {300}))});
    advance(1);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reports.back().empty());
    EXPECT_EQ(rings.size(), 2u);

    // Without identifier or duration: a fresh identifier, and the time left.
    write({timer(std::nullopt, 3, now() + 50s)});
    // readTimers is static and parses a given path at a given moment, apart from any watcher's
    // polling.
    const auto read = ClockWatcher::readTimers(file(), now());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].id.empty());
    EXPECT_EQ(read[0].total, 50);
}

TEST_F(ClockWatcherTest, AnEnabledAlarmRingsOncePerDay)
{
    const auto due = now() + 120s;
    // hourMinute gives the local minute that contains the moment 120 s ahead, which is when the
    // alarms are due.
    const auto [hour, minute] = hourMinute(due);
    write({}, {alarm("wake", 1, hour, minute), alarm("off", 0, hour, minute), alarm(std::nullopt, 1, hour, minute)});
    auto& watcher = watch();
    EXPECT_EQ(watcher.alarms().size(), 2u);
    // The disabled alarm is dropped. The one without an ID gets hour:minute with no zero padding,
    // e.g. "7:5" for 07:05.
    EXPECT_EQ(watcher.alarms()[1].id, std::to_string(hour) + ":" + std::to_string(minute));

    advance(60);
    EXPECT_TRUE(rings.empty());
    // Both enabled alarms ring once the clock is inside their minute, with the same text built
    // from the due time by shortTime in the locale's 12- or 24-hour form.
    advance(62);
    const std::string text = "Alarm · " + QuickTogglesModule::shortTime(due, platform().locale.uses24HourTime());
    EXPECT_EQ(rings, (std::vector<Ring> {{text, true}, {text, true}})); // the two enabled ones
    advance(56); // the rest of that minute
    EXPECT_EQ(rings.size(), 2u);

    // A day later both ring again. Alarms never cause timer reports.
    advance(24 * 3600);
    EXPECT_EQ(rings.size(), 4u); // the next day again
    EXPECT_TRUE(reports.empty());
}

TEST_F(ClockWatcherTest, MissingOrDamagedPreferencesReportNothing)
{
    const auto soon = now() + 10s;
    const auto [hour, minute] = hourMinute(now() + 5s);
    auto& watcher = watch(); // no file yet
    advance(4);
    // Shapes of another type count as missing.
    Dictionary wrongType {{"MTTimers", Value(Array {})}, {"MTAlarms", Value(Dictionary {{"MTAlarms", Value("x")}})}};
    // Empty bytes, plain text, cut-off XML, an array root, wrong-typed containers, and one
    // well-formed file whose every entry breaks one rule. Those entries are a bare string, a
    // non-dictionary record, a timer with no fire date, one that has already ended, one whose
    // state is a string, and an alarm record missing its $MTAlarm wrapper.
    const std::vector<std::string> files {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>MTTimers</key><dict>",
        base::toXmlPlist(Value(Array {})),
        base::toXmlPlist(Value(std::move(wrongType))),
        base::toXmlPlist(Value(Dictionary {
            {"MTTimers",
             Value(Dictionary {
                 {"MTTimers",
                  Value(Array {
                      Value("x"), Value(Dictionary {{"$MTTimer", Value(int64_t {3})}}),
                      timer("no fire date", 3, std::nullopt), timer("ended", 3, now() - 1s),
                      Value(Dictionary {
                          {"$MTTimer",
                           Value(Dictionary {
                               {"MTTimerState", Value("3")},
                               {"MTTimerFireTime",
                                Value(Dictionary {
                                    {"$MTTimerDate",
                                     Value(Dictionary {{"MTTimerTimeDate", Value(soon)}})}})}})}})})}})},
            {"MTAlarms",
             Value(Dictionary {
                 {"MTAlarms", Value(Array {alarm("x", 1, hour, minute).as<Dictionary>()->at("$MTAlarm")})}})}})),
    };
    // Each case is written and polled for 2 s. Afterwards the watcher must hold no timers and no
    // alarms.
    for (const auto& bytes : files) {
        writeBytes(bytes);
        advance(2);
        EXPECT_TRUE(watcher.timers().empty()) << bytes;
        EXPECT_TRUE(watcher.alarms().empty()) << bytes;
    }
    // With the file gone, 20 more seconds of polls must still bring no report and no ring.
    std::filesystem::remove(file());
    advance(20);
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(rings.empty());
    // Nothing written back: the damaged file stays as it was, or absent.
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ClockWatcherTest, TheIslandShowsTheClockTimerAndAnnouncesItsEnd)
{
    const AppContext::Installation installation(platform());
    auto devices = std::make_unique<DeviceStore>(platform());
    auto meter = std::make_unique<InputMeter>(platform());
    auto keepAwake = std::make_unique<KeepAwake>(platform());
    auto battery = std::make_unique<HeadphoneBattery>(platform());
    auto& island = this->island();
    // attach hands the island the objects it needs, and the assertion below requires it to have a
    // Clock watcher afterwards.
    island.attach(*devices, *meter, *keepAwake, *battery);
    ASSERT_NE(island.clock(), nullptr);

    write({timer("a", 3, now() + 30s, Value(120.0)), timer("b", 3, now() + 90s)});
    advance(2);
    // Fields are {end, total, isAlarm, fromClock}. Two seconds into "a"'s 30 s run the end is now
    // + 28 s, with its 120 s duration as the total.
    EXPECT_EQ(island.clockCountdown.peek(), (NotchIsland::Countdown {now() + 28s, 120, false, true}));
    // An own countdown takes precedence in countdown(), yet clockCountdown keeps following the
    // Clock's timers underneath.
    island.start({now() + 600s, 600, false, false});
    EXPECT_FALSE(island.countdown()->fromClock);
    advance(28);
    // After "a" ends, "b" is the soonest timer, at 90 − 30 = 60 s from now.
    EXPECT_TRUE(island.clockCountdown.peek()->end == now() + 60s); // "b" now
    ASSERT_TRUE(island.banner());
    EXPECT_EQ(island.banner()->kind, island::Banner::Kind(island::Banner::Alarm {"Zamanlayıcı bitti", false}));
    EXPECT_EQ(mac->sounds().count("Glass"), 0u); // the Clock app rings its own
    advance(8);
    EXPECT_FALSE(island.banner());
    // The island is dropped while the local objects it was attached to still exist, and pending
    // log lines are written before the test ends.
    dropIsland();
    SupportLog::waitForPendingLines();
}

} // namespace
