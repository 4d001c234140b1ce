/*
 * Checks how audio process objects from the simulated hardware are read and then folded into
 * per-application entries. AudioProcess::all reads each process object's pid, bundle ID and
 * running flags, and AudioApp::group joins these with workspace records into AudioApp values
 * carrying an id, a name, an owner pid, process objects and two flags. The fixture's apps() sorts
 * the grouped result by id so cases can index it, app() finds one entry by id or returns null, and
 * application() builds a workspace process spec.
 */
#include "audio/AudioApp.h"
#include "AudioFixture.h"
#include "audio/AudioProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace irvo;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;

namespace {

class AudioAppTest : public test::AudioFixture {
protected:
    std::vector<AudioApp> apps()
    {
        auto grouped = AudioApp::group(AudioProcess::all(hardware(), workspace()), workspace());
        // Sorting by id makes indexing stable no matter what order group returns.
        std::sort(grouped.begin(), grouped.end(), [](const AudioApp& a, const AudioApp& b) { return a.id < b.id; });
        return grouped;
    }
    const AudioApp* app(const std::vector<AudioApp>& list, const std::string& id)
    {
        auto it = std::find_if(list.begin(), list.end(), [&](const AudioApp& a) { return a.id == id; });
        return it == list.end() ? nullptr : &*it;
    }
    static sim::SimWorkspace::ProcessSpec
    application(std::optional<std::string> bundleID, std::optional<std::string> name, std::optional<std::string> path)
    {
        sim::SimWorkspace::ProcessSpec params;
        params.bundleIdentifier = std::move(bundleID);
        params.name = std::move(name);
        // bundlePath is set only when a path is given; an empty string is still assigned as a
        // path.
        if (path)
            params.bundlePath = *path;
        return params;
    }
};

TEST_F(AudioAppTest, ProcessListReadsFlagsAndLeavesOutTheAppsOwnProcess)
{
    // Before anything is added, the fixture's own process object exists but is left out of the
    // list.
    EXPECT_TRUE(AudioProcess::all(hardware(), workspace()).empty()) << "the app's own process is never listed";
    EXPECT_NE(audio().ownProcessObject(), hal::unknownObject);

    auto musicPID = mac->workspace().launch("com.apple.Music");
    auto musicObject = *audio().setRunningOutput(musicPID, true);
    // make takes a pid, a bundle ID, then the output and input running flags, which show up as the
    // last two fields of AudioProcess.
    auto zoom = audio().addProcess(sim::AudioProcessSpec::make(900, std::nullopt, false, true));
    // A pid of 0 and a negative pid are both dropped.
    audio().addProcess(sim::AudioProcessSpec::make(0, "kernel"));
    audio().addProcess(sim::AudioProcessSpec::make(-5, "negative"));
    auto unreadable = audio().addProcess(sim::AudioProcessSpec::make(901, "unreadable"));
    // A failing pid read drops the process entirely.
    audio().injectFault(sim::AudioFault::read(unreadable, sel::processPID));
    auto flagsFail = audio().addProcess(sim::AudioProcessSpec::make(902, "flags", true, true));
    // A failing output-flag read counts as false and a null bundle ID as none; the process itself
    // stays, as the third entry shows.
    audio().injectFault(sim::AudioFault::read(flagsFail, sel::processIsRunningOutput));
    audio().injectFault(sim::AudioFault::nullReference(flagsFail, sel::processBundleID));

    auto processes = AudioProcess::all(hardware(), workspace());
    // Three processes survive, Music, pid 900 and pid 902, in the order they were added.
    ASSERT_EQ(processes.size(), 3u);
    EXPECT_EQ(processes[0], (AudioProcess {musicObject, musicPID, "com.apple.Music", true, false}));
    EXPECT_EQ(processes[1], (AudioProcess {zoom, 900, std::nullopt, false, true}));
    EXPECT_EQ(processes[2], (AudioProcess {flagsFail, 902, std::nullopt, false, true}));
}

TEST_F(AudioAppTest, GroupsHelpersUnderTheirResponsibleApplication)
{
    auto browser = mac->workspace().launch("com.apple.Safari");
    sim::SimWorkspace::ProcessSpec content;
    content.bundleIdentifier = "com.apple.WebKit.WebContent";
    content.bundlePath = "/System/Library/Frameworks/WebKit.framework/XPCServices/com.apple.WebKit.WebContent.xpc";
    content.isApplication = true;
    // Two helper processes are launched on the browser's behalf, each with an .xpc bundle path.
    auto first = mac->workspace().launchHelper(browser, content);
    auto second = mac->workspace().launchHelper(browser, content);
    auto firstObject = *audio().setRunningOutput(first, false);
    auto secondObject = *audio().setRunningOutput(second, true);
    auto ownObject = *audio().setRunningInput(browser, true);

    // With the responsibility lookup, the helpers fold under the browser into one app: the
    // helpers' objects come first, then the browser's own. Playing is true because the second
    // helper runs output, and the last flag comes from the browser's input.
    auto grouped = apps();
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(
        grouped[0],
        (AudioApp {"com.apple.Safari", "Safari", browser, {firstObject, secondObject, ownObject}, true, true}));
    EXPECT_EQ(grouped[0].icon(workspace()).label, "S");

    // Without the private lookup the helpers stand alone, and an ".xpc"
    // bundle is not an app.
    mac->workspace().setResponsibilityLookupAvailable(false);
    // Each helper would now stand alone, but an .xpc bundle yields no app; only the browser's own
    // object is left, so playing is false.
    grouped = apps();
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0], (AudioApp {"com.apple.Safari", "Safari", browser, {ownObject}, false, true}));
}

