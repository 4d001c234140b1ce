#include "RunIrvo.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// The mouse set to classic against the system's natural scrolling, with
// smooth scrolling on: a wheel step over TextEdit's window reaches it as a
// stream of small pixel events, reversed, and a trackpad gesture as it was.
TEST(ScrollScriptTest, AWheelStepReachesTheWindowBelowInvertedAndSmoothed)
{
    test::TempHome dir;
    const auto home = dir.path() / "home";
    {
        base::ManualClock clock;
        base::RunLoop loop(clock);
        std::filesystem::create_directories(home / "Library/Preferences");
        base::Defaults defaults(loop, home / "Library/Preferences/app.irvo.plist", "app.irvo");
        defaults.set("scrollPreferences", base::Value(base::toData(R"({"mouse":{"verticalNatural":false}})")));
        defaults.set(
            "pointerPreferences",
            base::Value(base::toData(
                R"({"smoothScrolling":true,"scrollSpeed":1.0,"scrollSmoothness":0.5,"disableAcceleration":false,)"
                R"("pointerSpeed":1.0,"buttons":{},"trackpadMiddleClick":false})")));
        defaults.flush();
    }
    const auto out = dir.path() / "received.json";
    auto run = test::runScript(
        dir,
        // Shown (from the sidebar), the Pointer page reads the trust again: the tap starts.
        "sim accessibility on\nclick 350 364\nwait 1\n"
        "sim window com.apple.TextEdit \"Notlar\" 260 220 520 360\nwait 0.5\n"
        "scroll 0 1 500 400\nwait 2\nsim scroll swipe 0 40 500 400\n"
        "wait 0.5\nsim scroll save \""
            + out.string() + "\"\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto received = test::readJson(out);
    ASSERT_TRUE(received.is_array());
    int64_t wheel = 0, gesture = 0;
    size_t pieces = 0;
    for (const auto& r : received) {
        if (r["dy"].get<int64_t>() < 0) {
            wheel += r["dy"].get<int64_t>();
            ++pieces;
        } else {
            gesture += r["dy"].get<int64_t>();
        }
    }
    // One line of 48 pixels glides out as many small steps, 47 of them posted.
    EXPECT_EQ(wheel, -47) << received.dump();
    EXPECT_GT(pieces, 10u);
    EXPECT_EQ(gesture, 40 + 5) << "the trackpad's 40 points and its momentum, untouched";
}

} // namespace
