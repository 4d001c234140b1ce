/*
 * Tests the banners the island raises by itself once attached to a device store, input meter,
 * keep-awake controller and headphone battery reader. These are charging when the adapter comes in
 * after a known battery state, a new Bluetooth output whose battery levels fill in later, and
 * keep-awake changes. Tests change the fake Mac's power sources, audio hardware and Bluetooth
 * list, let runUntilIdle() deliver the notifications, and use advance() to time each banner out.
 * The battery reader works in the background, so tests wait for it and run the loop again before
 * reading the banner.
 */
#include "IslandFixture.h"
#include "app/AppContext.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "sim/SimAudioHardware.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

namespace hal = platform::hal;
using Banner = island::Banner;

class AnnouncementsTest : public test::IslandFixture {
protected:
    // Drops the island while the stores it is attached to still exist. The members below are
    // destroyed only after this body returns, and the fixture base after them.
    ~AnnouncementsTest() override { dropIsland(); }

    // Creates the four stores, attaches the island and runs the loop so their first states arrive
    // before the test acts. The Bluetooth outputs present at this point form the known baseline.
    NotchIsland& attached()
    {
        devices = std::make_unique<DeviceStore>(platform());
        meter = std::make_unique<InputMeter>(platform());
        keepAwake = std::make_unique<KeepAwake>(platform());
        battery = std::make_unique<HeadphoneBattery>(platform());
        island().attach(*devices, *meter, *keepAwake, *battery);
        mac->runUntilIdle();
        return island();
    }
    void power(bool plugged)
    {
        mac->powerSources().setPluggedIn(plugged);
        mac->runUntilIdle();
    }
    // The current banner's kind if it holds K. It is nullptr when there is no banner or the banner
    // holds another kind, so a test can both check and read it.
    template <class K> const K* shown()
    {
        const auto& b = island().banner();
        return b ? std::get_if<K>(&b->kind) : nullptr;
    }
    static sim::DeviceSpec bluetoothOutput(std::string uid, std::string name)
    {
        return sim::DeviceSpec::speakers(std::move(uid), std::move(name), hal::transport::bluetooth);
    }

    AppContext::Installation installation {platform()};
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<InputMeter> meter;
    std::unique_ptr<KeepAwake> keepAwake;
    std::unique_ptr<HeadphoneBattery> battery;
};

TEST_F(AnnouncementsTest, PluggingInFromBatteryShowsTheChargeForThreeAndAHalfSeconds)
{
    auto& isl = attached();
    // The fake power source starts on AC.
    EXPECT_EQ(isl.pluggedIn(), true);

    power(false);
    EXPECT_EQ(isl.pluggedIn(), false);
    EXPECT_FALSE(isl.banner());
    mac->powerSources().setCharge(64);
    mac->runUntilIdle();
    EXPECT_FALSE(isl.banner()) << "a charge change on battery";

    power(true);
    ASSERT_TRUE(shown<Banner::Charging>());
    EXPECT_EQ(shown<Banner::Charging>()->percent, 64);
    EXPECT_EQ(isl.pluggedIn(), true);
    // Still up 3.4 s after plugging in and gone 0.1 s later, so the banner lasts 3.5 s.
    advance(3.4);
    EXPECT_TRUE(isl.banner());
    advance(0.1);
    EXPECT_FALSE(isl.banner());

    // Already on AC: a charge change announces nothing.
    mac->powerSources().setCharge(65);
    mac->runUntilIdle();
    EXPECT_FALSE(isl.banner());
}

TEST_F(AnnouncementsTest, OnlyTheStepFromKnownBatteryToACIsAnnounced)
{
    auto& isl = attached();
    // Unknown, then AC: no banner.
    mac->powerSources().setInfoUnavailable(true);
    mac->runUntilIdle();
    // While power info cannot be read the state is nullopt. Leaving that unknown state for AC is
    // not a step from battery, so nothing is announced.
    EXPECT_EQ(isl.pluggedIn(), std::nullopt);
    mac->powerSources().setInfoUnavailable(false);
    mac->runUntilIdle();
    EXPECT_EQ(isl.pluggedIn(), true);
    EXPECT_FALSE(isl.banner());

    // On battery, then the battery cannot be read as the adapter comes in.
    power(false);
    // The state says battery, but with no battery entry there is no charge to show when AC comes
    // in, so there is no banner, though pluggedIn still updates.
    mac->powerSources().setBatteryEntry(std::nullopt);
    power(true);
    EXPECT_FALSE(isl.banner());
    EXPECT_EQ(isl.pluggedIn(), true);
}

