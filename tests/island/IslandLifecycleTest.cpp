/*
 * Tests NotchIsland from start-up through running. It covers how its switches are read from stored
 * defaults and privacy permissions, how assignments write back, the poll that checks calls and
 * browser players, the front-app watchers, and the level tap that follows the music shown.
 * ObservedPlayer exposes track and playing as Properties so the island can follow their changes.
 * The fixture keeps an Installation for the test's whole span, and its destructor drops the
 * island, waits for pending log lines and only then resets the installation.
 */
#include "IslandFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "audio/AudioProcess.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "island/AppWindowWatcher.h"
#include "menu/HeadphoneBattery.h"
#include "menu/KeepAwake.h"
#include "mixer/LevelTap.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimAudioRender.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// A player whose state the island's observation follows, as real players' does.
class ObservedPlayer final : public IslandPlayer {
public:
    // The browser flag decides whether the island's poll calls updateFromBrowser for this player.
    ObservedPlayer(std::string bundleID, bool browser = false)
        : m_bundleID(std::move(bundleID))
        , m_browser(browser)
    {
    }
    const std::string& bundleID() const override { return m_bundleID; }
    bool hasTrack() const override { return track.get(); }
    bool isPlaying() const override { return playing.get(); }
    base::Date lastChange() const override { return {}; }
    void refreshProgress() override { }
    bool isBrowser() const override { return m_browser; }
    // Records each playing state the poll passes in, so tests can count polls and read their
    // values.
    void updateFromBrowser(bool isPlaying) override { browserPolls.push_back(isPlaying); }

    base::Property<bool> track {false};
    base::Property<bool> playing {false};
    std::vector<bool> browserPolls;

private:
    std::string m_bundleID;
    bool m_browser;
};

class IslandLifecycleTest : public test::IslandFixture {
protected:
    static constexpr const char* spotify = "com.spotify.client";

    IslandLifecycleTest()
        : installation(std::make_unique<AppContext::Installation>(platform()))
    {
    }
    // The island is dropped first and pending log lines are flushed before the installation is
    // reset.
    ~IslandLifecycleTest() override
    {
        dropIsland();
        SupportLog::waitForPendingLines();
        installation.reset();
    }

    std::shared_ptr<ObservedPlayer> addObserved(std::string bundleID, bool browser = false)
    {
        auto p = std::make_shared<ObservedPlayer>(std::move(bundleID), browser);
        players.push_back(p);
        return p;
    }
    // The island with its shared services, polling once a second.
    NotchIsland& attached()
    {
        devices = std::make_unique<DeviceStore>(platform());
        meter = std::make_unique<InputMeter>(platform());
        keepAwake = std::make_unique<KeepAwake>(platform());
        battery = std::make_unique<HeadphoneBattery>(platform());
        island().attach(*devices, *meter, *keepAwake, *battery);
        return island();
    }
    // The audio object IDs of every process with this bundle ID, to compare with the objects a
    // level tap follows.
    std::vector<platform::AudioObjectID> processObjectsOf(const std::string& bundleID)
    {
        std::vector<platform::AudioObjectID> ids;
        for (const auto& p : AudioProcess::all(platform().audio, platform().workspace))
            if (p.bundleID == bundleID)
                ids.push_back(p.objectID);
        return ids;
    }
    std::string log()
    {
        // Waits for queued lines so that the tail includes them.
        SupportLog::waitForPendingLines();
        return SupportLog::tail(50);
    }

    std::unique_ptr<AppContext::Installation> installation;
    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<InputMeter> meter;
    std::unique_ptr<KeepAwake> keepAwake;
    std::unique_ptr<HeadphoneBattery> battery;
};

