/*
 * Drives the headless app through scripts and checks the simulated desktop it reports: window
 * lists, event-tap logs, screenshots and audio levels. Each test writes a script into a TempHome
 * through runScript, then reads back the JSON or PNG files that the script's commands wrote; exit
 * code 2 with a line-numbered message marks a script or command error. statusItemCentre() does a
 * first run only to find the status item, whose centre later runs click, and window() and
 * dropdown() pick entries from a window list by owner, layer and width. Coordinates are points on
 * the simulated screens, the built-in one 1512 by 982.
 */
#include "RunIrvo.h"
#include "base/Json.h"

#include <gtest/gtest.h>

#include <map>

#include <fstream>
#include <sstream>

using namespace irvo;
using test::pngSize;
using test::readJson;
using test::readJsonLines;

namespace {

// Returns the first entry with that owner as a pointer into list, so list must outlive it; nullptr
// when there is none.
const base::Json* window(const base::Json& list, const std::string& owner)
{
    for (const auto& w : list)
        if (w["owner"] == owner)
            return &w;
    return nullptr;
}

// The centre of the app's status item, from the window list of a first run.
std::string statusItemCentre(const test::TempHome& dir)
{
    auto list = dir.path() / "list.json";
    // Named list.irvo, apart from the scripts of later runs in the same TempHome.
    auto run = test::runScript(dir, "windows " + list.string() + "\n", "list.irvo");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const auto& w : readJson(list)) {
        // An Irvo window at layer 25 is taken as the status item; the first such entry in list
        // order wins.
        if (w["owner"] == "Irvo" && w["layer"] == 25) {
            const auto& b = w["bounds"];
            // The centre is truncated to whole points, e.g. x 1200 and width 30 give 1215.
            return std::to_string(int(b["x"].get<double>() + b["width"].get<double>() / 2)) + " "
                + std::to_string(int(b["y"].get<double>() + b["height"].get<double>() / 2));
        }
    }
    ADD_FAILURE() << "no status item in " << test::readFile(list);
    // The fallback keeps the caller's script well formed while the failure is already recorded.
    return "0 0";
}

TEST(HostScriptTest, ADragOnATitleBarMovesTheAppsWindowToTheFront)
{
    test::TempHome dir;
    // The browser window's title bar, right of the Finder window that stands
    // in front of it, once the settings window that the launch shows is closed (⌘W).
    auto run = test::runScript(
        dir,
        "key cmd+w\nwait 0.1\nwindows " + (dir.path() / "before.json").string() + "\n" + "drag 1000 130 1100 300\n"
            + "windows " + (dir.path() / "after.json").string() + "\n" + "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto before = readJson(dir.path() / "before.json");
    auto after = readJson(dir.path() / "after.json");
    const auto* safariBefore = window(before, "Safari");
    const auto* safariAfter = window(after, "Safari");
    ASSERT_TRUE(safariBefore && safariAfter);
    // The browser window moved by exactly the drag's delta, 1100 − 1000 = 100 and 300 − 130 = 170,
    // and kept its width.
    EXPECT_EQ((*safariAfter)["bounds"]["x"].get<double>(), (*safariBefore)["bounds"]["x"].get<double>() + 100);
    EXPECT_EQ((*safariAfter)["bounds"]["y"].get<double>(), (*safariBefore)["bounds"]["y"].get<double>() + 170);
    EXPECT_EQ((*safariAfter)["bounds"]["width"], (*safariBefore)["bounds"]["width"]);
    // The first layer-0 entry is taken as the front window, so the list is read in front-to-back
    // order.
    auto frontmost = [](const base::Json& list) {
        for (const auto& w : list)
            if (w["layer"] == 0)
                return w["owner"].get<std::string>();
        return std::string();
    };
    EXPECT_EQ(frontmost(before), "Finder");
    EXPECT_EQ(frontmost(after), "Safari");
    // The Finder window, now behind, kept its bounds.
    EXPECT_EQ((*window(after, "Finder"))["bounds"], (*window(before, "Finder"))["bounds"]);
}

TEST(HostScriptTest, AnEventTapSeesTheAppsSyntheticEventsByTheirMarker)
{
    test::TempHome dir;
    auto log = dir.path() / "taps.jsonl";
    auto run = test::runScript(
        dir,
        "sim accessibility on\n"
        "taplog "
            + log.string()
            + "\n"
              "post key cmd+v\n"
              "post button 3 300 300\n"
              "click 300 300\n"
              "key escape\n"
              "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto events = readJsonLines(log);
    // Nine events: the first four come from post key and post button and carry the marker, and the
    // last five, from click and key, carry 0.
    ASSERT_EQ(events.size(), 9u) << test::readFile(log);
    const int64_t marker = 0x4952564F; // 'IRVO'
    struct Seen {
        int type;
        int64_t userData;
    };
    const Seen expected[] = {{10, marker}, {11, marker}, {25, marker}, {26, marker}, // what the app posted
                             {5, 0},       {1, 0},       {2, 0},       {10, 0},      {11, 0}}; // the hardware's own
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i]["type"], expected[i].type);
        EXPECT_EQ(events[i]["userData"], expected[i].userData);
    }
    // The posted cmd+v arrives with key code 9 and only the Command flag.
    EXPECT_EQ(events[0]["keyCode"], 9);
    EXPECT_EQ(events[0]["flags"], 0x00100000); // Command
    EXPECT_EQ(events[2]["button"], 3);

    // Without the Accessibility permission the system refuses the tap.
    test::TempHome other;
    auto refused = test::runScript(other, "taplog " + (other.path() / "t.jsonl").string() + "\n");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.output.find("s.irvo:1: the event tap was refused"), std::string::npos) << refused.output;
}

