/*
 * Runs the app's script twice against the Siri overlay. The first run takes screenshots under the
 * notch before the overlay, with the answer card and after hiding it, then counts the pixels that
 * changed. The second run shows and answers a question, hides it, and expects the final check for
 * the answer text to fail.
 */
#include "RunIrvo.h"
#include "ui/Canvas.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Pixels of the band under the notch (the island's drop and card) that differ.
int differingPixels(const ui::Bitmap& a, const ui::Bitmap& b)
{
    // Counts over rows 40–199 and columns 600–911, a band of 160 × 312 = 49,920 pixels, so the
    // limits of 2000 and 200 below are about 4 % and 0.4 % of it.
    int n = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 600; x < 912; ++x) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts when the summed red, green and blue differences exceed 0.1.
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.1)
                ++n;
        }
    return n;
}

TEST(SiriScriptTest, TheOverlayTurnsTheIslandIntoTheDropWithTheAnswer)
{
    test::TempHome dir;
    const auto before = dir.path() / "before.png", answer = dir.path() / "answer.png", after = dir.path() / "after.png";
    auto run = test::runScript(
        dir,
        "key cmd+w\nsim accessibility on\nwait 0.5\nscreenshot " + before.string()
            + " 0\nsim siri show \"Ankara'da hava nasıl?\"\nwait 0.8\n"
              "sim siri say \"Ankara'da hava nasıl?\" \"Ankara\" \"Sunny\" \"18°\"\nwait 1.5\n"
              "expect text \"18°\"\nexpect text \"Sunny\"\nscreenshot "
            + answer.string() + " 0\nsim siri hide\nwait 1.5\nscreenshot " + after.string() + " 0\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto pictureBefore = ui::Bitmap::loadPNG(before), pictureAnswer = ui::Bitmap::loadPNG(answer),
               pictureAfter = ui::Bitmap::loadPNG(after);
    // The band's columns assume this width of the screenshot in pixels.
    ASSERT_EQ(pictureAnswer.pixelWidth(), 1512);
    EXPECT_GT(differingPixels(pictureBefore, pictureAnswer), 2000) << "the drop and card hang below the notch";
    EXPECT_LT(differingPixels(pictureBefore, pictureAfter), 200) << "the island is back";

    // Hidden again, the answer is gone.
    test::TempHome again;
    run = test::runScript(
        again,
        "key cmd+w\nsim accessibility on\nsim siri show \"Saat kaç?\"\nwait 0.8\n"
        "sim siri say \"Saat kaç?\" \"Saat\" \"7:05\"\nwait 1.5\nexpect text \"7:05\"\nsim siri hide\nwait 1.5\n"
        "expect text \"7:05\"\n");
    // The script's last expect text runs after the hide, so it fails, the run ends with code 2,
    // and the output names the text it looked for.
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("7:05"), std::string::npos) << run.output;
}

} // namespace