TEST_F(IslandLifecycleTest, SwitchesAtLaunchFollowTheStoreAndThePermissions)
{
    struct Case {
        const char* name;
        std::function<void(sim::Mac&)> setup;
        bool transfers, seek;
    };
    const std::vector<Case> cases {
        {"fresh store", [](sim::Mac&) {}, false, false},
        {"transfers with Downloads granted",
         [](sim::Mac& m) {
             m.defaults().set(NotchIsland::transfersKey, true);
             m.privacy().setDownloadsFolder(true);
         },
         true, false},
        {"transfers with Downloads denied",
         [](sim::Mac& m) {
             m.defaults().set(NotchIsland::transfersKey, true);
             m.privacy().setDownloadsFolder(false);
         },
         false, false},
        {"seek allowed",
         [](sim::Mac& m) {
             m.defaults().set(NotchIsland::seekKey, true);
             m.privacy().setAutomation(spotify, true);
         },
         false, true},
        {"seek not decided yet", [](sim::Mac& m) { m.defaults().set(NotchIsland::seekKey, true); }, false, false},
        {"seek refused",
         [](sim::Mac& m) {
             m.defaults().set(NotchIsland::seekKey, true);
             m.privacy().setAutomation(spotify, false);
         },
         false, false},
        // The player cannot answer while it is not running: the choice stands.
        {"seek with the player not running",
         [](sim::Mac& m) {
             m.defaults().set(NotchIsland::seekKey, true);
             m.workspace().terminate(*m.workspace().pid(spotify));
         },
         false, true},
    };
    // Each case starts from a new island, no stored switches, undecided permissions and a running
    // Spotify, which the last case terminates.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dropIsland();
        mac->defaults().remove(NotchIsland::transfersKey);
        mac->defaults().remove(NotchIsland::seekKey);
        mac->privacy().setDownloadsFolder(std::nullopt);
        mac->privacy().setAutomation(spotify, std::nullopt);
        if (!mac->workspace().pid(spotify))
            mac->workspace().launch(spotify);
        c.setup(*mac);
        // Making the island after the setup lets it read the world the case prepared.
        auto& island = this->island();
        EXPECT_TRUE(island.isEnabled());
        EXPECT_TRUE(island.showsMusic());
        EXPECT_TRUE(island.showsSiri());
        EXPECT_EQ(island.transfersEnabled(), c.transfers);
        EXPECT_EQ(island.seekEnabled(), c.seek);
        EXPECT_TRUE(mac->privacy().prompts().empty()); // reading never asks
    }
    // What reads as off is not written back until the user changes it.
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::seekKey), true);
}

// Each assignment writes its value to the defaults and runs its follow-up, even when the value
// does not change.
TEST_F(IslandLifecycleTest, EveryAssignmentStoresAndRunsItsFollowUp)
{
    auto& island = this->island();
    mac->defaults().remove(NotchIsland::enabledKey);
    island.panel()->orderOut();
    island.isEnabled = true; // unchanged, still written and placed again
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::enabledKey), true);
    ASSERT_TRUE(island.panel());
    EXPECT_TRUE(island.panel()->isVisible());

    island.transfersEnabled = false;
    island.seekEnabled = true;
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::transfersKey), false);
    EXPECT_EQ(mac->defaults().boolValue(NotchIsland::seekKey), true);
}

// Starting at tick 4, the first poll ticks after Zoom launches are 5 to 8, and the check runs on
// the even ones, 6 and 8.
TEST_F(IslandLifecycleTest, CallCheckRunsOnEvenTicksWhileACallAppRuns)
{
    std::vector<int> checkedAt;
    auto& island = attached();
    island.pollCall = [&](const std::vector<AudioProcess>&) { checkedAt.push_back(island.pollTick()); };
    EXPECT_TRUE(island.isPolling());
    advance(4);
    EXPECT_EQ(island.pollTick(), 4);
    EXPECT_TRUE(checkedAt.empty()); // no call app, no call

    mac->workspace().launch("us.zoom.xos");
    advance(4);
    EXPECT_EQ(checkedAt, (std::vector<int> {6, 8}));

    mac->workspace().terminate(*mac->workspace().pid("us.zoom.xos"));
    island.call = aCall(); // a call still shown keeps the check going
    advance(2);
    // With Zoom gone, the call still shown keeps the check going, so ticks 9 and 10 add only 10.
    EXPECT_EQ(checkedAt, (std::vector<int> {6, 8, 10}));
}

TEST_F(IslandLifecycleTest, BrowserPlayersFollowTheProcessListUntilTheirTrackIsCleared)
{
    auto safari = addObserved("com.apple.Safari", true);
    auto chrome = addObserved("com.google.Chrome", true);
    auto music = addObserved("com.apple.Music");
    attached();
    // Two poll ticks give Safari two polls, both playing.
    advance(2);
    // The default world's Safari plays a video in its web content process.
    EXPECT_EQ(safari->browserPolls, (std::vector<bool> {true, true}));
    EXPECT_TRUE(chrome->browserPolls.empty()); // not running, no track
    EXPECT_TRUE(music->browserPolls.empty()); // not a browser

    // A browser with a track is still polled after it quits, and that poll reports it as not
    // playing.
    safari->track = true;
    mac->workspace().terminate(*mac->workspace().pid("com.apple.Safari"));
    advance(1);
    EXPECT_EQ(safari->browserPolls.back(), false);
    safari->track = false;
    advance(2);
    // Once the track is cleared, the two further ticks add no polls to Safari's three.
    EXPECT_EQ(safari->browserPolls.size(), 3u);
}

