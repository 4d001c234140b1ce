#include "RunIrvo.h"
#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// A first run: the settings window, opened from the menu-bar panel, asks for a
// language (a tap on the Turkish card stores it and moves on) and then an
// appearance (a tap on the dark card stores it and the overlay goes).
TEST(SetupOverlayScriptTest, AFirstRunChoosesTheLanguageAndAppearanceOverTheSettingsWindow)
{
    test::TempHome dir;
    const auto out = dir.path() / "out";
    auto run = test::runFirstRunScript(
        dir,
        "wait 0.5\n"
        "key cmd+w\n"
        "wait 0.3\n"
        "click 1295 16\n" // Irvo's menu-bar item opens the panel…
        "wait 0.6\n"
        "click 1435 64\n" // …whose gear opens the settings window under the overlay
        "wait 1.0\n"
        "expect text \"Dil seçin\"\n"
        "screenshot "
            + (out / "language.png").string()
            + " 0\n"
              "click 478 567\n" // the Turkish card
              "wait 1.0\n"
              "expect text \"Görünümünüzü seçin\"\n"
              "screenshot "
            + (out / "theme.png").string()
            + " 0\n"
              "click 756 436\n" // the dark card
              "wait 1.0\n"
              "screenshot "
            + (out / "chosen.png").string() + " 0\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* shot : {"language.png", "theme.png", "chosen.png"})
        EXPECT_EQ(test::pngSize(out / shot), (std::pair<uint32_t, uint32_t> {1512, 982})) << shot;

    base::ManualClock clock;
    base::RunLoop loop(clock);
    base::Defaults stored(loop, dir.path() / "home/Library/Preferences/app.irvo.plist", "app.irvo");
    EXPECT_EQ(stored.string("appLanguage"), "tr");
    EXPECT_EQ(stored.string("appTheme"), "dark");
}

} // namespace
