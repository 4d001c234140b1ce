/*
 * Tests the media player model against simulated notifications, audio, windows and key events:
 * which sources exist and in what order, how notification keys become a track, playing state and
 * position, how elapsed time runs, how the start-up poll fills a track from the window title and
 * then stops, and how play, pause and skip post system-defined key events. Tests advance the
 * simulated clock to move dates and fire timers.
 */
#include "MediaFixture.h"
#include "platform/SystemDefinedEvent.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

using Track = MediaPlayer::Track;
using Info = MediaPlayer::UserInfo;

class MediaPlayerTest : public test::MediaFixture {
protected:
    base::Date now() { return mac->clock().now(); }
    base::Date ago(double s) { return now() - base::seconds(s); }
    // The data1 words of the system-defined events the app posted.
    std::vector<int64_t> postedKeys()
    {
        std::vector<int64_t> out;
        for (const auto& event : mac->events().posted())
            if (auto key = platform::SystemDefinedEvent::from(event))
                out.push_back(key->data1);
        return out;
    }
};

TEST_F(MediaPlayerTest, NinePlayersInTheIslandsOrder)
{
    std::vector<std::string> ids;
    for (const auto& s : MediaPlayer::Source::all())
        ids.push_back(s.bundleID);
    // The order is checked exactly: Spotify, Music, then the seven browsers.
    EXPECT_EQ(
        ids,
        (std::vector<std::string> {
            "com.spotify.client", "com.apple.Music", "com.apple.Safari", "com.google.Chrome",
            "company.thebrowser.Browser", "com.microsoft.edgemac", "com.brave.Browser", "org.mozilla.firefox",
            "com.operasoftware.Opera"}));
    const auto spotify = MediaPlayer::Source::spotify();
    // Spotify reports its position in a notification key and can name a track from its window;
    // Music has no position key but offers an accessible slider.
    EXPECT_EQ(spotify.positionKey, "Playback Position");
    EXPECT_TRUE(spotify.titleFromWindow);
    const auto music = MediaPlayer::Source::music();
    EXPECT_EQ(music.idKey, "PersistentID");
    EXPECT_FALSE(music.positionKey);
    EXPECT_TRUE(music.accessibleSlider);

    // A browser hears no player notification and does not poll, but its
    // app quitting still clears it.
    auto safari = make(MediaPlayer::Source::browsers().front());
    EXPECT_FALSE(safari->isPollRunning());
    EXPECT_FALSE(safari->track.get()) << "the browser's sound alone makes no track";
    // A track set directly is enough to show that the app terminating clears it.
    safari->updateForTesting({"web:Video", "Video", "Safari", 60}, true, 0);
    ASSERT_TRUE(mac->workspace().terminate(*mac->workspace().pid("com.apple.Safari")));
    mac->runUntilIdle();
    EXPECT_FALSE(safari->track.get());
    // Music, unlike a browser, starts its poll when made.
    EXPECT_TRUE(make(MediaPlayer::Source::music())->isPollRunning());
}

