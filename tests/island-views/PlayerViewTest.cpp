/*
 * Tests the media player views against the simulated machine. The constructor silences Spotify and
 * Music and wraps the Spotify, Music and first browser sources in MediaIslandPlayer objects kept
 * in players. Tests then set a track with updateForTesting (track id, title, artist and length,
 * then whether it is playing and the position). show() mounts a single view in its own host, and
 * settle() lets queued machine work land before the tree is rebuilt.
 */
#include "island-views/PlayerView.h"
#include "island-views/MediaLayer.h"
#include "island/IslandFixture.h"
#include "island/MediaIslandPlayer.h"
#include "media/MediaPlayer.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimWorkspace.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    constexpr const char* spotify = "com.spotify.client";
    constexpr const char* music = "com.apple.Music";

    class PlayerViewTest : public IslandFixture {
    protected:
        PlayerViewTest()
        {
            // Real players without a way to artwork (no network), and apps
            // that make no sound, so no start-up poll makes a track.
            for (const char* app : {spotify, music})
                mac->audio().setRunningOutput(*mac->workspace().pid(app), false);
            for (const auto& source :
                 {MediaPlayer::Source::spotify(), MediaPlayer::Source::music(), MediaPlayer::Source::browsers()[0]})
                players.push_back(std::make_shared<MediaIslandPlayer>(MediaPlayer::make(platform(), source, nullptr)));
        }
        // The result is dereferenced unchecked, so the bundle id must have a player on the island.
        MediaPlayer& player(const char* bundleID) { return *island().mediaPlayer(bundleID); }
        // Each call replaces the previous host, which invalidates any reference taken from it. The
        // default size is 440 by 182.
        ui::Host& show(ui::View view, platform::Size size = {440, 182})
        {
            m_host = std::make_unique<ui::Host>(
                std::move(view), ui::HostOptions {.loop = &loop(), .size = {size.width, size.height}});
            m_host->update();
            return *m_host;
        }
        void settle()
        {
            // The order is the reverse of the island tests: player changes queued on the machine
            // land first, then the view rebuilds over them.
            mac->runUntilIdle();
            m_host->update();
        }
        std::vector<std::string> symbols()
        {
            std::vector<std::string> out;
            // Symbols come back in tree order, so index 1 is the middle, play/pause, button.
            for (auto& node : m_host->root().findAll(ui::Query::type<ControlButton>()))
                out.push_back(node.component<ControlButton>()->symbol);
            return out;
        }
        std::unique_ptr<ui::Host> m_host;
    };

    TEST_F(PlayerViewTest, TimesAndBarHeights)
    {
        // Times are floored and never go below zero: 59.9 shows "0:59" and −4 shows "0:00".
        // Minutes do not roll over into hours, so 3725 s shows "62:05".
        for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>> {
                 {59.9, "0:59"}, {60, "1:00"}, {3725, "62:05"}, {-4, "0:00"}, {0, "0:00"}}) {
            SCOPED_TRACE(seconds);
            EXPECT_EQ(Progress::time(seconds), text);
        }
        // Six equal quiet levels of 0.01 still come out as a rising ramp from 0.2 to 0.575. Next,
        // a full level of 1 stays 1 while tiny and zero levels become 0, and no levels or an empty
        // list give no bars.
        const auto heights = WaveLevels::music(std::vector<float>(6, 0.01f));
        const std::vector<double> expected {0.2, 0.275, 0.375, 0.475, 0.575, 0.575};
        ASSERT_EQ(heights.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(heights[i], expected[i], 1e-6);
        EXPECT_EQ(WaveLevels::music(std::vector<float> {1, 0.000001f, 0}), (std::vector<double> {1, 0, 0}));
        EXPECT_TRUE(WaveLevels::music(std::nullopt).empty());
        EXPECT_TRUE(WaveLevels::music(std::vector<float> {}).empty());
    }

    TEST_F(PlayerViewTest, SeekingFollowsTheSourceAndTheSwitch)
    {
        const MediaPlayer& browser = player("com.apple.Safari");
        // A browser is never seekable, even with the switch on. Spotify is seekable only with the
        // switch, and Music is seekable even without it.
        EXPECT_FALSE(PlayerView::seekable(browser, true));
        EXPECT_FALSE(PlayerView::seekable(player(spotify), false));
        EXPECT_TRUE(PlayerView::seekable(player(spotify), true));
        EXPECT_TRUE(PlayerView::seekable(player(music), false));
    }

    TEST_F(PlayerViewTest, ThePlayerShowsTheTrackAndItsPlayState)
    {
        auto& p = player(music);
        // A 200 s track at 30 s shows "0:30" elapsed and "-2:50" remaining (200 − 30 = 170 s).
        p.updateForTesting({"com.apple.Music:1", "Aria", "Soprano", 200}, true, 30);
        auto& h = show(PlayerView(island(), p));
        EXPECT_TRUE(h.find(ui::Query::text("Aria")));
        EXPECT_TRUE(h.find(ui::Query::text("Soprano")));
        EXPECT_TRUE(h.find(ui::Query::text("0:30")));
        EXPECT_TRUE(h.find(ui::Query::text("-2:50")));
        EXPECT_EQ(symbols(), (std::vector<std::string> {"backward.fill", "pause.fill", "forward.fill"}));
        EXPECT_EQ(
            h.root()
                .findAll(ui::Query::type<ControlButton>())[1]
                .find(ui::Query::role(ui::Role::image))
                .contentTransition(),
            ui::ContentTransition::symbolReplace);
        EXPECT_EQ(h.find(ui::Query::type<AirPlayButton>()).help(), "AirPlay");

        // Tapping the middle button's inner button pauses the player, and its symbol becomes
        // "play.fill".
        h.root().findAll(ui::Query::type<ControlButton>())[1].find(ui::Query::role(ui::Role::button)).tap();
        settle();
        EXPECT_FALSE(p.isPlaying.get());
        EXPECT_EQ(symbols()[1], "play.fill");

        // Unknown length: no bar; a very short one is measured against a second.
        p.updateForTesting({"com.apple.Music:2", "Jingle", "Ad", 0}, false, 0);
        settle();
        EXPECT_FALSE(h.find(ui::Query::type<Progress>()));
        p.updateForTesting({"com.apple.Music:3", "Blip", "Ad", 0.5}, false, 0);
        settle();
        EXPECT_TRUE(h.find(ui::Query::text("-0:01")));
    }

    TEST_F(PlayerViewTest, DraggingTheBarSeeksWhereItEnds)
    {
        auto& p = player(music);
        ASSERT_TRUE(mac->mediaPlayers().play(music, "Aria", "Soprano", 200));
        p.updateForTesting({"com.apple.Music:1", "Aria", "Soprano", 200}, true, 0);
        auto& h = show(Progress(&p, true), {300, 20});
        auto bar = h.find(ui::Query::id(std::string("bar")));
        ASSERT_TRUE(bar);
        const double w = bar.frame().width;
        // The drag goes from the left end to a quarter of the bar, and a quarter of 200 s lands
        // near 50 s.
        bar.drag({0, 7}, {w / 4, 7});
        settle();
        EXPECT_NEAR(p.position.get(), 50, 0.5);
        p.settle();

        // A bar that may not seek ignores the drag.
        auto& fixed = show(Progress(&p, false), {300, 20});
        EXPECT_FALSE(fixed.find(ui::Query::id(std::string("bar"))).hasDragGesture());

        // Past the end: the remaining time stops at zero and the bar is full.
        p.updateForTesting({"com.apple.Music:1", "Aria", "Soprano", 200}, true, 199);
        mac->advance(base::seconds(5));
        settle();
        EXPECT_TRUE(fixed.find(ui::Query::text("-0:00")));
        const auto full = fixed.find(ui::Query::id(std::string("bar")));
        EXPECT_NEAR(fixed.find(ui::Query::id(std::string("fill"))).frame().width, full.frame().width, 0.5);
    }

    TEST_F(PlayerViewTest, TheCoverExpandsWhenCompactAndBringsTheAppForwardWhenExpanded)
    {
        player(music).updateForTesting({"com.apple.Music:1", "Aria", "Soprano", 200}, true, 0);
        const auto compact = island().mode();
        ASSERT_EQ(compact.kind, NotchIsland::Mode::Kind::compact);
        // In compact mode the media layer resolves its player to Music's bundle id.
        EXPECT_EQ(MediaLayer::playerID(island(), compact), std::optional<std::string>(music));
        auto& h = show(MediaLayer(island(), compact, island().size()));
        h.find(ui::Query::id(std::string("artwork"))).tap();
        settle();
        EXPECT_EQ(island().expanded.get(), NotchIsland::Live::media(music));

        // The Finder is brought forward first, so the artwork tap's change of frontmost app can be
        // seen. Tapping in expanded mode keeps it expanded.
        mac->workspace().activate(*mac->workspace().pid("com.apple.finder"));
        mac->runUntilIdle();
        MediaLayer::tapArtwork(island(), island().mode());
        mac->runUntilIdle();
        EXPECT_EQ(mac->workspace().frontmostApplication()->bundleIdentifier, std::optional<std::string>(music));
        EXPECT_EQ(island().expanded.get(), NotchIsland::Live::media(music));
    }

} // namespace
} // namespace irvo::test
