#include "RunIrvo.h"
#include "base/Json.h"

#include <gtest/gtest.h>

using namespace irvo;
using test::readJson;
using test::speakerTone;

namespace {

// The launch shows the Mixer page. Music (440 Hz) and Spotify (660 Hz) play on
// the speakers; dragging Music's slider from 100 % to about a quarter turns
// down Music, and only Music, at the speakers. Safari, whose page also
// sounds, quits first: the island would keep a level tap on its video.
TEST(MixerPageScriptTest, DraggingAnAppsSliderChangesItsLevelAtTheOutput)
{
    test::TempHome dir;
    const auto before = dir.path() / "before.json";
    const auto after = dir.path() / "after.json";
    auto run = test::runScript(
        dir,
        "sim quit com.apple.Safari\n"
        "wait 1.0\n"
        "audio "
            + before.string()
            + " 440 660\n"
              "drag 1063 358 960 358\n" // Music's knob, on the settings window's Mixer page
              "wait 1.0\n"
              "audio "
            + after.string() + " 440 660\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto first = readJson(before);
    const auto second = readJson(after);
    EXPECT_NEAR(speakerTone(first, "440"), 0.3, 0.03);
    // The knob lands near 26 %: Music's tone follows, Spotify's stays.
    EXPECT_NEAR(speakerTone(second, "440"), 0.3 * 0.26, 0.03);
    EXPECT_NEAR(speakerTone(second, "660"), speakerTone(first, "660"), 0.02);
    EXPECT_EQ(second["taps"], 1);
}

} // namespace
