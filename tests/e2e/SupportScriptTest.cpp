#include "RunIrvo.h"

#include "ui/Canvas.h"

namespace irvo {

namespace {

    std::string centreOf(const base::Json& frame)
    {
        return std::to_string(int(frame["x"].get<double>() + frame["width"].get<double>() / 2)) + " "
            + std::to_string(int(frame["y"].get<double>() + frame["height"].get<double>() / 2));
    }

    // The app's status items in a window list: small windows of layer 25 on
    // the menu bar (the island shares the layer).
    std::vector<base::Json> statusItems(const base::Json& windows)
    {
        std::vector<base::Json> items;
        for (const auto& w : windows)
            if (w["owner"] == "Irvo" && w["layer"] == 25 && w["bounds"]["y"] == 0 && w["bounds"]["width"] < 100)
                items.push_back(w["bounds"]);
        return items;
    }

    // The desk hands out a code; the user opens the Support page, types it into
    // the code sheet and presses Return: the page shows the running session and
    // the menu bar the red status item.
    TEST(SupportScript, ACodeTheDeskAcceptsOpensTheSession)
    {
        test::TempHome dir;
        auto sidebar = dir.path() / "sidebar.json";
        auto located = test::runScript(dir, "wait 0.5\nlocate \"Destek\" " + sidebar.string() + "\n", "a.irvo");
        ASSERT_EQ(located.exitCode, 0) << located.output;
        const std::string page = "wait 0.5\nclick " + centreOf(test::readJson(sidebar)) + "\nwait 1\n";
        auto button = dir.path() / "button.json";
        located = test::runScript(dir, page + "locate \"Destek Modunu Aç…\" " + button.string() + "\n", "b.irvo");
        ASSERT_EQ(located.exitCode, 0) << located.output;

        auto off = dir.path() / "off.png", active = dir.path() / "active.png";
        auto before = dir.path() / "before.json", after = dir.path() / "after.json";
        auto run = test::runScript(
            dir,
            "sim support accept K7Q2MX\n" + page + "screenshot " + off.string() + " 0\nwindows " + before.string()
                + "\nclick " + centreOf(test::readJson(button))
                + "\nwait 0.6\nexpect text \"Destek Modunu Aç\"\ntype \"k7q2mx\"\nkey return\nwait 2\n"
                  "expect text \"Destek modu açık\"\nexpect text \"Oturumu Sonlandır\"\nscreenshot "
                + active.string() + " 0\nwindows " + after.string() + "\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;

        ASSERT_EQ(statusItems(test::readJson(before)).size(), 1u) << test::readFile(before);
        const auto items = statusItems(test::readJson(after));
        ASSERT_EQ(items.size(), 2u) << "the session's status item joined the app's";
        // The new item is the one left of the app's own; its symbol is red.
        const auto& item = items[0]["x"].get<double>() < items[1]["x"].get<double>() ? items[0] : items[1];
        auto shot = ui::Bitmap::loadPNG(active);
        const double scale = shot.pixelHeight() / 982.0;
        int red = 0;
        for (double y = item["y"].get<double>(); y < item["y"].get<double>() + item["height"].get<double>(); y += 0.5)
            for (double x = item["x"].get<double>(); x < item["x"].get<double>() + item["width"].get<double>();
                 x += 0.5) {
                auto c = shot.pixel(int(x * scale), int(y * scale));
                red += c.r > 0.75 && c.g < 0.45 && c.b < 0.45;
            }
        EXPECT_GT(red, 10) << "a red symbol in " << item.dump();
        EXPECT_TRUE(std::filesystem::exists(off));
    }

} // namespace

} // namespace irvo
