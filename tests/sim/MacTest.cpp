/*
 * Tests the simulated Mac that the app runs on: the home folders and preference domains it builds,
 * settings that outlive it on disk, scenario files whose load errors name the file and the bad
 * member, scripts parsed and run on the loop's virtual time, the sim commands that act on windows,
 * the pasteboard and the vendor service, and workspace icons. Each `TEST_F` gets the fixture's
 * fresh `home`, a `mac` built on it, and its `loop()` and `advance`. A script is first parsed
 * against a `ScriptCommands` set, so bad commands fail before anything runs, and is then launched
 * on the loop as a task that reports once through a callback taking an optional error.
 */
#include "sim/Mac.h"
#include "base/Json.h"
#include "sim/Script.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using irvo::test::MacFixture;

namespace {

using MacTest = MacFixture;

TEST_F(MacTest, BuildsTheHomeFoldersAndTheAppDomain)
{
    auto& files = mac->files();
    for (auto folder :
         {platform::Files::Folder::preferences, platform::Files::Folder::applicationSupport,
          platform::Files::Folder::logs, platform::Files::Folder::downloads}) {
        EXPECT_TRUE(std::filesystem::is_directory(files.folder(folder)));
    }
    EXPECT_EQ(
        files.folder(platform::Files::Folder::applicationSupport), home.path() / "Library/Application Support/Irvo");
    EXPECT_EQ(mac->defaults().path(), home.path() / "Library/Preferences/app.irvo.plist");
    // Both checks compare addresses: the platform and the run loop hand out the very objects the
    // test writes to, not copies.
    EXPECT_EQ(&mac->platform().defaults, &mac->defaults());
    EXPECT_EQ(&base::RunLoop::main(), &mac->loop());
}

TEST_F(MacTest, OtherDomainsAreKeptBesideTheAppsOwn)
{
    mac->domain("com.apple.dock").set("autohide", true);
    // The domain is flushed so its plist exists on disk before the check.
    mac->flush();
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Library/Preferences/com.apple.dock.plist"));
    // Asking for the app's own domain by name returns the same store as `defaults()`, not a second
    // one.
    EXPECT_EQ(&mac->domain("app.irvo"), &mac->defaults());
}

TEST_F(MacTest, SettingsFileIsWrittenWhenTheMacGoesAway)
{
    mac->defaults().set("appTheme", "dark");
    // Destroying the Mac writes the settings; the second Mac on the same home reads "dark" back
    // from the file.
    mac.reset();
    sim::Mac again({home.path(), true, sim::Scenario::makeDefault()});
    EXPECT_EQ(again.defaults().string("appTheme"), "dark");
}

TEST(ScenarioTest, MalformedFileNamesFileAndPosition)
{
    test::TempHome dir;
    auto file = dir.path() / "broken.json";
    test::writeFile(file, "{\n  \"screens\": [1, 2,,]\n}");
    auto loaded = sim::Scenario::load(file);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().message.find(file.string() + ": line 2, column"), std::string::npos)
        << loaded.error().message;
    // An array is valid JSON but not a scenario, so it fails too; an object with only a name is
    // enough to load.
    test::writeFile(file, "[]");
    EXPECT_FALSE(sim::Scenario::load(file));
    test::writeFile(file, R"({"name":"two screens"})");
    EXPECT_EQ(sim::Scenario::load(file)->name, "two screens");
}

