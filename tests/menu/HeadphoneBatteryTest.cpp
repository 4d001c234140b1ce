/*
 * Tests HeadphoneBattery's parsing of the system profiler's Bluetooth JSON, and its background
 * read cycle on the simulated Mac. The parse tests feed text built by the fixture's output helper
 * straight into the static parse and compare the result with expected Device lists. The other
 * tests drive the reader that MenuFixture creates through refresh, advance and finishRead, and
 * check isReading, lastRead, the published devices and the launched processes. A read is
 * asynchronous: refresh only starts it, and the result reaches devices after finishRead waits for
 * the background work and drains the main loop.
 */
#include "MenuFixture.h"

#include "app/AppLanguage.h"
#include "base/Defaults.h"
#include "sim/Mac.h"

#include <gtest/gtest.h>

using namespace irvo;
using Device = HeadphoneBattery::Device;
using Level = Device::Level;

namespace {

struct HeadphoneBatteryTest : test::MenuFixture {
    // The profiler's output with these connected entries.
    static std::string output(const std::string& connected)
    {
        // Wraps the given comma-separated entries in the data-type array and controller object
        // that the parser walks, so each case spells out only its device_connected entries; an
        // empty argument gives an empty connected list.
        return R"({"SPBluetoothDataType":[{"controller_properties":{},"device_connected":[)" + connected + "]}]}";
    }
    // Counts every process the simulated Mac has launched since the fixture started, so each
    // profiler run that actually starts adds one.
    int launches() { return int(mac->processes().launched().size()); }
};

TEST_F(HeadphoneBatteryTest, TheProfilersOutputGivesTheAudioDevicesWithABatteryHeadphonesFirst)
{
    struct Case {
        const char* name;
        std::string output;
        std::vector<Device> expected;
    };
    // A Device is built as name, whether it sorts with the headphones, then (part, percent) pairs;
    // a lone main battery has an empty part name. In the exclusion case, Klavye is a Keyboard,
    // Hoparlör has no battery, Boş has only an empty or digitless text, Sayı gives a number
    // instead of a string, Taşan overflows, and Bozuk is not an object, so only the AudioVideo
    // device Ses remains. The parts case shows that "7" without a percent sign and "85 %" with a
    // space both count.
    const std::vector<Case> cases = {
        {"a main battery of 100% alone",
         output(R"({"Kulaklık":{"device_batteryLevelMain":"100%","device_minorType":"Headphones"}})"),
         {{"Kulaklık", true, {{"", 100}}}}},
        {"the parts in order left, right, case, main, whatever the keys' order",
         output(R"({"Buds":{"device_batteryLevelCase":"40%","device_batteryLevelRight":"7",)"
                R"("device_batteryLevelLeft":"85 %","device_minorType":"Headphones"}})"),
         {{"Buds", true, {{"Sol", 85}, {"Sağ", 7}, {"Kutu", 40}}}}},
        {"headphones first, each group by name",
         output(R"({"Aardvark":{"device_batteryLevelMain":"50%","device_minorType":"Speaker"}},)"
                R"({"Beta":{"device_batteryLevelMain":"60%","device_minorType":"Headphones"},)"
                R"("Alpha":{"device_batteryLevelMain":"70%","device_minorType":"Headset"}})"),
         {{"Alpha", true, {{"", 70}}}, {"Beta", true, {{"", 60}}}, {"Aardvark", false, {{"", 50}}}}},
        {"not audio, no battery, or a battery text without digits: not listed",
         output(
             R"({"Klavye":{"device_batteryLevelMain":"90%","device_minorType":"Keyboard"}},)"
             R"({"Hoparlör":{"device_minorType":"Speaker"}},)"
             R"({"Boş":{"device_batteryLevelMain":"","device_batteryLevelLeft":"yok","device_minorType":"Headphones"}},)"
             R"({"Sayı":{"device_batteryLevelMain":80,"device_minorType":"Headphones"}},)"
             R"({"Taşan":{"device_batteryLevelMain":"99999999999%","device_minorType":"Headphones"}},)"
             R"({"Ses":{"device_batteryLevelMain":"30%","device_minorType":"AudioVideo"}},)"
             R"({"Bozuk":"değil"})"),
         {{"Ses", false, {{"", 30}}}}},
        {"nothing printed", "", {}},
        {"not JSON", "Bluetooth: açık", {}},
        {"an array at the top", "[]", {}},
        {"no Bluetooth data", R"({"SPAudioDataType":[]})", {}},
        {"an empty data list", R"({"SPBluetoothDataType":[]})", {}},
        {"no connected devices", R"({"SPBluetoothDataType":[{"controller_properties":{}}]})", {}},
        {"connected devices that are not a list of objects",
         R"({"SPBluetoothDataType":[{"device_connected":[{"A":{"device_batteryLevelMain":"5%",)"
         R"("device_minorType":"Headphones"}},"B"]}]})",
         {}},
    };
    for (const auto& k : cases) {
        // Labels any failure with the case name, so the single loop still reports which input
        // broke.
        SCOPED_TRACE(k.name);
        EXPECT_EQ(HeadphoneBattery::parse(k.output), k.expected);
    }

    // The part names are those of the interface language.
    mac->defaults().set(AppLanguage::settingsKey, std::string("en"));
    // With the interface language set to English, the same parse names the parts in English, and
    // only the parts present are listed, still left before case.
    EXPECT_EQ(
        HeadphoneBattery::parse(output(
            R"({"Buds":{"device_batteryLevelLeft":"1%","device_batteryLevelCase":"2%","device_minorType":"Headphones"}})")),
        (std::vector<Device> {{"Buds", true, {{"Left", 1}, {"Case", 2}}}}));
}

TEST_F(HeadphoneBatteryTest, AReadRunsTheSystemProfilerOffTheMainThreadAndPublishesItsDevices)
{
    // The simulated Bluetooth stack hands these devices to the profiler, and its Main, Left, Right
    // and Case parts become the percentages in the result.
    mac->bluetooth().setDevices({
        {"Stüdyo Hoparlörü", "Speaker", {{"Main", "64%"}}},
        {"Kablosuz Kulaklık", "Headphones", {{"Left", "82%"}, {"Right", "78%"}, {"Case", "45%"}}},
    });
    int changes = 0;
    // The subscription lives to the end of the test, so changes counts every publication of the
    // list.
    auto sub = battery->devices.observe([&](const auto&) { ++changes; });
    // No read has run yet, so even an unforced refresh starts one at once.
    battery->refresh(false);
    EXPECT_TRUE(battery->isReading());
    EXPECT_TRUE(battery->devices.peek().empty()) << "the result comes later";
    finishRead();
    EXPECT_FALSE(battery->isReading());
    EXPECT_EQ(battery->lastRead(), mac->clock().now());
    // The headphones come first even though the simulated stack lists the speaker first.
    EXPECT_EQ(
        battery->devices.peek(),
        (std::vector<Device> {
            {"Kablosuz Kulaklık", true, {{"Sol", 82}, {"Sağ", 78}, {"Kutu", 45}}},
            {"Stüdyo Hoparlörü", false, {{"", 64}}},
        }));
    const auto launched = mac->processes().launched();
    // Exactly one profiler launch, with the JSON output flag, shows that one refresh starts one
    // process.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].executable, "/usr/sbin/system_profiler");
    EXPECT_EQ(launched[0].arguments, (std::vector<std::string> {"SPBluetoothDataType", "-json"}));

    // The same list again notifies nobody.
    battery->refresh(true);
    finishRead();
    EXPECT_EQ(changes, 1);
}

TEST_F(HeadphoneBatteryTest, UnforcedReadsWaitTwentySecondsAndNoReadStartsWhileOneRuns)
{
    battery->refresh(false);
    // Even a forced refresh is dropped while a read is running, so only one process starts.
    battery->refresh(true); // a read runs: ignored
    finishRead();
    EXPECT_EQ(launches(), 1);

    // Exactly 20 s after the last read is not enough; only a gap of more than 20 s lets an
    // unforced refresh start.
    advance(20);
    battery->refresh(false);
    EXPECT_FALSE(battery->isReading()) << "20 s after the last read";
    EXPECT_EQ(launches(), 1);

    // A forced refresh ignores the 20 s wait.
    battery->refresh(true);
    finishRead();
    EXPECT_EQ(launches(), 2) << "forced";

    // Measured from the forced read's completion, 20.1 s is past the limit, so this unforced read
    // runs.
    advance(20.1);
    battery->refresh(false);
    finishRead();
    EXPECT_EQ(launches(), 3) << "more than 20 s after the last read";
}

TEST_F(HeadphoneBatteryTest, AFailedReadEmptiesTheListAndCountsAsARead)
{
    battery->refresh(true);
    finishRead();
    // The default simulated Mac has one headphone device, so a good read lists exactly one.
    ASSERT_EQ(battery->devices.peek().size(), 1u) << "the simulated Mac's own headphones";

    // With launches failing, the read publishes an empty list instead of keeping the old one, and
    // still stamps lastRead with the current time.
    mac->processes().setLaunchFails(true);
    battery->refresh(true);
    finishRead();
    EXPECT_TRUE(battery->devices.peek().empty());
    EXPECT_EQ(battery->lastRead(), mac->clock().now());
    // Because the failure counted as a read, an unforced refresh right after it waits like after
    // any other read.
    battery->refresh(false);
    EXPECT_FALSE(battery->isReading()) << "throttled like any read";
}

// A profiler that never finishes would otherwise keep every later read out.
TEST_F(HeadphoneBatteryTest, AProfilerThatHangsIsEndedAfterThirtySecondsAsAFailedRead)
{
    battery->refresh(true);
    finishRead();
    ASSERT_FALSE(battery->devices.peek().empty());

    // From here the profiler never finishes on its own; only the 30 s limit ends the read.
    mac->bluetooth().setProfilerHangs(true);
    const auto started = mac->clock().now();
    battery->refresh(true);
    // At 29.9 s the read is still running and the previous list is kept.
    advance(29.9);
    EXPECT_TRUE(battery->isReading());
    EXPECT_FALSE(battery->devices.peek().empty());
    // At 30.1 s the read has been ended as a failure: the list is emptied, and lastRead is exactly
    // start plus 30 s, not the moment of this check.
    advance(0.2);
    EXPECT_FALSE(battery->isReading());
    EXPECT_TRUE(battery->devices.peek().empty());
    EXPECT_EQ(battery->lastRead(), started + base::seconds(30.0));
    // The child was ended: its thread is free, and its late result is dropped.
    finishRead();
    EXPECT_TRUE(battery->devices.peek().empty());

    // A normal forced read afterwards succeeds, so the ended read no longer blocks new ones.
    mac->bluetooth().setProfilerHangs(false);
    battery->refresh(true);
    finishRead();
    EXPECT_EQ(battery->devices.peek().size(), 1u);
}

TEST_F(HeadphoneBatteryTest, DestroyingTheReaderEndsAHungProfiler)
{
    mac->bluetooth().setProfilerHangs(true);
    battery->refresh(true);
    // The test passes only if reset returns while the profiler hangs and the following drain of
    // the main loop completes.
    battery.reset(); // returns: the child is killed and its thread joined
    mac->runUntilIdle();
}

} // namespace
