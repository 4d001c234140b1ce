#include "RunIrvo.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irvo;

namespace {

TEST(NowPlayingScriptTest, TheExpandedPlayerSeeksMusicWhereTheBarIsDragged)
{
    test::TempHome dir;
    const auto out = dir.path() / "shots";
    // Safari's page and Spotify sound in the default world: out of the way.
    const std::string script = "sim accessibility on\n"
                               "sim quit com.apple.Safari\n"
                               "sim stop com.spotify.client\n"
                               "sim play Music \"Aria\" \"Soprano\" 200\n"
                               "wait 1.5\n"
                               "island expect media \"Aria\"\n"
                               "screenshot "
        + (out / "compact.png").string()
        + " 0\n"
          "click 756 16\n"
          "wait 1.0\n"
          "screenshot "
        + (out / "expanded.png").string()
        + " 0\n"
          "sim expect position Music 0 10\n"
          "drag 620 115 754 115\n"
          "wait 1.0\n"
          "sim expect position Music 80 125\n";
    // The track lasts 200 s; before the drag its position is between 0 and 10 s. Dragging the bar
    // from x 620 to x 754 must land it between 80 and 125 s. The click at 756,16 is at the top
    // middle of the 1512-pixel-wide screen.
    auto run = test::runScript(dir, script);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(out / "compact.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "expanded.png"));
}

TEST(NowPlayingScriptTest, VideoCommandsNameWhatTheyTake)
{
    for (const char* script :
         {"sim video Spotify \"A\" https://a.test\n", "sim video Safari rewind\n",
          "sim video Safari \"A\" https://a.test -3\n", "sim expect position Safari 0 1\n"}) {
        SCOPED_TRACE(script);
        test::TempHome dir;
        auto run = test::runScript(dir, script);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("s.irvo:1:"), std::string::npos) << run.output;
    }
}

} // namespace
