#include "RunIrvo.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Accessibility granted the way a user does: in System Settings, then
// "İzin Ver…" on the Finder page finds it; the settings window is closed after.
constexpr const char* grantAccessibility = "click 1230 108\n"
                                           "wait 0.2\n"
                                           "type \"çöpe\"\n"
                                           "wait 0.6\n"
                                           "key return\n"
                                           "wait 1.0\n"
                                           "sim accessibility on\n"
                                           "click 1187 259\n"
                                           "wait 0.5\n"
                                           "key cmd+w\n"
                                           "wait 0.3\n";

const base::Json* windowTitled(const base::Json& windows, const std::string& title)
{
    for (const auto& w : windows)
        if (w["title"] == title)
            return &w;
    return nullptr;
}

std::vector<double> bounds(const base::Json& windows, const std::string& title)
{
    const auto* w = windowTitled(windows, title);
    if (!w)
        return {};
    const auto& b = (*w)["bounds"];
    return {b["x"].get<double>(), b["y"].get<double>(), b["width"].get<double>(), b["height"].get<double>()};
}

// A title bar dragged to the left edge and held shows the edge hints and the
// overlay directly below the window; letting go fills the left half. A drag
// of a point does nothing; a title-bar double-click fills the screen and a
// second restores; a snap shortcut places the focused window.
TEST(SnapScriptTest, DragDoubleClickAndShortcutPlaceWindows)
{
    test::TempHome dir;
    const auto mid = dir.path() / "mid.json";
    const auto left = dir.path() / "left.json";
    const auto filled = dir.path() / "filled.json";
    const auto restored = dir.path() / "restored.json";
    const auto right = dir.path() / "right.json";
    const auto shot = dir.path() / "drag.png";
    auto path = [](const std::filesystem::path& p) { return p.string() + "\n"; };
    auto run = test::runScript(
        dir,
        std::string("wait 0.3\n") + grantAccessibility
            + "sim window com.apple.TextEdit \"Küçük\" 900 500 400 300\n"
              "sim window com.apple.TextEdit \"Notlar\" 300 300 600 400\n"
              "wait 0.3\n"
              "drag 1000 510 1001 511\n"
              "drag 400 310 3 500 hold\n"
              "wait 0.1\n"
              "move 2 500\n"
              "wait 0.5\n"
              "screenshot "
            + shot.string() + " 0\nwindows " + path(mid) + "mouseup\nwait 0.4\nwindows " + path(left)
            + "doubleclick 200 40\nwait 0.3\nwindows " + path(filled) + "doubleclick 200 40\nwait 0.3\nwindows "
            + path(restored) + "key ctrl+alt+cmd+right\nwait 0.3\nwindows " + path(right) + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Mid-drag: the overlay (the app's own, at the normal level) lies right
    // below the dragged window, inset 4 points in the left half.
    const auto during = test::readJson(mid);
    size_t at = 0;
    while (at < during.size() && during[at]["title"] != "Notlar")
        ++at;
    ASSERT_LT(at + 1, during.size());
    const auto& overlay = during[at + 1];
    EXPECT_EQ(overlay["owner"], "Irvo");
    EXPECT_EQ(overlay["layer"], 0);
    EXPECT_EQ(overlay["bounds"]["x"].get<double>(), 4);
    EXPECT_EQ(overlay["bounds"]["y"].get<double>(), 36);
    EXPECT_TRUE(std::filesystem::exists(shot));

    const auto half = bounds(test::readJson(left), "Notlar");
    ASSERT_EQ(half.size(), 4u);
    EXPECT_EQ(half[0], 0);
    EXPECT_EQ(half[1], 32) << "below the menu bar";
    EXPECT_EQ(half[2], 756);
    EXPECT_EQ(bounds(test::readJson(left), "Küçük"), (std::vector<double> {901, 501, 400, 300}))
        << "a drag of a point snaps nothing";

    const auto full = bounds(test::readJson(filled), "Notlar");
    ASSERT_EQ(full.size(), 4u);
    EXPECT_EQ(full[0], 0);
    EXPECT_EQ(full[2], 1512);
    EXPECT_EQ(full[3], half[3]);
    EXPECT_EQ(bounds(test::readJson(restored), "Notlar"), half);
    const auto placed = bounds(test::readJson(right), "Notlar");
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0], 756);
    EXPECT_EQ(placed[2], 756);
}

} // namespace
