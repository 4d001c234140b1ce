/*
 * Runs short island scripts headless through runScript, in a home whose first run is already
 * stored, and judges each run by its exit code and output. A run exits 0 when every step passes
 * and 2 when an expectation fails or a line is malformed. Banners are raised, checked by their
 * texts and dismissed, and bad island commands must name the script file and line.
 */
#include "RunIrvo.h"
#include "base/Json.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

TEST(IslandScriptTest, BannersShowOnTheIslandUntilTheyEnd)
{
    test::TempHome dir;
    const auto shot = dir.path() / "alarm.png";
    auto run = test::runScript(
        dir,
        "key cmd+w\nisland banner alarm \"Günaydın\" ringing\nwait 0.6\nexpect text \"Durdur\"\n"
        "expect text \"Günaydın\"\nscreenshot "
            + shot.string()
            + " 0\nisland banner charging 80\nwait 0.6\nexpect text \"Şarj oluyor\"\nexpect text \"%80\"\n"
              "island dismiss\nwait 0.6\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(test::pngSize(shot), (std::pair<uint32_t, uint32_t> {1512, 982}));

    // Once dismissed, the banner's texts are gone.
    test::TempHome again;
    // A fresh home, so nothing left from the first run can show the text; exit 2 means the last
    // expect step failed.
    run = test::runScript(
        again, "island banner copied \"x\"\nwait 0.5\nisland dismiss\nwait 0.6\nexpect text \"Kopyalandı\"\n");
    EXPECT_EQ(run.exitCode, 2) << run.output;
}

TEST(IslandScriptTest, MalformedIslandCommandsNameWhatTheyTake)
{
    for (const char* script : {"island banner charging 180\n", "island banner sparkle\n", "island fly\n"}) {
        SCOPED_TRACE(script);
        test::TempHome dir;
        auto run = test::runScript(dir, script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find("s.irvo:1: island"), std::string::npos) << run.output;
    }
}

} // namespace