TEST_F(AnnouncementsTest, StateFollowsThePowerEvenWithoutAPanel)
{
    // Disabled, the island still follows power changes but raises no banner.
    island().isEnabled = false;
    auto& isl = attached();
    power(false);
    EXPECT_EQ(isl.pluggedIn(), false);
    power(true);
    EXPECT_EQ(isl.pluggedIn(), true);
    EXPECT_FALSE(isl.banner());
}

TEST_F(AnnouncementsTest, ANewBluetoothOutputIsAnnouncedAndItsLevelsFillTheSameBanner)
{
    // Connected before the island looks: the baseline, never announced.
    mac->audio().plug(bluetoothOutput("OLD-SPEAKER", "Salon Hoparlörü"));
    auto& isl = attached();
    // Only the output present at attach time is known.
    EXPECT_EQ(isl.knownBluetoothOutputs(), (std::set<std::string> {"OLD-SPEAKER"}));

    mac->bluetooth().setDevices({{"Ayşe'nin AirPods Pro", "Headphones", {{"Left", "80%"}, {"Right", "75%"}}}});
    mac->audio().plug(bluetoothOutput("PODS", "Ayşe'nin AirPods Pro"));
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::Airpods>());
    // The banner appears at once without levels, with the symbol chosen from the name.
    EXPECT_EQ(*shown<Banner::Airpods>(), (Banner::Airpods {"Ayşe'nin AirPods Pro", "airpodspro", {}}));
    const std::string id = isl.banner()->id;
    EXPECT_TRUE(battery->isReading()) << "a forced read of the headphone batteries";

    // After the background read, the same banner (same id) gains the levels, with Left and Right
    // given as Sol and Sağ.
    advance(2);
    battery->waitForBackgroundWork();
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(isl.banner()->id, id);
    EXPECT_EQ(
        shown<Banner::Airpods>()->levels, (std::vector<island::HeadphoneBatteryLevel> {{"Sol", 80}, {"Sağ", 75}}));
    // The banner's time was not restarted by the update.
    advance(2.9);
    // 2 + 2.9 s after it appeared the banner is still up, and it is gone at 5 s: the update kept
    // the original timer.
    EXPECT_TRUE(isl.banner());
    advance(0.1);
    EXPECT_FALSE(isl.banner());
}

TEST_F(AnnouncementsTest, AProfilerListWithoutTheHeadphonesLeavesTheBannerBare)
{
    auto& isl = attached();
    // A forced read first, so the read the plug triggers returns the same list.
    battery->refresh(true);
    battery->waitForBackgroundWork();
    mac->runUntilIdle();
    // The same list as before: `devices` does not change, nothing fills in.
    mac->audio().plug(bluetoothOutput("BEATS", "Maxi Beats"));
    mac->runUntilIdle();
    battery->waitForBackgroundWork();
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(*shown<Banner::Airpods>(), (Banner::Airpods {"Maxi Beats", "airpodsmax", {}}));

    // A list that changes but lacks these headphones: still bare.
    mac->bluetooth().setDevices({{"Başka Kulaklık", "Headphones", {{"Main", "50%"}}}});
    mac->audio().plug(bluetoothOutput("SPEAKER", "Mutfak"));
    mac->runUntilIdle();
    battery->waitForBackgroundWork();
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(*shown<Banner::Airpods>(), (Banner::Airpods {"Mutfak", "headphones", {}}));
    // Both new outputs, Maxi Beats and Mutfak, are now known beside none from the baseline.
    EXPECT_EQ(isl.knownBluetoothOutputs().size(), 2u);
}

