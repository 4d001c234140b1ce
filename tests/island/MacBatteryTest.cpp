/*
 * Checks how MacBattery turns the power source's battery dictionary into MacBattery::Info, and how
 * a MacBattery object keeps that info current. read() is a static parse of whatever entry the
 * simulated power sources hold. The object reads once when made, then every five seconds only
 * after startUpdating, publishing through an observable that stays silent on equal readings.
 */
#include "island/MacBattery.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class MacBatteryTest : public test::MacFixture {
protected:
    // Replaces the simulated battery entry and runs the loop, so any notification from the change
    // is delivered before the test reads.
    void setEntry(base::Dictionary entry)
    {
        mac->powerSources().setBatteryEntry(base::Value(std::move(entry)));
        mac->runUntilIdle();
    }
    std::optional<MacBattery::Info> read() { return MacBattery::read(mac->powerSources()); }
};

TEST_F(MacBatteryTest, RegistryFixturesGiveTheSnapshot)
{
    using D = base::Dictionary;
    using V = base::Value;
    // One row per dictionary: the expected percent, plus the optional minutes, design capacity and
    // full capacity.
    struct Case {
        const char* name;
        D entry;
        int percent;
        std::optional<int> minutes;
        std::optional<int> design;
        std::optional<int> full;
    };
    // Percent is CurrentCapacity over MaxCapacity scaled to 100 and capped there, so 4100 of 4000
    // gives 100. A zero maximum divides by 1, so 1 gives 100. A missing or non-integer maximum
    // divides by 100, so 42 stays 42. 1 of 8 is 12.5, which rounds to 13.
    const Case cases[] = {
        {"57 of 100", D {{"CurrentCapacity", V(57)}, {"MaxCapacity", V(100)}}, 57, {}, {}, {}},
        {"capped", D {{"CurrentCapacity", V(4100)}, {"MaxCapacity", V(4000)}}, 100, {}, {}, {}},
        {"max 0 divides by 1", D {{"CurrentCapacity", V(1)}, {"MaxCapacity", V(0)}}, 100, {}, {}, {}},
        {"max missing divides by 100", D {{"CurrentCapacity", V(42)}}, 42, {}, {}, {}},
        {"max of another type", D {{"CurrentCapacity", V(42)}, {"MaxCapacity", V("200")}}, 42, {}, {}, {}},
        {"halves round away from zero", D {{"CurrentCapacity", V(1)}, {"MaxCapacity", V(8)}}, 13, {}, {}, {}},
        {"charging, still estimating",
         D {{"CurrentCapacity", V(50)}, {"IsCharging", V(true)}, {"AvgTimeToFull", V(65535)}, {"TimeRemaining", V(90)}},
         50,
         {},
         {},
         {}},
        {"charging, 42 to full",
         D {{"CurrentCapacity", V(50)}, {"IsCharging", V(true)}, {"AvgTimeToFull", V(42)}},
         50,
         42,
         {},
         {}},
        {"on battery uses time remaining",
         D {{"CurrentCapacity", V(50)}, {"AvgTimeToFull", V(42)}, {"TimeRemaining", V(180)}},
         50,
         180,
         {},
         {}},
        {"zero minutes is none", D {{"CurrentCapacity", V(50)}, {"TimeRemaining", V(0)}}, 50, {}, {}, {}},
        {"design capacity nested",
         D {{"CurrentCapacity", V(50)}, {"BatteryData", V(D {{"DesignCapacity", V(6000)}})}},
         50,
         {},
         6000,
         {}},
        {"top-level design capacity wins",
         D {{"CurrentCapacity", V(50)},
            {"DesignCapacity", V(6100)},
            {"BatteryData", V(D {{"DesignCapacity", V(6000)}})}},
         50,
         {},
         6100,
         {}},
        {"raw maximum as the last fallback",
         D {{"CurrentCapacity", V(50)}, {"AppleRawMaxCapacity", V(5400)}},
         50,
         {},
         {},
         5400},
        {"nested nominal before raw",
         D {{"CurrentCapacity", V(50)},
            {"AppleRawMaxCapacity", V(5400)},
            {"BatteryData", V(D {{"NominalChargeCapacity", V(5500)}})}},
         50,
         {},
         {},
         5500},
    };
    // Minutes come from AvgTimeToFull while IsCharging is set and from TimeRemaining otherwise; an
    // AvgTimeToFull of 65535 gives none even with TimeRemaining present, and zero gives none.
    // Design capacity prefers the top-level key over BatteryData's, and full capacity takes
    // BatteryData's NominalChargeCapacity before AppleRawMaxCapacity.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setEntry(c.entry);
        auto info = read();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->percent, c.percent);
        EXPECT_EQ(info->minutesRemaining, c.minutes);
        EXPECT_EQ(info->designCapacity, c.design);
        EXPECT_EQ(info->fullCapacity, c.full);
    }
}