TEST(ScenarioTest, AMemberOfTheWrongKindIsNamed)
{
    test::TempHome dir;
    auto file = dir.path() / "typed.json";
    // Each document pairs with its exact message; the member path joins keys with dots and array
    // positions with brackets, as in `audio.devices[0].output.volume`.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"name": 5})", "member \"name\" is not a string"},
        {R"({"preferredLanguages": ["tr-TR", 7]})", "member \"preferredLanguages[1]\" is not a string"},
        {R"({"audio": []})", "member \"audio\" is not an object"},
        {R"({"audio": {"devices": [{"uid": "x", "output": {"volume": "loud"}}]}})",
         "member \"audio.devices[0].output.volume\" is not a number"},
        {R"({"audio": {"devices": [{"sampleRates": [[44100]]}]}})",
         "member \"audio.devices[0].sampleRates[0]\" is not a number or two numbers"},
        {R"({"audio": {"apps": [{"bundleID": "a", "helpers": [{"playing": "yes"}]}]}})",
         "member \"audio.apps[0].helpers[0].playing\" is not an object"},
        {R"({"audio": {"apps": [{"frontmost": null}]}})", "member \"audio.apps[0].frontmost\" is not true or false"},
        {R"({"notch": "no"})", "member \"notch\" is not true or false"},
        {R"({"settings": {"appTheme": ["dark"]}})",
         "member \"settings.appTheme\" is not a string, a number or true or false"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        test::writeFile(file, text);
        auto loaded = sim::Scenario::load(file);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().message, file.string() + ": " + message);
    }
    // A valid file: a sample rate may be one number (48000) or a pair ([44100, 96000]), and the
    // unknown member "extra" does not fail the load.
    test::writeFile(
        file,
        R"({"audio": {"devices": [{"uid": "x", "sampleRates": [48000, [44100, 96000]]}],)"
        R"( "apps": [{"bundleID": "a", "playing": true}]}, "extra": 1})");
    auto loaded = sim::Scenario::load(file);
    ASSERT_TRUE(loaded) << loaded.error().message;
    // With no "name" member the scenario takes the file's stem, "typed".
    EXPECT_EQ(loaded->name, "typed");
    EXPECT_FALSE(sim::Scenario::load(dir.path())) << "a folder is no scenario";
}

// A Mac without a notch whose permissions are given and whose app starts
// with settings of its own; a key the home already holds stays as it is.
TEST(ScenarioTest, TheNotchThePermissionsAndTheSettingsAreSetBeforeTheAppStarts)
{
    test::TempHome dir;
    auto file = dir.path() / "plain.json";
    test::writeFile(
        file,
        R"({"notch": false, "permissions": "granted",)"
        R"( "settings": {"introTourSeen": true, "whatsNewSeen": "1.5", "clipboardLimit": 40, "appTheme": "dark"}})");
    auto scenario = sim::Scenario::load(file);
    ASSERT_TRUE(scenario) << scenario.error().message;
    {
        sim::Mac first({dir.path() / "home", true, sim::Scenario::makeDefault()});
        // This first Mac stores "light" in the home and, going out of scope, writes it, so the
        // home already holds `appTheme` before the scenario is applied.
        first.defaults().set("appTheme", "light");
    }
    {
        // The scenario's settings fill only keys the home lacks: the three new keys arrive, while
        // `appTheme` stays "light" rather than the scenario's "dark".
        sim::Mac mac({dir.path() / "home", true, *scenario});
        const auto builtin = mac.screens().screens().front();
        EXPECT_FALSE(builtin.hasNotch());
        // Without a notch the menu bar takes 24 points, so the visible frame's top is 24 below the
        // frame's.
        EXPECT_EQ(builtin.visibleFrame.maxY(), builtin.frame.maxY() - 24) << "a plain menu bar";
        EXPECT_TRUE(mac.privacy().isProcessTrusted());
        EXPECT_TRUE(mac.privacy().preflightScreenCaptureAccess());
        EXPECT_EQ(mac.privacy().microphoneAuthorizationStatus(), platform::CaptureAuthorization::authorized);
        EXPECT_EQ(mac.privacy().tccAccessPreflight("kTCCServiceAudioCapture"), 0);
        EXPECT_EQ(mac.defaults().boolValue("introTourSeen"), true);
        EXPECT_EQ(mac.defaults().string("whatsNewSeen"), "1.5");
        EXPECT_EQ(mac.defaults().integer("clipboardLimit"), 40);
        EXPECT_EQ(mac.defaults().string("appTheme"), "light");
    }
    // The default scenario, on a separate home, has a notch and leaves accessibility untrusted.
    sim::Mac notched({dir.path() / "other", true, sim::Scenario::makeDefault()});
    EXPECT_TRUE(notched.screens().screens().front().hasNotch());
    EXPECT_FALSE(notched.privacy().isProcessTrusted());
}