TEST_F(MediaPlayerTest, ElapsedRunsWhilePlayingWithinTheTrack)
{
    silence(music);
    auto player = make(MediaPlayer::Source::music());
    // Elapsed is the position plus the time since the update while playing, kept between 0 and the
    // duration, and 0 when the duration is unknown: 10 + 5 = 15, but a 12 s track stops at 12.
    struct Case {
        const char* name;
        double duration;
        bool playing;
        double position;
        double expected;
    } cases[] = {
        {"playing, 5 s after 10 s", 200, true, 10, 15}, {"capped at the duration", 12, true, 10, 12},
        {"paused stays put", 200, false, 10, 10},       {"a negative position reads 0", 200, false, -3, 0},
        {"unknown duration reads 0", 0, true, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->updateForTesting({"com.apple.Music:1", "T", "A", c.duration}, c.playing, c.position);
        // Each case reads elapsed 5 s after its own update.
        advance(5);
        EXPECT_DOUBLE_EQ(player->elapsed(now()), c.expected);
    }
}

TEST_F(MediaPlayerTest, NotificationsBecomeTheTrackAndState)
{
    auto spotifyPlayer = make(MediaPlayer::Source::spotify());
    auto musicPlayer = make(MediaPlayer::Source::music());
    auto& center = mac->distributedNotifications();

    // Duration comes in milliseconds, so 200000 becomes 200 s; the position key is already in
    // seconds.
    center.post(
        "com.spotify.client.PlaybackStateChanged",
        Info {
            {"Player State", "Playing"},
            {"Track ID", "spotify:track:4uLU6hMCjMI75M1A2tKUQC"},
            {"Name", "Song"},
            {"Artist", "Band"},
            {"Duration", int64_t(200000)},
            {"Playback Position", 12.5}});
    EXPECT_EQ(spotifyPlayer->track.get(), (Track {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", "Song", "Band", 200}));
    EXPECT_TRUE(spotifyPlayer->isPlaying.get());
    EXPECT_DOUBLE_EQ(spotifyPlayer->position.get(), 12.5);
    EXPECT_EQ(spotifyPlayer->lastChange.get(), now());

    // A number as the identifier, and the second display line as the artist.
    center.post(
        "com.apple.Music.playerInfo",
        Info {
            {"Player State", "Playing"},
            {"PersistentID", int64_t(1234)},
            {"Name", "Aria"},
            {"Display Line 1", "Soprano"},
            {"Total Time", 90000.0}});
    // Total Time is also in milliseconds, so 90000.0 gives 90 s, and the id becomes
    // com.apple.Music: plus the number.
    EXPECT_EQ(musicPlayer->track.get(), (Track {"com.apple.Music:1234", "Aria", "Soprano", 90}));
    EXPECT_DOUBLE_EQ(musicPlayer->position.get(), 0);

    // Music has no position key: the same track keeps its running position.
    advance(7);
    center.post(
        "com.apple.Music.playerInfo",
        Info {
            {"Player State", "Paused"},
            {"PersistentID", int64_t(1234)},
            {"Name", "Aria"},
            {"Display Line 1", "Soprano"},
            {"Total Time", 90000.0}});
    EXPECT_FALSE(musicPlayer->isPlaying.get());
    // Without a position key, the paused position is the time played since the last update: 7 s.
    EXPECT_DOUBLE_EQ(musicPlayer->position.get(), 7);

    // Only the state: the track stays, paused where it stood.
    advance(3);
    center.post("com.spotify.client.PlaybackStateChanged", Info {{"Player State", "Paused"}});
    EXPECT_EQ(spotifyPlayer->track.get()->id, "spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    EXPECT_FALSE(spotifyPlayer->isPlaying.get());
    // The position runs on from 12.5 s for the 10 s since, 7 + 3, so pausing fixes it at 22.5.
    EXPECT_DOUBLE_EQ(spotifyPlayer->position.get(), 22.5);
    EXPECT_EQ(spotifyPlayer->positionDate.get(), now());

    // "Stopped" clears even with a title.
    center.post("com.spotify.client.PlaybackStateChanged", Info {{"Player State", "Stopped"}, {"Name", "Song"}});
    EXPECT_FALSE(spotifyPlayer->track.get());
    EXPECT_FALSE(spotifyPlayer->isPlaying.get());

    // Only the state, no track yet: the app's name stands in.
    center.post("com.spotify.client.PlaybackStateChanged", Info {{"Player State", "Playing"}});
    // With no track ever named, the id is the bundle id plus ":?" and the title is the app's name.
    EXPECT_EQ(spotifyPlayer->track.get(), (Track {"com.spotify.client:?", "Spotify", "", 0}));
    EXPECT_TRUE(spotifyPlayer->isPlaying.get());

    // Values of the wrong type count as absent; a title without an id names the track.
    center.post(
        "com.apple.Music.playerInfo",
        Info {{"Player State", "Playing"}, {"Name", "Radio"}, {"Artist", int64_t(5)}, {"Total Time", "long"}});
    // Without an id the title names the track, giving com.apple.Music:Radio; the numeric artist
    // and the text duration are dropped.
    EXPECT_EQ(musicPlayer->track.get(), (Track {"com.apple.Music:Radio", "Radio", "", 0}));
}

TEST_F(MediaPlayerTest, TheNotificationKeysAreLoggedOncePerPlayer)
{
    auto player = make(MediaPlayer::Source::music());
    auto& center = mac->distributedNotifications();
    center.post("com.apple.Music.playerInfo", Info {{"Player State", "Paused"}});
    // The key list is logged only for a notification with more than one key, and once per player:
    // the later notification with other keys adds no second line.
    EXPECT_EQ(log().find("bildirimi"), std::string::npos) << "a single key is not logged";
    center.post("com.apple.Music.playerInfo", Info {{"Player State", "Playing"}, {"Name", "A"}, {"Artist", "B"}});
    center.post("com.apple.Music.playerInfo", Info {{"Player State", "Playing"}, {"Name", "C"}, {"Total Time", 1.0}});
    const auto text = log();
    EXPECT_NE(text.find("com.apple.Music bildirimi: Artist, Name, Player State"), std::string::npos) << text;
    EXPECT_EQ(text.find("bildirimi"), text.rfind("bildirimi"));
}

TEST_F(MediaPlayerTest, UnchangedUpdatesStillMoveTheDates)
{
    silence(music);
    auto player = make(MediaPlayer::Source::music());
    const Track track {"com.apple.Music:1", "T", "A", 100};
    player->updateForTesting(track, false, 4);
    int trackChanges = 0;
    // An identical update fires no track observer but still moves positionDate and lastChange to
    // now.
    auto watch = player->track.observe([&](const auto&) { ++trackChanges; });
    advance(2);
    player->updateForTesting(track, false, 4);
    EXPECT_EQ(trackChanges, 0);
    EXPECT_EQ(player->positionDate.get(), now());
    EXPECT_EQ(player->lastChange.get(), now());
}

TEST_F(MediaPlayerTest, QuittingAnAppClearsOnlyItsPlayer)
{
    auto spotifyPlayer = make(MediaPlayer::Source::spotify());
    auto musicPlayer = make(MediaPlayer::Source::music());
    spotifyPlayer->updateForTesting({"spotify:track:a", "S", "B", 100}, true, 1);
    musicPlayer->updateForTesting({"com.apple.Music:1", "M", "C", 100}, true, 1);
    const auto changed = musicPlayer->lastChange.get();
    advance(1);
    ASSERT_TRUE(mac->workspace().terminate(*mac->workspace().pid(music)));
    mac->runUntilIdle();
    EXPECT_FALSE(musicPlayer->track.get());
    EXPECT_FALSE(musicPlayer->isPlaying.get());
    // Clearing on quit leaves lastChange where the last real update put it.
    EXPECT_EQ(musicPlayer->lastChange.get(), changed);
    EXPECT_TRUE(spotifyPlayer->track.get());
}

TEST_F(MediaPlayerTest, StartUpPollShowsTheWindowTitleThenStops)
{
    const auto pid = *mac->workspace().pid(spotify);
    const auto window = mac->windowServer().addAppWindow(pid, "Band - Song - Live", platform::Rect(0, 0, 400, 300));
    auto player = make(MediaPlayer::Source::spotify());
    // The first poll runs at creation: the window gives artist and title.
    EXPECT_EQ(player->track.get(), (Track {"", "Song - Live", "Band", 0}));
    // The title split at the first separator: artist Band, title "Song - Live", and the id stays
    // empty.
    EXPECT_TRUE(player->isPlaying.get());

    // Silent: the placeholder pauses; sounding again plays.
    silence(spotify);
    advance(2);
    EXPECT_FALSE(player->isPlaying.get());
    mac->audio().setRunningOutput(pid, true);
    mac->windowServer().setTitle(window, "Spotify Premium");
    advance(2);
    EXPECT_EQ(player->track.get(), (Track {"", "Spotify", "", 0})) << "no separator: the app's name";
    EXPECT_TRUE(player->isPlaying.get());

    // Ten polls at most (at 0, 2, … 18 s); the eleventh call drops the timer.
    advance(14);
    EXPECT_TRUE(player->isPollRunning());
    // At 18 s the ten polls are spent, but the timer still runs until its tick at 20 s.
    EXPECT_EQ(player->pollsLeft(), 0);
    advance(2);
    EXPECT_FALSE(player->isPollRunning());
    mac->windowServer().setTitle(window, "Other - Title");
    advance(10);
    // With the poll stopped, the new window title is never read.
    EXPECT_EQ(player->track.get()->title, "Spotify");

    // A notification ends another player's poll at its next tick.
    auto musicPlayer = make(MediaPlayer::Source::music());
    mac->distributedNotifications().post("com.apple.Music.playerInfo", Info {{"Player State", "Paused"}});
    EXPECT_TRUE(musicPlayer->isPollRunning());
    advance(2);
    // A notification alone does not stop the poll; the next tick, 2 s later, sees it and stops.
    EXPECT_FALSE(musicPlayer->isPollRunning());
}

TEST_F(MediaPlayerTest, AHungPlayerCostsAQuarterSecondPerTitleRead)
{
    mac->accessibility().setHung(*mac->workspace().pid(spotify), true);
    auto player = make(MediaPlayer::Source::spotify());
    // One title read against a hung app waits the full 0.25 s, then the app's name is used.
    EXPECT_DOUBLE_EQ(mac->accessibility().waited(), 0.25);
    EXPECT_EQ(player->track.get()->title, "Spotify");
}

TEST_F(MediaPlayerTest, PlayPauseTogglesAtOnceAndPressesTheKey)
{
    silence(spotify);
    auto player = make(MediaPlayer::Source::spotify());
    player->updateForTesting({"spotify:track:a", "S", "B", 200}, true, 30);
    advance(10);
    int notified = 0;
    auto watch = player->isPlaying.observe([&](bool) { ++notified; });
    mac->events().clearRecords();
    player->playPause();
    // Toggling fixes the position first: 30 plus the 10 s played gives 40, and isPlaying flips
    // once without waiting for the app.
    EXPECT_DOUBLE_EQ(player->position.get(), 40);
    EXPECT_EQ(player->positionDate.get(), now());
    EXPECT_FALSE(player->isPlaying.get());
    EXPECT_EQ(notified, 1);
    player->press(MediaPlayer::nextKey);
    player->press(MediaPlayer::previousKey);
    EXPECT_EQ(postedKeys(), (std::vector<int64_t> {0x100a00, 0x100b00, 0x110a00, 0x110b00, 0x120a00, 0x120b00}));
    for (const auto& event : mac->events().posted()) {
        if (auto key = platform::SystemDefinedEvent::from(event)) {
            // Each event's flags equal the low 16 bits of its data1 word.
            EXPECT_EQ(event.flags, uint64_t(key->data1 & 0xFFFF));
        }
    }

    // Without a track it still toggles and presses.
    silence(music);
    auto musicPlayer = make(MediaPlayer::Source::music());
    musicPlayer->playPause();
    EXPECT_TRUE(musicPlayer->isPlaying.get());
    // With no track, the state still flips to playing and the position stays 0.
    EXPECT_DOUBLE_EQ(musicPlayer->position.get(), 0);
}

TEST_F(MediaPlayerTest, TheSimulatedPlayerFollowsTheKeysAndAnnouncesItsTrack)
{
    auto player = make(MediaPlayer::Source::spotify());
    // The simulated app announces its track by notification, so the player has it as soon as play
    // returns.
    ASSERT_TRUE(mac->mediaPlayers().play(spotify, "Song", "Band", 180));
    ASSERT_TRUE(player->track.get());
    EXPECT_TRUE(player->track.get()->id.starts_with("spotify:track:"));
    EXPECT_EQ(player->track.get()->title, "Song");
    EXPECT_DOUBLE_EQ(player->track.get()->duration, 180);

    advance(5);
    player->playPause();
    mac->runUntilIdle();
    EXPECT_EQ(mac->mediaPlayers().status(spotify).state, sim::SimMediaPlayers::State::paused);
    EXPECT_FALSE(player->isPlaying.get());
    // The key reached the simulated app, which paused and announced it; the position holds the 5 s
    // played.
    EXPECT_DOUBLE_EQ(player->position.get(), 5);

    ASSERT_TRUE(mac->mediaPlayers().play(spotify, "Second", "Band"));
    player->press(MediaPlayer::previousKey);
    mac->runUntilIdle();
    // Previous takes the simulated app back to the first track, and its announcement updates the
    // player.
    EXPECT_EQ(player->track.get()->title, "Song");
    EXPECT_TRUE(player->isPlaying.get());
}

} // namespace