TEST_F(AudioAppTest, IdentifierFallsBackToProcessBundleThenPid)
{
    auto& ws = mac->workspace();
    // An application without a bundle identifier whose process reports one.
    auto reporting = ws.launch(application(std::nullopt, "Reporter", "/Applications/Reporter.app"));
    // The app has no bundle ID, so the process's own one becomes the id, while the name still
    // comes from the workspace.
    audio().addProcess(sim::AudioProcessSpec::make(reporting, "org.example.reporter", true));
    // Neither the application nor the process has one: "pid." and the pid.
    auto anonymous = ws.launch(application(std::nullopt, std::nullopt, "/Applications/Anon.app/"));
    auto anonymousObject = audio().addProcess(sim::AudioProcessSpec::make(anonymous));
    // The process's own bundle ID loses to the application's.
    auto music = ws.launch("com.apple.Music");
    audio().addProcess(sim::AudioProcessSpec::make(music, "com.apple.Music.helper"));

    auto grouped = apps();
    // Sorted by id: "com.apple.Music" < "org.example.reporter" < "pid.<n>", since c < o < p.
    ASSERT_EQ(grouped.size(), 3u);
    EXPECT_EQ(grouped[0].id, "com.apple.Music");
    EXPECT_EQ(grouped[1].id, "org.example.reporter");
    EXPECT_EQ(grouped[1].name, "Reporter");
    EXPECT_TRUE(grouped[1].isPlaying);
    // Neither source has a bundle ID, so the id is "pid." plus the pid, and the name is the
    // process fallback label plus the pid.
    auto pidID = "pid." + std::to_string(anonymous);
    ASSERT_NE(app(grouped, pidID), nullptr);
    EXPECT_EQ(
        *app(grouped, pidID),
        (AudioApp {pidID, "Süreç " + std::to_string(anonymous), anonymous, {anonymousObject}, false, false}));
}