TEST_F(AnnouncementsTest, OnlyTheFirstOfSeveralNewOutputsAndNoInputsAreAnnounced)
{
    auto& isl = attached();
    auto microphone = sim::DeviceSpec::microphone("BT-MIC", "Yaka Mikrofonu", hal::transport::bluetoothLE);
    mac->audio().plug(std::move(microphone));
    mac->runUntilIdle();
    EXPECT_FALSE(isl.banner()) << "no output streams";

    mac->audio().plug(bluetoothOutput("FIRST", "AirPods"));
    mac->audio().plug(bluetoothOutput("SECOND", "Beats Studio"));
    mac->runUntilIdle();
    // Two new outputs in one pass: only the first raises a banner.
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(shown<Banner::Airpods>()->name, "AirPods");
    EXPECT_EQ(shown<Banner::Airpods>()->symbol, "airpods.gen3");

    // Gone and back: new again.
    isl.dismissBanner();
    mac->audio().unplug(std::string("FIRST"));
    mac->runUntilIdle();
    EXPECT_FALSE(isl.banner());
    // An unplugged output is forgotten, so plugging it back in is announced again.
    mac->audio().replug("FIRST");
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(shown<Banner::Airpods>()->name, "AirPods");
}

TEST_F(AnnouncementsTest, HeadphoneSymbolsByName)
{
    // Matching ignores case, and Max wins over Beats: Maxi Beats gives airpodsmax, not
    // beats.headphones. A name with Pro gives airpodspro, Powerbeats PRO included.
    const std::pair<const char*, const char*> cases[] = {
        {"AirPods Max", "airpodsmax"},     {"Maxi Beats", "airpodsmax"},       {"AirPods Pro", "airpodspro"},
        {"Ali's AIRPODS", "airpods.gen3"}, {"Beats Solo", "beats.headphones"}, {"Sony WH-1000", "headphones"},
        {"Powerbeats PRO", "airpodspro"},
    };
    for (const auto& [name, symbol] : cases)
        EXPECT_EQ(NotchIsland::symbol(name), symbol) << name;
}

TEST_F(AnnouncementsTest, DemoAirPodsCarryTheirLevelsWithoutARead)
{
    auto& isl = attached();
    // The demo banner carries fixed levels, so the battery reader is never asked.
    isl.demoAirPods();
    ASSERT_TRUE(shown<Banner::Airpods>());
    EXPECT_EQ(
        *shown<Banner::Airpods>(),
        (Banner::Airpods {"AirPods Pro", "airpodspro", {{"Sol", 82}, {"Sağ", 78}, {"Kutu", 45}}}));
    EXPECT_FALSE(battery->isReading());
}

TEST_F(AnnouncementsTest, KeepAwakeChangesShowOneBannerWithTheFinalState)
{
    auto& isl = attached();
    keepAwake->start(60);
    mac->runUntilIdle();
    ASSERT_TRUE(shown<Banner::KeepAwake>());
    EXPECT_EQ(*shown<Banner::KeepAwake>(), (Banner::KeepAwake {true, "1 saat"}));
    const std::string first = isl.banner()->id;

    // A restart stops, then starts: one banner with the final state.
    keepAwake->start(std::nullopt);
    mac->runUntilIdle();
    // Starting again with a new duration stops then starts, and the final banner gets a new id.
    // The extra runUntilIdle shows that no later banner replaces it.
    EXPECT_NE(isl.banner()->id, first);
    EXPECT_EQ(*shown<Banner::KeepAwake>(), (Banner::KeepAwake {true, "Süresiz"}));
    const std::string second = isl.banner()->id;
    mac->runUntilIdle();
    EXPECT_EQ(isl.banner()->id, second);

    keepAwake->stop();
    mac->runUntilIdle();
    EXPECT_EQ(*shown<Banner::KeepAwake>(), (Banner::KeepAwake {false, "Kapalı"}));
    // After stop, the Kapalı banner is gone within 2.2 s.
    advance(2.2);
    EXPECT_FALSE(isl.banner());
}

} // namespace
