/*
 * Tests the island's own countdowns: timers and alarms started on the island, how they end in a
 * ringing alarm banner with a repeating sound, and how they sit beside a countdown mirrored from
 * the Clock app. The helpers build Countdown values as {end, total seconds, isAlarm, fromClock},
 * read the alarm banner when one is shown, and count plays of the Glass sound in the simulated
 * player. countdown() prefers the own countdown over the Clock's. addMinute changes only the own
 * one, and cancelCountdown ends it or, with only the Clock's left, opens the Clock app.
 */
#include "IslandFixture.h"
#include "menu/QuickTogglesModule.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace irvo;
using namespace std::chrono_literals;

namespace {

class CountdownTest : public test::IslandFixture {
protected:
    base::Date now() { return platform().clock.now(); }
    size_t glassPlays() { return mac->sounds().count("Glass"); }
    // base::seconds keeps the fraction, so timerIn(0.5) ends half a second from now with a total
    // of 0.5.
    NotchIsland::Countdown timerIn(double seconds) { return {now() + base::seconds(seconds), seconds, false, false}; }
    static NotchIsland::Countdown clockTimer(base::Date end) { return {end, 300, false, true}; }
    // Null when no banner is shown or the banner is of another kind.
    const island::Banner::Alarm* alarmBanner()
    {
        const auto& banner = island().banner();
        return banner ? std::get_if<island::Banner::Alarm>(&banner->kind) : nullptr;
    }
};

TEST_F(CountdownTest, AnEndedTimerRingsUntilDismissed)
{
    auto& island = this->island();
    ASSERT_NE(island.panel(), nullptr);
    island.start(timerIn(10));
    advance(9.9);
    EXPECT_TRUE(island.ownCountdown.peek());
    EXPECT_EQ(glassPlays(), 0u);

    // The first play comes at the end, then one every 1.4 s. Advancing 3 × 1.4 + 0.01 more covers
    // plays at 10, 11.4, 12.8 and 14.2 s, four in all.
    advance(0.1);
    EXPECT_FALSE(island.ownCountdown.peek()); // gone before the alarm shows
    ASSERT_NE(alarmBanner(), nullptr);
    EXPECT_EQ(alarmBanner()->text, "Zamanlayıcı bitti");
    EXPECT_TRUE(alarmBanner()->ringing);
    EXPECT_EQ(glassPlays(), 1u);

    advance(1.4 * 3 + 0.01);
    EXPECT_EQ(glassPlays(), 4u);
    advance(60); // an untimed banner stays
    EXPECT_NE(alarmBanner(), nullptr);
}

TEST_F(CountdownTest, TheAlarmSoundPlays43Times1_4SecondsApartAndStopsWhenDismissed)
{
    auto& island = this->island();
    island.start(timerIn(0));
    advance(0);
    // The sound stops by itself after 43 plays: 42 gaps of 1.4 s end 58.8 s after the first, well
    // before 100 s.
    advance(100);
    const auto& plays = mac->sounds().plays();
    ASSERT_EQ(plays.size(), 43u);
    EXPECT_EQ(plays[1].at - plays[0].at, base::seconds(1.4));
    EXPECT_FALSE(island.isAlarmSounding());

    // Another banner replacing the alarm does not stop it; dismissing the alarm does.
    mac->sounds().clear();
    island.start(timerIn(1));
    // With plays at 1, 2.4 and 3.8 s, three have been heard. The copied banner replaces the alarm,
    // and the next play 1.4 s later still comes, making four.
    advance(1 + 1.4 * 2);
    island.show(island::Banner::Copied {}, 3);
    advance(1.4);
    EXPECT_EQ(glassPlays(), 4u);
    // A fresh timer rings again. Dismissing its banner stops the sound, and no plays follow in the
    // next 100 s.
    island.start(timerIn(1));
    advance(1);
    island.dismissBanner();
    advance(10);
    EXPECT_FALSE(island.isAlarmSounding());
    mac->sounds().clear();
    advance(100);
    EXPECT_EQ(glassPlays(), 0u);
}

TEST_F(CountdownTest, WithoutAPanelTheSoundStillPlaysAndAMissingSoundPlaysNothing)
{
    // The key is set before island() creates the island, so it is built with no panel. The sound
    // still plays all 43 times with no banner, and once the sound is removed nothing is recorded.
    platform().defaults.set(NotchIsland::enabledKey, false);
    auto& island = this->island();
    ASSERT_EQ(island.panel(), nullptr);
    island.start(timerIn(1));
    advance(100);
    EXPECT_FALSE(island.banner());
    EXPECT_EQ(glassPlays(), 43u);

    mac->sounds().clear();
    mac->sounds().remove("Glass");
    island.start(timerIn(1));
    advance(100);
    EXPECT_TRUE(mac->sounds().plays().empty());
}

TEST_F(CountdownTest, AnAlarmAlreadyPastMovesToTomorrow)
{
    auto& island = this->island();
    // A time one second in the past moves forward a day: end now + 24 h − 1 s, total 86 399 s.
    island.setAlarm(now() - 1s);
    const auto alarm = island.ownCountdown.peek();
    ASSERT_TRUE(alarm);
    EXPECT_TRUE(alarm->isAlarm);
    EXPECT_FALSE(alarm->fromClock);
    EXPECT_EQ(alarm->end, now() + 24h - 1s); // no daylight change on the test's day
    EXPECT_NEAR(alarm->total, 24 * 3600 - 1, 1e-6);

    island.setAlarm(now() + 90s); // in the future: as given
    EXPECT_EQ(island.ownCountdown.peek()->end, now() + 90s);
    advance(90);
    ASSERT_NE(alarmBanner(), nullptr);
    // The banner text comes from the current time through shortTime, in the locale's 12- or
    // 24-hour form.
    EXPECT_EQ(
        alarmBanner()->text, "Alarm · " + QuickTogglesModule::shortTime(now(), platform().locale.uses24HourTime()));
}

TEST_F(CountdownTest, AddMinuteLengthensOnlyTheOwnCountdown)
{
    auto& island = this->island();
    // With only the Clock's countdown set, addMinute does nothing.
    island.clockCountdown = clockTimer(now() + 5min);
    island.addMinute();
    EXPECT_FALSE(island.ownCountdown.peek());

    island.setAlarm(now() + 30s);
    // A 30 s alarm gains 60 s: end and total both become 90 s, and it stays an alarm.
    island.addMinute();
    EXPECT_EQ(island.ownCountdown.peek()->end, now() + 90s);
    EXPECT_TRUE(island.ownCountdown.peek()->isAlarm);
    EXPECT_NEAR(island.ownCountdown.peek()->total, 90, 1e-6);
    advance(60);
    EXPECT_TRUE(island.ownCountdown.peek()); // the old end no longer fires
    advance(30);
    EXPECT_FALSE(island.ownCountdown.peek());
}

TEST_F(CountdownTest, CancelEndsTheOwnCountdownOrOpensTheClockApp)
{
    auto& island = this->island();
    const auto clock = clockTimer(now() + 5min);
    island.clockCountdown = clock;
    island.start(timerIn(60));
    EXPECT_EQ(island.countdown(), island.ownCountdown.peek()); // the own one hides the Clock's
    // The timer view is open so the test can check that it stays open when the Clock's countdown
    // takes over, and closes once nothing is left.
    island.expanded = island::Live::timer();

    island.cancelCountdown();
    EXPECT_FALSE(island.ownCountdown.peek());
    EXPECT_EQ(island.countdown(), clock);
    EXPECT_EQ(island.expanded.peek(), island::Live::timer()); // now showing the Clock's
    EXPECT_TRUE(mac->workspace().openedApplications().empty());
    // 120 s passes the cancelled 60 s end, so no Glass play proves that cancelling also stopped
    // the alarm.
    advance(120);
    EXPECT_EQ(glassPlays(), 0u); // cancelled: no alarm

    island.cancelCountdown(); // only the Clock's: opens the Clock app
    ASSERT_EQ(mac->workspace().openedApplications().size(), 1u);
    EXPECT_EQ(mac->workspace().openedApplications()[0], "/System/Applications/Clock.app");
    EXPECT_EQ(island.clockCountdown.peek(), clock);

    island.clockCountdown = std::nullopt;
    island.start(timerIn(60));
    island.expanded = island::Live::timer();
    island.cancelCountdown();
    EXPECT_FALSE(island.expanded.peek()); // nothing left to show
}

} // namespace