TEST(ScriptTest, ParsesCommandsAndRejectsUnknownOnesWithTheirLine)
{
    auto ok = sim::Script::parse("# tour\nwait 1.5\n\nquit\n", "tour.irvo");
    ASSERT_TRUE(ok);
    // The comment line and the blank line make no commands, so two remain, and `wait` carries its
    // source line, 2.
    ASSERT_EQ(ok->commands.size(), 2u);
    EXPECT_EQ(ok->commands[0].line, 2);
    EXPECT_EQ(ok->commands[0].args, (std::vector<std::string> {"1.5"}));
    // `wait` needs one number from 0 to 86400: a missing, a negative and a too-large value all
    // give the same message, with the line of the bad command.
    for (auto [text, message] :
         {std::pair {"wait\n", "tour.irvo:1: wait takes one number of seconds from 0 to 86400"},
          std::pair {"wait 1\nfly away\n", "tour.irvo:2: unknown command \"fly\""},
          std::pair {"wait -2", "tour.irvo:1: wait takes one number of seconds from 0 to 86400"},
          std::pair {"wait 1e10", "tour.irvo:1: wait takes one number of seconds from 0 to 86400"}}) {
        auto bad = sim::Script::parse(text, "tour.irvo");
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message, message);
    }
}

TEST(ScriptTest, AHashOutsideAQuotedTextStartsAComment)
{
    sim::ScriptCommands verbs;
    // One "type" verb whose two callbacks both succeed, so this test exercises only how a line is
    // split into arguments.
    verbs.add(
        "type", [](const auto&) { return base::Result<void>(); }, [](const auto&) { return base::Result<void>(); });
    // Traced: a hash inside quotes stays text ("a # b"); one after the closing quote ends the
    // line; escaped quotes unescape and keep their hash; the last line is all comment and makes no
    // command, hence three.
    auto script = sim::Script::parse(
        "type \"a # b\"\ntype \"x\" # then y\ntype \"say \\\"#1\\\"\" #\n# type \"no\"\n", "s.irvo", verbs);
    ASSERT_TRUE(script) << script.error().message;
    ASSERT_EQ(script->commands.size(), 3u);
    EXPECT_EQ(script->commands[0].args, (std::vector<std::string> {"a # b"}));
    EXPECT_EQ(script->commands[1].args, (std::vector<std::string> {"x"}));
    EXPECT_EQ(script->commands[2].args, (std::vector<std::string> {"say \"#1\""}));
}

TEST(ScriptTest, AFolderIsNoScript)
{
    test::TempHome dir;
    auto loaded = sim::Script::load(dir.path());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().message, dir.path().string() + ": is a folder, not a script");
}

TEST_F(MacTest, ScriptWaitsInTheLoopsTime)
{
    auto script = sim::Script::parse("wait 1\nwait 0.5\nquit\nwait 100\n");
    bool quit = false;
    // The callback sets `quit` only when the script ends without an error.
    base::launch(loop(), sim::runScript(*script, {}, [&](std::optional<base::Error> error) { quit = !error; }));
    // The two waits add to 1.5 seconds: at 1.4 the script is still waiting, at 1.5 it reaches
    // `quit`, and the `wait 100` after it never runs.
    advance(1.4);
    EXPECT_FALSE(quit);
    advance(0.1);
    EXPECT_TRUE(quit);
}

TEST_F(MacTest, SimCommandsAreCheckedFirstAndReportTheirLineWhenTheyFail)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    auto bad = sim::Script::parse("wait 1\nsim fly\n", "t.irvo", verbs);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "t.irvo:2: unknown sim command \"fly\"");

    auto script = sim::Script::parse("sim unplug \"No Such Device\"\nquit\n", "t.irvo", verbs);
    ASSERT_TRUE(script) << script.error().message;
    std::optional<base::Error> failure;
    base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { failure = error; }));
    loop().runUntilIdle();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message.rfind("t.irvo:1: ", 0), 0u) << failure->message;
}

TEST_F(MacTest, SimWindowOpensAWindowOfAnAppLaunchedWhenNeeded)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    // Both are rejected while parsing: the first gives three numbers instead of four, the second a
    // width of 0.
    for (const char* bad : {"sim window com.apple.TextEdit \"A\" 1 2 3\n", "sim window com.apple.TextEdit A 1 2 0 4\n"})
        EXPECT_FALSE(sim::Script::parse(bad, "t.irvo", verbs)) << bad;
    auto script = sim::Script::parse("sim window com.apple.TextEdit \"Adsız\" 10 20 300 200\n", "t.irvo", verbs);
    ASSERT_TRUE(script) << script.error().message;
    std::optional<base::Error> failure;
    base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { failure = error; }));
    loop().runUntilIdle();
    EXPECT_FALSE(failure);
    // TextEdit was not running before; the command launched it, so it now has a pid and owns the
    // front on-screen window at the given bounds.
    auto pid = mac->workspace().pid("com.apple.TextEdit");
    ASSERT_TRUE(pid);
    auto list = mac->windowServer().windowList(platform::WindowListOption::onScreenOnly);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().ownerPID, *pid);
    EXPECT_EQ(list.front().bounds, (platform::Rect {10, 20, 300, 200}));
}

