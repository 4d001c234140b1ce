/*
 * Drives the simulated players with sim commands and checks, through island expect media, which
 * track the island shows. After a skip to the next track the expected title still shows, while a
 * stop clears it, so the expect fails with exit 2 and names the missing track. Malformed player
 * lines fail at s.irvo:1.
 */
#include "RunIrvo.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

TEST(MediaScriptTest, ATrackStartedInSpotifyBecomesTheIslandsMediaActivity)
{
    test::TempHome dir;
    auto run = test::runScript(
        dir,
        "sim play Spotify \"Gece Yarısı\" \"Deniz Kuşları\" 214\nwait 1\nisland expect media \"Gece Yarısı\"\n"
        "sim playback Spotify next\nwait 0.5\nisland expect media \"Gece Yarısı\"\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // Stopped, the track is gone from the island.
    test::TempHome again;
    run = test::runScript(
        again,
        "sim play Music \"Aria\" \"Soprano\"\nwait 1\nsim playback Music stop\nwait 0.5\n"
        "island expect media \"Aria\"\n");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("the island shows no track \"Aria\""), std::string::npos) << run.output;
}

TEST(MediaScriptTest, MalformedPlayerCommandsNameWhatTheyTake)
{
    // Safari is no player for sim play, rewind no playback action, a length of -4 is refused, and
    // expect media needs a title.
    for (const char* script :
         {"sim play Safari \"A\" \"B\"\n", "sim playback Spotify rewind\n", "sim play Spotify \"A\" \"B\" -4\n",
          "island expect media\n"}) {
        SCOPED_TRACE(script);
        test::TempHome dir;
        auto run = test::runScript(dir, script);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("s.irvo:1:"), std::string::npos) << run.output;
    }
}

} // namespace