TEST_F(AudioAppTest, ProcessesWithoutAnAppBundleYieldNoApp)
{
    auto& ws = mac->workspace();
    sim::SimWorkspace::ProcessSpec tool;
    tool.bundleIdentifier = "com.example.tool";
    tool.isApplication = false;
    audio().setRunningOutput(ws.launch(tool), true); // a command-line process: no application at all
    audio().setRunningOutput(ws.launch(application("com.example.noPath", "No Path", "")), true);
    audio().setRunningOutput(ws.launch(application("com.example.none", "None", std::nullopt)), true);
    audio().setRunningOutput(ws.launch(application("com.example.upper", "Upper", "/Applications/Upper.APP")), true);
    audio().setRunningOutput(
        ws.launch(application("com.example.bundle", "Plug-in", "/Library/Audio/Plug.component")), true);
    audio().addProcess(sim::AudioProcessSpec::make(31337, "com.example.gone", true)); // no process behind it

    // None of these yields an app: a non-application, an empty or missing bundle path, a .APP
    // suffix that differs in case, a non-app bundle, and a process object whose pid has no
    // workspace process.
    EXPECT_TRUE(apps().empty());
}

TEST_F(AudioAppTest, TwoProcessesOfOneAppFoldInInputOrderKeepingTheFirstName)
{
    auto& ws = mac->workspace();
    auto first = ws.launch(application("com.example.same", "First", "/Applications/Same.app"));
    auto second = ws.launch(application("com.example.same", "Second", "/Applications/Same 2.app"));
    auto a = audio().addProcess(sim::AudioProcessSpec::make(first));
    auto b = audio().addProcess(sim::AudioProcessSpec::make(second, std::nullopt, true));

    auto processes = AudioProcess::all(hardware(), workspace());
    // Two processes with one bundle ID merge into one app. The first in input order supplies the
    // name and owner pid, the objects keep input order, and playing is true because b runs output.
    auto grouped = AudioApp::group(processes, workspace());
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0], (AudioApp {"com.example.same", "First", first, {a, b}, true, false}));

    // Reversing the input flips the name, the owner and the object order.
    std::reverse(processes.begin(), processes.end());
    grouped = AudioApp::group(processes, workspace());
    EXPECT_EQ(grouped[0], (AudioApp {"com.example.same", "Second", second, {b, a}, true, false}));
}

TEST_F(AudioAppTest, ResponsibleProcessWithoutBundleIdentifierIsNotUsed)
{
    auto& ws = mac->workspace();
    auto host = ws.launch(application(std::nullopt, "Host", "/Applications/Host.app"));
    auto helper = ws.launchHelper(host, application("com.example.helper", "Helper", "/Applications/Helper.app"));
    auto object = *audio().setRunningOutput(helper, true);

    // The host process has no bundle ID, so the helper is not folded into it and forms its own
    // app.
    auto grouped = apps();
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0], (AudioApp {"com.example.helper", "Helper", helper, {object}, true, false}));
}

TEST(AudioAppNameTest, FallbackName)
{
    // Each row gives a pid, a bundle ID and the expected name. The last non-empty dot-separated
    // part is used, so "com.example." gives "example"; with no such part, the name is the process
    // label plus the pid.
    const std::tuple<int32_t, std::optional<std::string>, const char*> cases[] = {
        {12, "com.example.player", "player"},
        {12, "player", "player"},
        {12, "com.example.", "example"},
        {12, "..", "Süreç 12"},
        {12, "", "Süreç 12"},
        {77, std::nullopt, "Süreç 77"},
    };
    for (const auto& [pid, bundle, expected] : cases) {
        SCOPED_TRACE(bundle.value_or("<none>"));
        EXPECT_EQ(AudioApp::fallbackName(pid, bundle), expected);
    }
}

TEST_F(AudioAppTest, IconFallsBackToTheGenericIcon)
{
    auto& ws = mac->workspace();
    auto pid = ws.launch(application("com.example.plain", "Plain", "/Applications/Plain.app"));
    AudioApp app {"com.example.plain", "Plain", pid, {}, false, false};
    // An app bundle with no icon of its own gives the generic icon.
    EXPECT_TRUE(app.icon(workspace()).generic);
    app.ownerPID = ws.launch("com.apple.Music");
    // A running app with a known icon gives its label and colour with generic false; once it is
    // terminated, the generic icon returns.
    EXPECT_EQ(app.icon(workspace()), (platform::AppIcon {"M", 0xFA2D48FF, false}));
    ws.terminate(app.ownerPID);
    EXPECT_TRUE(app.icon(workspace()).generic);
}

} // namespace