TEST_F(MacTest, CopyCommandsPutAnotherAppsContentOnThePasteboard)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    // Each line lacks an operand or gives a wrong one, so none of them parses.
    for (const char* bad : {"sim copy text\n", "sim copy image 10\n", "sim copy image 0 5\n", "sim copy sound x\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::Script::parse(bad, "t.irvo", verbs));
    }
    // Returns nothing when the script never finished, otherwise the callback's optional error;
    // `run` below demands a finish without an error.
    auto outcome = [&](const std::string& text) {
        auto script = sim::Script::parse(text, "t.irvo", verbs);
        EXPECT_TRUE(script) << script.error().message;
        std::optional<std::optional<base::Error>> done;
        if (script)
            base::launch(
                loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { done = error; }));
        loop().runUntilIdle();
        return done;
    };
    auto run = [&](const std::string& text) {
        auto done = outcome(text);
        ASSERT_TRUE(done && !*done);
    };
    auto& board = mac->pasteboard();
    // The change count taken here counts the copies that follow.
    const int64_t before = board.changeCount();
    run("sim copy text merhaba dünya\n");
    EXPECT_EQ(board.string(), "merhaba dünya");
    run("sim copy concealed gizli\n");
    // A concealed copy puts the plain text plus a second type that marks it concealed.
    EXPECT_EQ(board.types(), (std::vector<std::string> {"public.utf8-plain-text", "org.nspasteboard.ConcealedType"}));
    run("sim copy files /tmp/a.txt /tmp/b.png\n");
    EXPECT_EQ(board.fileURLs(), (std::vector<std::filesystem::path> {"/tmp/a.txt", "/tmp/b.png"}));
    // Copying files also puts their names as text, joined by a carriage return.
    EXPECT_EQ(board.string(), "a.txt\rb.png");
    run("sim copy image 1024 768\n");
    ASSERT_TRUE(board.image());
    EXPECT_EQ(board.image()->width, 1024);
    // An image copy leaves no text behind, and the four copies so far raised the change count by
    // exactly four.
    EXPECT_FALSE(board.string());
    EXPECT_EQ(board.changeCount(), before + 4);

    // A PNG file: its bytes, and its size from the header.
    const auto png = std::filesystem::path(::testing::TempDir()) / "irvo-copy-3x2.png";
    // The explicit length of 24 keeps the embedded zero bytes, which a plain C string would cut
    // off.
    const std::string header("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x02", 24);
    test::writeFile(png, header);
    run("sim copy image " + png.string() + "\n");
    ASSERT_TRUE(board.image());
    EXPECT_EQ(board.image()->data, header);
    EXPECT_EQ(board.image()->width, 3);
    EXPECT_EQ(board.image()->height, 2);
    // A missing file ends the script with an error and copies nothing, so the count stays at five.
    auto missing = outcome("sim copy image /nonexistent/a.png\n");
    ASSERT_TRUE(missing && *missing);
    EXPECT_EQ(board.changeCount(), before + 5) << "nothing copied";
}

// Files get the icon of their kind; bundles keep the applications' icons.
TEST_F(MacTest, TheWorkspaceGivesFilesTheIconOfTheirKind)
{
    auto& workspace = mac->platform().workspace;
    // The icon of "/" is the folder icon that a folder path is compared with below.
    const auto folder = workspace.icon("/");
    struct Case {
        const char* path;
        std::string label;
        bool generic;
    };
    // Folders get no label, files the labels listed, a known application its initial, and an
    // unknown bundle the generic icon with no label.
    for (const auto& c : std::vector<Case> {
             {"/Users/a/Projeler", "", false},
             {"/Users/a/rapor.PDF", "PDF", false},
             {"/tmp/Bütçe.xlsx", "XLS", false},
             {"/tmp/x.weird", "WEIR", false},
             {"/Applications/Safari.app", "S", false},
             {"/Applications/Unknown.app", "", true},
         }) {
        SCOPED_TRACE(c.path);
        const auto icon = workspace.icon(c.path);
        EXPECT_EQ(icon.label, c.label);
        EXPECT_EQ(icon.generic, c.generic);
    }
    EXPECT_EQ(workspace.icon("/Users/a/Projeler"), folder);
    // Different kinds differ in colour, not only in label.
    EXPECT_NE(workspace.icon("/a.pdf").rgba, workspace.icon("/a.txt").rgba);
}

