/*
 * Checks that a NotchIsland made with its own players lists them and turns those with a track into
 * media activities, ordered by playing state and latest change. ownPlayers() builds that island
 * lazily on the fixture's platform, and mediaActivities() reads its activity list afresh each
 * time, keeping only the bundle ids of media entries.
 */
#include "IslandFixture.h"
#include "media/MediaPlayer.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

class MediaActivityTest : public test::IslandFixture {
protected:
    // The island as the app makes it: with its own nine players.
    NotchIsland& ownPlayers()
    {
        if (!m_own)
            m_own = std::make_unique<NotchIsland>(platform());
        return *m_own;
    }
    // The owned island is released before the fixture's own teardown runs.
    ~MediaActivityTest() override { m_own.reset(); }

    std::vector<std::string> mediaActivities()
    {
        std::vector<std::string> ids;
        for (const auto& live : ownPlayers().activities())
            if (live.isMedia())
                ids.push_back(live.bundleID);
        return ids;
    }

    std::unique_ptr<NotchIsland> m_own;
};

TEST_F(MediaActivityTest, TheIslandMakesTheNinePlayersAndShowsThoseWithATrack)
{
    // Quiet players first: nothing to show until one plays.
    mac->audio().setRunningOutput(*mac->workspace().pid("com.apple.Music"), false);
    mac->audio().setRunningOutput(*mac->workspace().pid("com.spotify.client"), false);
    auto& island = ownPlayers();
    std::vector<std::string> ids;
    for (const auto& p : island.players())
        ids.push_back(p->bundleID());
    ASSERT_EQ(ids.size(), 9u);
    EXPECT_EQ(ids.front(), "com.spotify.client");
    EXPECT_EQ(ids.back(), "com.operasoftware.Opera");
    EXPECT_TRUE(mediaActivities().empty());

    ASSERT_TRUE(mac->mediaPlayers().play("com.apple.Music", "Aria", "Soprano"));
    // One second between the two starts makes Spotify the later change.
    advance(1);
    ASSERT_TRUE(mac->mediaPlayers().play("com.spotify.client", "Song", "Band"));
    EXPECT_EQ(mediaActivities(), (std::vector<std::string> {"com.spotify.client", "com.apple.Music"}))
        << "both play: the latest change first";
    ASSERT_TRUE(island.mediaPlayer("com.spotify.client"));
    EXPECT_EQ(island.mediaPlayer("com.spotify.client")->track.get()->title, "Song");

    // Paused goes after playing; quitting Music removes only its activity.
    ASSERT_TRUE(mac->mediaPlayers().pause("com.spotify.client"));
    EXPECT_EQ(mediaActivities(), (std::vector<std::string> {"com.apple.Music", "com.spotify.client"}));
    ASSERT_TRUE(mac->workspace().terminate(*mac->workspace().pid("com.apple.Music")));
    // The termination is seen only after the loop runs.
    mac->runUntilIdle();
    EXPECT_EQ(mediaActivities(), (std::vector<std::string> {"com.spotify.client"}));

    // Turning showsMusic off removes every media activity even though Spotify still has a track.
    island.showsMusic = false;
    EXPECT_TRUE(mediaActivities().empty());
}

} // namespace