TEST_F(MacBatteryTest, FullEntryFillsEveryField)
{
    // The simulated laptop battery at 64 % and charging. Every optional field has a value, and the
    // whole Info is compared through its equality.
    setEntry(sim::SimPowerSources::laptopBattery(64, true));
    auto info = read();
    ASSERT_TRUE(info);
    MacBattery::Info expected;
    expected.percent = 64;
    expected.isCharging = true;
    expected.isPluggedIn = true;
    expected.minutesRemaining = 72;
    expected.cycleCount = 212;
    expected.designCycleCount = 1000;
    expected.designCapacity = 6075;
    expected.fullCapacity = 5710;
    expected.adapterWatts = 96;
    EXPECT_EQ(*info, expected);
}

TEST_F(MacBatteryTest, UnreadableEntriesGiveNoBattery)
{
    // None of these gives an Info: no entry, an entry that is not a dictionary, no
    // CurrentCapacity, or a CurrentCapacity stored as a double. isAvailable agrees with read in
    // every case.
    const std::optional<base::Value> entries[] = {
        std::nullopt,
        base::Value("not a dictionary"),
        base::Value(base::Dictionary {{"MaxCapacity", base::Value(100)}}),
        base::Value(base::Dictionary {{"CurrentCapacity", base::Value(57.0)}}),
    };
    for (const auto& entry : entries) {
        mac->powerSources().setBatteryEntry(entry);
        EXPECT_FALSE(read());
        EXPECT_FALSE(MacBattery::isAvailable(mac->powerSources()));
    }
    // Wrong types elsewhere are only missing values.
    setEntry(
        {{"CurrentCapacity", base::Value(30)},
         {"CycleCount", base::Value("many")},
         {"AdapterDetails", base::Value(7)}});
    auto info = read();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->cycleCount);
    EXPECT_FALSE(info->adapterWatts);
}

TEST_F(MacBatteryTest, UpdatesEveryFiveSecondsUntilTheOwnerStops)
{
    // The constructor reads once, giving 80 here.
    MacBattery battery(mac->platform());
    ASSERT_TRUE(battery.info.peek());
    EXPECT_EQ(battery.info.peek()->percent, 80);
    int changes = 0;
    auto token = battery.info.observe([&](const auto&) { ++changes; });

    // Made, the model reads once and no more.
    mac->powerSources().setCharge(70);
    // Ten seconds pass with no timer running, so the 70 set above is not seen.
    advance(10);
    EXPECT_EQ(battery.info.peek()->percent, 80);

    // startUpdating reads immediately, which is the only change counted so far.
    battery.startUpdating();
    EXPECT_EQ(battery.info.peek()->percent, 70);
    EXPECT_EQ(changes, 1);
    // Identical readings notify nobody.
    advance(10);
    EXPECT_EQ(changes, 1);
    // The timer started by startUpdating fires every 5 s and 10 s have passed, so the next tick is
    // 5 s from here: nothing at 4.9 s, the new reading at 5.
    mac->powerSources().setCharge(69);
    advance(4.9);
    EXPECT_EQ(battery.info.peek()->percent, 70);
    advance(0.1);
    EXPECT_EQ(battery.info.peek()->percent, 69);
    EXPECT_EQ(changes, 2);

    // A second start reads at once; still one timer.
    mac->powerSources().setCharge(68);
    battery.startUpdating();
    EXPECT_EQ(battery.info.peek()->percent, 68);

    // With the timer invalidated, even an unreadable entry never reaches info, which keeps the
    // last reading.
    battery.timer.invalidate();
    mac->powerSources().setBatteryEntry(std::nullopt);
    advance(20);
    EXPECT_TRUE(battery.info.peek());
}

} // namespace