TEST(HostScriptTest, ScreenshotsWriteEachScreenOrOneAndSayWhere)
{
    test::TempHome dir;
    auto shots = dir.path() / "out" / "desk.png";
    auto run = test::runScript(
        dir,
        "screenshot " + shots.string()
            + "\n"
              "screenshot "
            + (dir.path() / "out" / "external.png").string() + " 1\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Without an index, one file per screen is written with -0 or -1 before the extension and the
    // bare path is not created; with index 1 the path is used as given.
    EXPECT_EQ(pngSize(dir.path() / "out" / "desk-0.png"), (std::pair<uint32_t, uint32_t> {1512, 982}));
    EXPECT_EQ(pngSize(dir.path() / "out" / "desk-1.png"), (std::pair<uint32_t, uint32_t> {1920, 1080}));
    EXPECT_EQ(pngSize(dir.path() / "out" / "external.png"), (std::pair<uint32_t, uint32_t> {1920, 1080}));
    EXPECT_FALSE(std::filesystem::exists(shots));
    // Each written path is reported on its own output line.
    EXPECT_NE(run.output.find("screenshot: " + (dir.path() / "out" / "desk-1.png").string() + "\n"), std::string::npos)
        << run.output;
}

// The panel is the app's 340-pt-wide window at the status level.
const base::Json* dropdown(const base::Json& list)
{
    // Width 340 at layer 25 tells the panel apart from the status item, which shares that layer.
    for (const auto& w : list)
        if (w["owner"] == "Irvo" && w["layer"] == 25 && w["bounds"]["width"] == 340)
            return &w;
    return nullptr;
}

TEST(HostScriptTest, TheStatusItemOpensTheDashboardAndEscapeClosesIt)
{
    test::TempHome dir;
    // A first run in the same home finds the item; the run below then clicks it.
    const std::string item = statusItemCentre(dir);
    auto open = dir.path() / "open.json", closed = dir.path() / "closed.json";
    // The headphones of the simulated Mac report their battery through its
    // system profiler: the dashboard shows their card.
    auto run = test::runScript(
        dir,
        "key cmd+w\nwait 0.1\nclick " + item + "\nwait 1\nexpect text \"Pil\"\nexpect text \"Kablosuz Kulaklık\"\n"
            + "windows " + open.string() + "\nkey escape\nwait 0.3\nwindows " + closed.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto shown = readJson(open);
    const auto* panel = dropdown(shown);
    ASSERT_TRUE(panel) << test::readFile(open);
    // The panel's top sits 6 pt below the 32-pt menu bar.
    EXPECT_EQ((*panel)["bounds"]["y"], 32 + 6) << "6 pt under the menu bar";
    EXPECT_FALSE(dropdown(readJson(closed))) << test::readFile(closed);
}

TEST(HostScriptTest, WhereNoDisplayAnswersTheAppSaysSoAndRunsHeadless)
{
    test::TempHome dir;
    auto script = dir.path() / "s.irvo";
    test::writeFile(script, "windows " + (dir.path() / "w.json").string() + "\nquit\n");
    // DISPLAY names a display that does not answer and the other display variables are removed, so
    // no window opens; the app must still run the script and exit 0.
    auto run = test::runIrvo(
        "--home " + test::quoted(dir.path() / "home") + " --script " + test::quoted(script),
        "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:4242");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("irvo: cannot open a window: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("; running headless"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "w.json"));
}

TEST(HostScriptTest, TheVolumeHUDShowsAtTheTopRightAndHidesByItself)
{
    test::TempHome dir;
    auto shown = dir.path() / "shown.json", later = dir.path() / "later.json";
    // Per the hud usage message, 1.2 is the level and 1.5 its maximum; the shown text is 1.2 as a
    // percentage, %120.
    auto run = test::runScript(
        dir,
        "hud speaker.wave.3.fill \"Music\" 1.2 1.5\nwait 0.4\nexpect text \"%120\"\nwindows " + shown.string()
            + "\nscreenshot " + (dir.path() / "hud.png").string() + " 0\nwait 1.8\nwindows " + later.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto isHUD = [](const base::Json& w) {
        return w["owner"] == "Irvo" && w["layer"] == 25 && w["bounds"]["width"] == 290 && w["bounds"]["height"] == 64;
    };
    const base::Json* hud = nullptr;
    auto list = readJson(shown);
    for (const auto& w : list)
        if (isHUD(w))
            hud = &w;
    ASSERT_TRUE(hud) << list.dump();
    // The built-in screen is 1512 wide with a 32-point menu bar.
    EXPECT_EQ((*hud)["bounds"]["x"], 1512 - 290 - 12);
    EXPECT_EQ((*hud)["bounds"]["y"], 32 + 10);
    EXPECT_EQ((*hud)["alpha"], 1);
    EXPECT_EQ(pngSize(dir.path() / "hud.png"), (std::pair<uint32_t, uint32_t> {1512, 982}));
    // The later list must hold no window with the HUD's owner, layer and size.
    for (const auto& w : readJson(later))
        EXPECT_FALSE(isHUD(w)) << "hidden 1.4 s after the show";
}

TEST(HostScriptTest, ScriptErrorsNameTheLineAndExitWithTwo)
{
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"wait 0\nclick 10\n", "s.irvo:2: click takes X and Y"},
        {"drag 1 2 3\n", "s.irvo:1: drag takes X1 Y1 X2 Y2"},
        {"key cmd+hyper\n", "s.irvo:1: unknown key \"hyper\""},
        {"type\n", "s.irvo:1: type takes one quoted text"},
        {"scroll 1\n", "s.irvo:1: scroll takes DX DY and optionally X Y"},
        {"screenshot a.png x\n", "s.irvo:1: screenshot takes a PNG path and optionally a screen index"},
        {"sim layout dvorak-ish\n", "s.irvo:1: unknown keyboard layout \"dvorak-ish\""},
        {"move 10 10\nclick 99999 5\n", "s.irvo:2: (99999, 5) is on no screen"},
        {"screenshot a.png 7\n", "s.irvo:1: there is no screen 7 (2 screens)"},
        {"post\n", "s.irvo:1: post takes key COMBO, or button N and optionally X Y"},
        {"post key\n", "s.irvo:1: post takes key COMBO, or button N and optionally X Y"},
        {"sim volume BuiltInSpeakerDevice output 1e40\n",
         "s.irvo:1: volume takes a device UID, output or input, and a number from 0 to 1"},
        {"hud speaker.fill\n", "s.irvo:1: hud takes a symbol, a \"title\" and optionally a level and its maximum"},
        {"hud speaker.fill \"Ses\" loud\n", "s.irvo:1: hud takes a symbol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        test::TempHome dir;
        auto run = test::runScript(dir, c.script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

} // namespace

namespace {

// The tone levels at the default output, by bundle identifier.
std::map<std::string, double> tones(const std::filesystem::path& audioFile)
{
    // A bundle ID listed twice keeps its last level.
    std::map<std::string, double> levels;
    const auto audio = readJson(audioFile);
    for (const auto& p : audio["playing"])
        levels[p["bundleID"].get<std::string>()] = p["level"].get<double>();
    return levels;
}

} // namespace

TEST(HostScriptTest, DraggingAnAppsSliderInThePanelChangesThatAppAloneAtTheOutput)
{
    test::TempHome dir;
    // Three runs share this home: one finds the status item, one locates the Music row and one
    // drags its slider.
    const std::string item = statusItemCentre(dir);
    auto where = dir.path() / "where.json";
    auto located = test::runScript(
        dir,
        "key cmd+w\nwait 0.1\nclick " + item + "\nwait 2\nexpect text \"Kablosuz Kulaklık\"\nlocate \"Music\" "
            + where.string() + "\n",
        "l.irvo");
    ASSERT_EQ(located.exitCode, 0) << located.output;
    const auto name = readJson(where);
    // The row's slider lies under its name line, across the card.
    const int y = int(name["y"].get<double>() + name["height"].get<double>() / 2 + 24);
    const int from = int(name["x"].get<double>() + 200), to = int(name["x"].get<double>());

    auto before = dir.path() / "before.json", after = dir.path() / "after.json";
    auto run = test::runScript(
        dir,
        // The same layout as above: the battery card has come in above the apps.
        "key cmd+w\nwait 0.1\nclick " + item + "\nwait 2\nexpect text \"Kablosuz Kulaklık\"\naudio " + before.string()
            + "\ndrag " + std::to_string(from) + " " + std::to_string(y) + " " + std::to_string(to) + " "
            + std::to_string(y) + "\nwait 0.5\naudio " + after.string() + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Music must fall below 60% of its level; every other app stays within 10% plus 1e-4, so an
    // app at level 0 still passes.
    const auto was = tones(before), is = tones(after);
    ASSERT_TRUE(was.contains("com.apple.Music")) << test::readFile(before);
    EXPECT_LT(is.at("com.apple.Music"), was.at("com.apple.Music") * 0.6) << test::readFile(after);
    for (const auto& [app, level] : was)
        if (app != "com.apple.Music") {
            SCOPED_TRACE(app);
            // is.at throws, which fails the test, if an app is missing from the later list.
            EXPECT_NEAR(is.at(app), level, level * 0.1 + 1e-4);
        }
}
