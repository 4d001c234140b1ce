#include "base/Json.h"
#include "e2e/RunIrvo.h"
#include "ui/Canvas.h"

#include <gtest/gtest.h>

using namespace irvo;
using test::readJson;

namespace {

// The app's status item, or its 340-pt-wide dropdown panel, both at the status level.
std::optional<platform::Rect> bounds(const base::Json& list, bool panel)
{
    for (const auto& w : list) {
        if (w["owner"] != "Irvo" || w["layer"] != 25 || (w["bounds"]["width"] == 340) != panel)
            continue;
        const auto& b = w["bounds"];
        return platform::Rect(
            b["x"].get<double>(), b["y"].get<double>(), b["width"].get<double>(), b["height"].get<double>());
    }
    return std::nullopt;
}

// The share of pixels in `r` (points, 1×) that differ between two pictures.
double changed(const ui::Bitmap& a, const ui::Bitmap& b, platform::Rect r)
{
    size_t differ = 0, all = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x, ++all)
            differ += !(a.pixel(x, y) == b.pixel(x, y));
    return all ? double(differ) / double(all) : 0;
}

// End to end: the real app, headless, clicked by a script.
TEST(ScreenshotTest, AClickOnTheStatusItemShowsItsPanelInTheNextScreenshotAndEscapeTakesItAway)
{
    test::TempHome dir;
    auto list = dir.path() / "list.json";
    ASSERT_EQ(test::runScript(dir, "windows " + list.string() + "\n", "list.irvo").exitCode, 0);
    auto item = bounds(readJson(list), false);
    ASSERT_TRUE(item) << test::readFile(list);
    const std::string centre = std::to_string(int(item->midX())) + " " + std::to_string(int(item->midY()));

    auto shot = [&](const char* name) { return "screenshot " + (dir.path() / name).string() + " 0\n"; };
    // The settings window that the launch shows is closed first (⌘W), so that
    // only the panel changes the picture.
    auto run = test::runScript(
        dir,
        "key cmd+w\nwait 0.1\n" + shot("before.png") + "click " + centre + "\nwait 0.3\n" + shot("open.png")
            + "windows " + list.string() + "\n" + "key escape\nwait 0.3\n" + shot("closed.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto panel = bounds(readJson(list), true);
    ASSERT_TRUE(panel) << test::readFile(list);
    EXPECT_LT(panel->minY(), 120) << "below the menu bar, near its item";
    EXPECT_TRUE(panel->intersects(platform::Rect(item->x - 200, 0, item->width + 400, 200)));

    auto before = ui::Bitmap::loadPNG(dir.path() / "before.png");
    auto open = ui::Bitmap::loadPNG(dir.path() / "open.png");
    auto closed = ui::Bitmap::loadPNG(dir.path() / "closed.png");
    ASSERT_TRUE(before && open && closed);
    const auto inside = panel->insetBy(6, 6);
    EXPECT_GT(changed(before, open, inside), 0.5);
    EXPECT_LT(changed(before, closed, inside), 0.01) << "closing takes it away again";
    // Away from the item and its panel, nothing moved.
    EXPECT_EQ(changed(before, open, platform::Rect(100, 300, 200, 200)), 0);
}

} // namespace