// The island makes one watcher per player, in the order the players were added. A player's app is
// in front while it is active with a window that is not minimized.
TEST_F(IslandLifecycleTest, FrontAppWatchersFeedInFront)
{
    mac->privacy().setTrusted(true);
    addObserved(spotify);
    addObserved("com.apple.Music");
    auto& island = this->island();
    ASSERT_EQ(island.watchers().size(), 2u);
    EXPECT_EQ(island.watchers()[1]->bundleID(), "com.apple.Music");
    EXPECT_TRUE(island.inFront().empty());

    auto pid = *mac->workspace().pid(spotify);
    auto window = mac->accessibility().addWindow(pid);
    mac->workspace().activate(pid);
    mac->runUntilIdle();
    EXPECT_EQ(island.inFront(), (std::set<std::string> {spotify}));
    mac->accessibility().setMinimized(window, true);
    mac->runUntilIdle();
    EXPECT_TRUE(island.inFront().empty());
}

TEST_F(IslandLifecycleTest, LevelTapFollowsTheMusicShown)
{
    auto player = addObserved(spotify);
    auto& island = this->island();
    EXPECT_FALSE(island.levelTap());

    player->track = true; // paused: no tap is started for it
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap());

    player->playing = true;
    mac->runUntilIdle();
    ASSERT_TRUE(island.levelTap());
    EXPECT_EQ(island.levelTap()->processObjects(), processObjectsOf(spotify));
    EXPECT_EQ(island.levelTapPlayer(), spotify);
    // The first tap is kept so that later checks can compare identity, not just contents.
    const auto* first = island.levelTap().get();

    // A change of mode that keeps the same processes keeps the running tap.
    island.show(NotchIsland::Banner::Copied {"x"}, std::nullopt);
    mac->runUntilIdle();
    EXPECT_EQ(island.levelTap().get(), first);
    island.dismissBanner();
    mac->runUntilIdle();
    EXPECT_EQ(island.levelTap().get(), first);

    // Paused, still shown: the wave lies flat, so the tap stops and the audio
    // clock goes back to sleep.
    player->playing = false;
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap());
    EXPECT_EQ(island.levelTapPlayer(), std::nullopt);
    EXPECT_FALSE(mac->audio().render().isRendering());

    // Playback again: a new tap on the same processes.
    player->playing = true;
    mac->runUntilIdle();
    ASSERT_TRUE(island.levelTap());
    EXPECT_EQ(island.levelTap()->processObjects(), processObjectsOf(spotify));
    EXPECT_EQ(island.levelTapPlayer(), spotify);

    // Hidden behind a banner, playing music keeps its tap; paused there, it stops.
    const auto* second = island.levelTap().get();
    island.show(NotchIsland::Banner::Copied {"y"}, std::nullopt);
    mac->runUntilIdle();
    EXPECT_EQ(island.levelTap().get(), second);
    player->playing = false;
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap());

    // The music ends: no tap comes back.
    player->track = false;
    island.dismissBanner();
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap());
    EXPECT_EQ(island.levelTapPlayer(), std::nullopt);
}

// When audio capture is denied, no tap is made and the failure is logged with the player's bundle
// ID. A later change of mode tries again.
TEST_F(IslandLifecycleTest, ALevelTapThatCannotBeMadeIsLoggedAndTriedAgain)
{
    mac->privacy().setAudioCaptureResult(1); // audio capture denied
    auto player = addObserved(spotify);
    auto& island = this->island();
    player->track = true;
    player->playing = true;
    mac->runUntilIdle();
    EXPECT_FALSE(island.levelTap());
    EXPECT_NE(log().find("[ada] Dalga ölçülemedi (com.spotify.client): "), std::string::npos);

    // With capture allowed again, showing and dismissing a banner lets the island make the tap.
    mac->privacy().setAudioCaptureResult(0);
    island.show(NotchIsland::Banner::Copied {"x"}, std::nullopt);
    island.dismissBanner();
    mac->runUntilIdle();
    EXPECT_TRUE(island.levelTap());
}

} // namespace
