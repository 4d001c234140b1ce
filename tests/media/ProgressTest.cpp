/*
 * Tests how a media player reads track and position from its app and how it seeks, against a
 * simulated Mac. Reads go through a state script whose tab-separated answer applyProgress parses.
 * Seeks go through a script for Spotify. For Music they go through an accessibility slider that
 * MediaSlider finds and caches, with the script as a fallback. Each test builds a player with
 * make, drives it, then calls settle so the player's pending work and the event loop finish before
 * anything is checked.
 */
#include "MediaFixture.h"
#include "media/MediaSlider.h"
#include "sim/SimMediaPlayers.h"
#include "sim/SimWebPages.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class ProgressTest : public test::MediaFixture {
protected:
    // MediaSlider keeps its cached slider between tests, so it is forgotten first. Both players
    // start silenced so each test plays only what it asks for.
    ProgressTest()
    {
        MediaSlider::forget();
        silence(spotify);
        silence(music);
    }
    // Every AppleScript the simulated Mac has run, oldest first. Tests compare its back() or
    // compare its size before and after.
    const std::vector<std::string>& scripts() { return mac->appleEvents().scripts(); }
    // Lets the player finish its pending work, then drains the loop so replies from the simulated
    // apps are applied before any assertion.
    void settle(MediaPlayer& player)
    {
        player.settle();
        loop().runUntilIdle();
    }
};

TEST_F(ProgressTest, TheStateScriptFillsTrackAndPosition)
{
    auto player = make(MediaPlayer::Source::spotify());
    auto started = mac->mediaPlayers().play(spotify, "Song", "Band", 215);
    ASSERT_TRUE(started);
    // Sixty-one simulated seconds of playback, which the refreshed position must report.
    mac->advance(base::seconds(61));
    mac->privacy().setAutomation(spotify, true);
    // The cached track has length 0 and the player is marked paused. The 215 s length and the
    // playing flag can therefore only come from the state script's answer.
    player->updateForTesting({"spotify:mine", "Song", "Band", 0}, false, 0);
    player->refreshProgress();
    settle(*player);
    ASSERT_FALSE(scripts().empty());
    EXPECT_EQ(scripts().back(), sim::SimMediaPlayers::stateScript(spotify));
    EXPECT_EQ(scripts().back(), MediaPlayer::stateScript(MediaPlayer::Source::spotify()));
    // The same title keeps the current identity.
    EXPECT_EQ(*player->track.get(), (MediaPlayer::Track {"spotify:mine", "Song", "Band", 215}));
    EXPECT_NEAR(player->position.get(), 61, 1e-9);
    EXPECT_TRUE(player->isPlaying.get());
}

TEST_F(ProgressTest, UndecidedAutomationReadsNothingAndAsksNothing)
{
    auto player = make(MediaPlayer::Source::music());
    ASSERT_TRUE(mac->mediaPlayers().play(music, "Song", "Band", 215));
    const auto before = scripts().size();
    // Automation for Music was never allowed or denied here, so refreshing must run no script and
    // raise no permission prompt.
    player->refreshProgress();
    settle(*player);
    EXPECT_EQ(scripts().size(), before);
    EXPECT_TRUE(mac->privacy().automationPrompts().empty());
}

TEST_F(ProgressTest, AnswersOfTheWrongShapeChangeNothing)
{
    auto player = make(MediaPlayer::Source::music());
    player->updateForTesting({"com.apple.Music:1", "Old", "Band", 100}, true, 5);
    struct Case {
        std::string answer;
        std::optional<MediaPlayer::Track> track;
        double position;
    };
    // The cases run in order on the same player, so each expected state is what the earlier cases
    // left. A bare "stopped" and a five-field answer leave the track and the 5 s position alone.
    // In the six-field paused answer, "77" becomes the Music id "com.apple.Music:77", the
    // unreadable length gives 0 and 1500 ms gives 1.5 s. A Spotify id is kept whole, and 215000 ms
    // and 61000 ms give 215 s and 61 s.
    const std::vector<Case> cases {
        {"stopped", MediaPlayer::Track {"com.apple.Music:1", "Old", "Band", 100}, 5},
        {"playing\tOld\tBand\t9\t100000", MediaPlayer::Track {"com.apple.Music:1", "Old", "Band", 100}, 5},
        {"paused\tNew\tBand\t77\tlong\t1500", MediaPlayer::Track {"com.apple.Music:77", "New", "Band", 0}, 1.5},
        {"playing\tNewer\tBand\tspotify:track:x\t215000\t61000",
         MediaPlayer::Track {"spotify:track:x", "Newer", "Band", 215}, 61},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        player->applyProgress(c.answer);
        EXPECT_EQ(player->track.get(), c.track);
        EXPECT_DOUBLE_EQ(player->position.get(), c.position);
    }
}