// A bundle that carries an icon file under the simulated Mac's root is
// pictured by it; without one, or with one too large to read, it keeps its tile.
TEST_F(MacTest, ABundleThatCarriesAnIconFileIsPicturedByIt)
{
    auto& workspace = mac->workspace();
    const std::filesystem::path own = mac->application().bundlePath();
    EXPECT_FALSE(workspace.icon(own).image) << "nothing written yet";
    // The icon file lives in the bundle's Resources folder under the simulated home.
    const auto file = workspace.bundleFolder(own) / sim::SimWorkspace::bundleIconFile;
    EXPECT_EQ(file, home.path() / "Applications/Irvo.app/Contents/Resources/AppIcon.png");

    test::writeFile(file, "picture one");
    const auto icon = workspace.icon(own);
    ASSERT_TRUE(icon.image);
    EXPECT_EQ(*icon.image, "picture one");
    EXPECT_EQ(icon.label, "I") << "the tile stays, for where the picture cannot be drawn";
    EXPECT_EQ(workspace.currentApplication().icon, icon) << "the running app's record carries it too";
    // Asking again while the file is unchanged gives the same picture.
    EXPECT_EQ(workspace.icon(own).image, icon.image) << "read once while the file stays as it is";

    // An unknown bundle with a picture is no longer the generic application.
    const std::filesystem::path other = "/Applications/Other.app";
    EXPECT_TRUE(workspace.icon(other).generic);
    // Writing a picture into an unknown bundle's folder makes it lose the generic flag.
    test::writeFile(workspace.bundleFolder(other) / sim::SimWorkspace::bundleIconFile, "other");
    EXPECT_FALSE(workspace.icon(other).generic);
    EXPECT_EQ(*workspace.icon(other).image, "other");

    // A changed file is read again; one too large, or gone, leaves the tile.
    test::writeFile(file, "picture two, longer");
    EXPECT_EQ(*workspace.icon(own).image, "picture two, longer");
    // One byte over `maxBundleIconBytes` drops the picture; removing the file does the same, in
    // the running app's record too.
    std::filesystem::resize_file(file, sim::SimWorkspace::maxBundleIconBytes + 1);
    EXPECT_FALSE(workspace.icon(own).image);
    std::filesystem::remove(file);
    EXPECT_FALSE(workspace.icon(own).image);
    EXPECT_FALSE(workspace.currentApplication().icon->image);
}

TEST_F(MacTest, VendorCommandsPublishReleasesAndReleaseTheLock)
{
    auto verbs = sim::ScriptCommands::forMac(*mac);
    // Rejected while parsing: `publish` lacks its number, "urgent" is not an accepted flag, and
    // `lock` is no vendor command.
    for (const char* bad : {"sim vendor publish 1.7\n", "sim vendor publish 1.7 43 urgent\n", "sim vendor lock\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sim::Script::parse(bad, "t.irvo", verbs));
    }
    auto script = sim::Script::parse("sim vendor publish 1.7 43 critical\nsim vendor unlock\n", "t.irvo", verbs);
    ASSERT_TRUE(script) << script.error().message;
    std::optional<std::optional<base::Error>> done;
    base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { done = error; }));
    loop().runUntilIdle();
    // With no vendor service started yet, the script runs and ends with an error.
    ASSERT_TRUE(done && *done) << "no stand-in running yet";

    ASSERT_TRUE(mac->startVendorService("irvo.app"));
    done.reset();
    // The same parsed script runs again once the service is listening.
    base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) { done = error; }));
    loop().runUntilIdle();
    ASSERT_TRUE(done && !*done) << (*done)->message;
    auto releases = mac->vendorService()->releases();
    ASSERT_EQ(releases.size(), 1u);
    // The second argument of `publish` becomes the release's version and the first its display
    // version.
    EXPECT_EQ(releases[0].version, "43");
    EXPECT_EQ(releases[0].displayVersion, "1.7");
    EXPECT_TRUE(releases[0].critical);
    // Starting the service points the app's feed URL at the host it was started with.
    EXPECT_EQ(mac->application().infoDictionaryValue("SUFeedURL"), base::Value("https://irvo.app/feed.xml"));
}

} // namespace
