#include "RunIrvo.h"
#include "base/Json.h"

#include <gtest/gtest.h>

using namespace irvo;
using test::readJson;
using test::speakerTone;

namespace {

// With Music (440 Hz) in front, three presses of Control-Option-Up raise
// Music, and only Music, from 100 % to 130 % at the speakers, and the HUD
// names it.
TEST(ShortcutScriptTest, ControlOptionUpRaisesTheFrontAppAtItsOutput)
{
    test::TempHome dir;
    const auto before = dir.path() / "before.json";
    const auto after = dir.path() / "after.json";
    const auto shot = dir.path() / "hud.png";
    auto run = test::runScript(
        dir,
        "sim activate com.apple.Music\n"
        "wait 1.0\n"
        "audio "
            + before.string()
            + " 440 660\n"
              "key ctrl+opt+up\nkey ctrl+opt+up\nkey ctrl+opt+up\n"
              "wait 0.3\n"
              "screenshot "
            + shot.string()
            + " 0\n"
              "wait 1.0\n"
              "audio "
            + after.string() + " 440 660\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto first = readJson(before);
    const auto second = readJson(after);
    EXPECT_NEAR(speakerTone(first, "440"), 0.3, 0.03);
    EXPECT_NEAR(speakerTone(second, "440"), 0.3 * 1.3, 0.03);
    EXPECT_NEAR(speakerTone(second, "660"), speakerTone(first, "660"), 0.02);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

} // namespace