TEST_F(ProgressTest, SeekingByScriptWritesTwoDecimalsAndMovesThePlayer)
{
    auto player = make(MediaPlayer::Source::spotify());
    ASSERT_TRUE(mac->mediaPlayers().play(spotify, "Song", "Band", 200));
    mac->privacy().setAutomation(spotify, true);
    player->updateForTesting({"spotify:a", "Song", "Band", 200}, true, 0);

    struct Case {
        double fraction;
        double position;
        std::string script;
    };
    // The fraction is taken of the 200 s length and written with two decimals. 0.33335 × 200 gives
    // 66.67, while 1.4 and -0.2 are clamped to 200.00 and 0.00.
    const std::vector<Case> cases {
        {0.33335, 66.67, "tell application \"Spotify\" to set player position to 66.67"},
        {1.4, 200, "tell application \"Spotify\" to set player position to 200.00"},
        {-0.2, 0, "tell application \"Spotify\" to set player position to 0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        player->seek(c.fraction);
        EXPECT_NEAR(player->position.get(), c.position, 0.01); // at once, before the app moved
        settle(*player);
        EXPECT_EQ(scripts().back(), c.script);
        EXPECT_NEAR(mac->mediaPlayers().status(spotify).position, c.position, 0.01);
    }

    // A track of unknown length is never seeked.
    const auto count = scripts().size();
    // With length 0 there is nothing to scale the fraction by, so no script runs and the position
    // stays at 3.
    player->updateForTesting({"spotify:b", "Other", "Band", 0}, true, 3);
    player->seek(0.5);
    settle(*player);
    EXPECT_EQ(scripts().size(), count);
    EXPECT_EQ(player->position.get(), 3);
}

TEST_F(ProgressTest, AFailedSeekScriptIsLogged)
{
    auto player = make(MediaPlayer::Source::spotify());
    ASSERT_TRUE(mac->mediaPlayers().play(spotify, "Song", "Band", 200));
    // With automation denied the seek script fails, and its error code must reach the log.
    mac->privacy().setAutomation(spotify, false);
    player->updateForTesting({"spotify:a", "Song", "Band", 200}, true, 0);
    player->seek(0.5);
    settle(*player);
    EXPECT_NE(log().find("Konuma atlanamadı: -1743"), std::string::npos);
}

TEST_F(ProgressTest, MusicSeeksThroughTheSliderThatFitsTheTrackAndKeepsIt)
{
    auto player = make(MediaPlayer::Source::music());
    ASSERT_TRUE(mac->mediaPlayers().play(music, "Song", "Band", 215));
    // A second window in front, with a slider of another range.
    ASSERT_TRUE(mac->webPages().openPage(
        music, "Ekolayzır", sim::SimWebPages::Page {std::nullopt, {sim::SimWebPages::Slider {"Bas", 0, 100, 50}}, 0}));
    player->updateForTesting({"com.apple.Music:1", "Song", "Band", 215}, true, 0);
    const int searches = MediaSlider::searches();

    // Half of the 215 s track is 107.5, a value only the track's slider can hold. The other
    // window's 0–100 slider must stay unwritten, so sliderWrites holds just that one value. This
    // first seek walks the tree once, turns on manual accessibility for Music's process and caches
    // that pid.
    player->seek(0.5);
    settle(*player);
    EXPECT_EQ(mac->webPages().sliderWrites(), std::vector<double> {107.5});
    EXPECT_NEAR(mac->mediaPlayers().status(music).position, 107.5, 1e-6);
    EXPECT_EQ(MediaSlider::searches(), searches + 1);
    EXPECT_TRUE(mac->webPages().manualAccessibility(*mac->workspace().pid(music)));
    EXPECT_EQ(MediaSlider::cachedProcess(), mac->workspace().pid(music));

    // 0.2 × 215 gives 43 s, written through the cached slider.
    player->seek(0.2);
    settle(*player);
    EXPECT_EQ(MediaSlider::searches(), searches + 1); // the cached slider, no new walk
    EXPECT_NEAR(mac->mediaPlayers().status(music).position, 43, 1e-6);
    // While a slider is found, Music never falls back to the position script.
    for (const auto& s : scripts())
        EXPECT_EQ(s.find("set player position"), std::string::npos);
}

TEST_F(ProgressTest, WithoutASliderMusicFallsBackToTheScriptAfterFourSearches)
{
    // Without trust no slider can be found. Automation for Music is allowed, so the script can
    // take over.
    mac->privacy().setTrusted(false);
    mac->privacy().setAutomation(music, true);
    auto player = make(MediaPlayer::Source::music());
    ASSERT_TRUE(mac->mediaPlayers().play(music, "Song", "Band", 215));
    player->updateForTesting({"com.apple.Music:1", "Song", "Band", 215}, true, 0);
    const int searches = MediaSlider::searches();
    const auto before = mac->clock().uptime();
    player->seek(0.5);
    settle(*player);
    // The fallback comes after four searches, with 0.75 s of simulated uptime passing across them.
    // The script then sets 107.50, half of 215.
    EXPECT_EQ(MediaSlider::searches(), searches + 4);
    EXPECT_NEAR(base::toSeconds(mac->clock().uptime() - before), 0.75, 1e-6);
    EXPECT_EQ(scripts().back(), "tell application \"Music\" to set player position to 107.50");
}

TEST_F(ProgressTest, TheDumpListsRolesAndSliders)
{
    ASSERT_TRUE(mac->mediaPlayers().play(music, "Song", "Band", 215));
    const int32_t pid = *mac->workspace().pid(music);
    MediaSlider::dump(platform(), pid); // waits 2 s for the app, while the song plays on
    const auto text = log();
    // After two seconds of playback the slider's value reads 2 against a 215 maximum. The dump
    // also turns on the enhanced user interface for that pid, which is checked last.
    EXPECT_NE(text.find("AX (" + std::to_string(pid) + ") manual=0 enhanced=0 roller: "), std::string::npos);
    EXPECT_NE(text.find("AXSlider=1"), std::string::npos);
    EXPECT_NE(
        text.find(
            "Kaydırıcılar (" + std::to_string(pid)
            + "): slider desc=Şarkı konumu value=2 max=215 settable=true actions=[\"AXIncrement\", \"AXDecrement\"]"),
        std::string::npos);
    EXPECT_TRUE(mac->webPages().enhancedUserInterface(pid));
}

} // namespace
