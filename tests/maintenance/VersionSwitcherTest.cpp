/*
 * Tests VersionSwitcher, which turns a JSON payload naming an older version into a Target, asks
 * the user, downloads and checks a disk image into a work folder, and has a shell script swap the
 * bundle once the app has exited. target() validates the payload, and its first failing check
 * decides the error. prepare() downloads, attaches with hdiutil, copies with ditto, verifies the
 * copy, detaches and cleans up. relaunch() and startSwap() start the script. The fixture builds a
 * signed 1.6 bundle in a real folder and an HttpClient routed through the simulated network, and
 * SwapScriptTest runs the script under the real /bin/sh against real sleeping processes.
 */
#include "VendorFixture.h"

#include "appkit/Alert.h"

#include "base/Json.h"
#include "net/HttpClient.h"
#include "sim/SimCodeSigning.h"
#include "sim/SimDiskImages.h"
#include "support/AppBundles.h"
#include "support/VersionSwitcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawn so the spawned sleep inherits the test's environment.
extern char** environ;

namespace irvo {

namespace {

    namespace fs = std::filesystem;
    using SwitchError = VersionSwitcher::SwitchError;

    // Stores the task's result where the test can poll it while pumping the loop.
    base::Task<void> into(base::Task<base::Result<std::string>> task, std::optional<base::Result<std::string>>* out)
    {
        *out = co_await std::move(task);
    }

    std::optional<SwitchError> errorOf(const std::expected<VersionSwitcher::Target, SwitchError>& target)
    {
        // nullopt on success, so EXPECT_EQ can compare against an optional expected error.
        return target ? std::nullopt : std::optional(target.error());
    }

    // Copies the simulated network's host routes and extra certificate authority, so a real
    // HttpClient reaches the simulated service over https.
    net::HttpClient::Options clientOptions(const platform::Network& network)
    {
        net::HttpClient::Options options;
        for (const auto& [host, route] : network.routes())
            options.routes[host] = {route.address, route.port};
        options.extraAuthorityPem = network.extraAuthorityPem();
        return options;
    }

    // A running copy of Irvo 1.6 in a real folder, signed by the team's key,
    // and the vendor's stand-in serving images.
    class VersionSwitcherTest : public test::VendorFixture {
    protected:
        VersionSwitcherTest()
        {
            test::makeAppBundle(bundle, "app.irvo", "1.6", &team);
            // The app reports this real folder as its bundle, so location checks and swaps act on
            // it.
            mac->application().setBundlePath(bundle.string());
        }

        VersionSwitcher::Context context() { return {mac->platform(), client, std::string(Site::host()), "1.6"}; }

        // An image holding `appName`, made of an app with these properties.
        std::string image(
            const std::string& version, const std::string& identifier = "app.irvo",
            const test::SigningKey* key = nullptr, const std::string& appName = "Irvo.app")
        {
            // The counter gives every image its own folder, so images made in one test never
            // overwrite each other.
            const auto folder = home.path() / ("image-" + std::to_string(images++));
            test::makeAppBundle(folder / appName, identifier, version, key ? key : &team);
            return *sim::SimDiskImages::make(folder);
        }

        base::Json payload(const std::string& version, const std::string& bytes, std::string signature = {})
        {
            // An empty signature means the service's signature of the bytes; tests pass a
            // different one to make verification fail.
            return {
                {"version", version},
                {"url", "https://" + std::string(Site::host()) + "/updates/Irvo-" + version + ".dmg"},
                {"length", bytes.size()},
                {"signature", signature.empty() ? service->signatureOf(bytes) : signature},
            };
        }

        // Publishes `bytes` for `version` and prepares the switch the payload asks for.
        base::Result<std::string> prepare(const base::Json& request)
        {
            auto target = VersionSwitcher::target(request, context());
            EXPECT_TRUE(target);
            std::optional<base::Result<std::string>> result;
            // Launches prepare on the main loop; the handle must live until the result arrives.
            auto handle = base::launch(loop(), into(VersionSwitcher::prepare(*target, context()), &result));
            EXPECT_TRUE(pump([&] { return result.has_value(); }));
            // When pump gives up before prepare finishes, a failure stands in for the result, and
            // the EXPECT above has already flagged the timeout.
            return result.value_or(base::fail("test", "prepare never finished"));
        }

        fs::path workFolders() const { return home.path() / ".simulated-system/TemporaryItems"; }
        bool nothingLeft() const
        {
            auto empty = [](const fs::path& folder) { return !fs::exists(folder) || fs::is_empty(folder); };
            // Nothing is left when the work folders and tmp are absent or empty and no image is
            // still mounted.
            return empty(workFolders()) && empty(home.path() / "tmp") && mac->diskImages().mounted().empty();
        }
        // Bundles made by makeAppBundle hold "app code <version>" in their executable, as the
        // expectations below show.
        std::string installedVersion() const { return test::readFile(bundle / "Contents/MacOS/Irvo"); }

        test::SigningKey team;
        fs::path bundle = home.path() / "Applications/Irvo.app";
        net::HttpClient client {clientOptions(mac->platform().network)};
        int images = 0;
    };

    // The payload check, in its order: the first failure decides.
    TEST_F(VersionSwitcherTest, PayloadTable)
    {
        // target() downloads nothing, so any well-formed signature passes; it need not match
        // "1234".
        const std::string sig64 = service->signatureOf("x");
        const auto good = payload("1.5.2", "1234", sig64);
        // A null value removes the key, which is how "no signature" is built.
        auto with = [&](const std::string& key, base::Json value) {
            auto p = good;
            if (value.is_null())
                p.erase(key);
            else
                p[key] = std::move(value);
            return p;
        };
        // Keeps the URL's file name in step with the version, so only the version rule is under
        // test.
        auto versioned = [&](const std::string& v) {
            auto p = good;
            p["version"] = v;
            p["url"] = "https://" + std::string(Site::host()) + "/updates/Irvo-" + v + ".dmg";
            return p;
        };
        const std::string host(Site::host());
        struct Case {
            std::string name;
            base::Json payload;
            std::optional<SwitchError> error;
        };
        // Versions have two or three numeric components and compare per component, with 1.4.4 as
        // the lowest allowed (1.4.10 is newer, 1.4 is older). Lengths must be integers from 1 to
        // 299,999,999.
        const std::vector<Case> cases {
            {"good", good, std::nullopt},
            {"1.4.3", versioned("1.4.3"), SwitchError::tooOld},
            {"1.4.4", versioned("1.4.4"), std::nullopt},
            {"1.4.10 is newer than 1.4.4", versioned("1.4.10"), std::nullopt},
            {"1.4 is older than 1.4.4", versioned("1.4"), SwitchError::tooOld},
            {"2", versioned("2"), SwitchError::invalid},
            {"2.0.0.1", versioned("2.0.0.1"), SwitchError::invalid},
            {"non-ASCII digits", versioned("1.\u0665"), SwitchError::invalid},
            {"the running version", versioned("1.6"), SwitchError::same},
            {"version as a number", with("version", 1.5), SwitchError::invalid},
            {"http", with("url", "http://" + host + "/updates/Irvo-1.5.2.dmg"), SwitchError::invalid},
            {"another host", with("url", "https://example.com/updates/Irvo-1.5.2.dmg"), SwitchError::invalid},
            {"explicit port", with("url", "https://" + host + ":443/updates/Irvo-1.5.2.dmg"), SwitchError::invalid},
            {"query", with("url", "https://" + host + "/updates/Irvo-1.5.2.dmg?a=1"), SwitchError::invalid},
            {"another version's path", with("url", "https://" + host + "/updates/Irvo-1.5.dmg"), SwitchError::invalid},
            {"length 0", with("length", 0), SwitchError::invalid},
            {"length 300,000,000", with("length", 300'000'000), SwitchError::invalid},
            {"length 299,999,999", with("length", 299'999'999), std::nullopt},
            {"length as text", with("length", "12"), SwitchError::invalid},
            {"length with a fraction", with("length", 12.5), SwitchError::invalid},
            {"no signature", with("signature", nullptr), SwitchError::invalid},
            {"63-byte signature", with("signature", std::string(84, 'A')), SwitchError::invalid},
            {"unpadded signature", with("signature", sig64.substr(0, 86)), SwitchError::invalid},
            {"not an object", base::Json::array({good}), SwitchError::invalid},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto target = VersionSwitcher::target(c.payload, context());
            if (c.error)
                EXPECT_EQ(errorOf(target), c.error);
            else
                EXPECT_TRUE(target);
        }
        // The version 2.0.0 is not served from the path of 2.0.
        auto p200 = versioned("2.0.0");
        // The path must spell the version exactly: 2.0.0 served from Irvo-2.0.dmg is refused.
        p200["url"] = "https://" + host + "/updates/Irvo-2.0.dmg";
        EXPECT_EQ(errorOf(VersionSwitcher::target(p200, context())), SwitchError::invalid);

        // Only a boolean false clears pin; a missing key or a string such as "no" leaves it on.
        EXPECT_TRUE(VersionSwitcher::target(good, context())->pin) << "pinned unless the payload says otherwise";
        EXPECT_FALSE(VersionSwitcher::target(with("pin", false), context())->pin);
        EXPECT_TRUE(VersionSwitcher::target(with("pin", "no"), context())->pin);

        const auto old = VersionSwitcher::error(SwitchError::tooOld);
        EXPECT_EQ(old.message, "1.4.4 sürümünden eskiye geçilemez.");
        // switchError maps the localized error back to its code, and gives nullopt for errors from
        // other domains.
        EXPECT_EQ(VersionSwitcher::switchError(old), SwitchError::tooOld);
        EXPECT_EQ(VersionSwitcher::switchError(base::Error {"file.move", "x"}), std::nullopt);
    }

    TEST_F(VersionSwitcherTest, AsksBeforeSwitching)
    {
        auto target = *VersionSwitcher::target(payload("1.5.2", "1234"), context());
        auto alert = VersionSwitcher::consentAlert(target, context());
        EXPECT_EQ(alert->messageText, "Irvo Destek, Irvo'yu 1.5.2 sürümüne geçirmek istiyor");
        EXPECT_EQ(
            alert->informativeText,
            "Şu an 1.6 kullanıyorsun. Onaylarsan Irvo 1.5.2 indirilip doğrulanır, ardından Irvo kapanıp yeni "
            "sürümle yeniden açılır. Ayarların korunur.\n\nBu sürümde kalırsın; Destek sayfasından istediğin "
            "zaman normal güncellemelere dönebilirsin.");
        ASSERT_EQ(alert->buttons().size(), 2u);
        EXPECT_EQ(alert->buttons()[0].title, "Onayla");
        EXPECT_EQ(alert->buttons()[1].title, "Vazgeç");
        // Switching the language changes the text on the next call without rebuilding the target.
        mac->defaults().set("appLanguage", "en");
        EXPECT_TRUE(VersionSwitcher::consentAlert(target, context())
                        ->informativeText.ends_with("\n\nYou’ll stay on this version; you can return to regular "
                                                    "updates from the Support page at any time."));
        mac->defaults().set("appLanguage", "tr");
        // Without a pin the closing paragraph about staying on this version is left out.
        target.pin = false;
        EXPECT_TRUE(VersionSwitcher::consentAlert(target, context())->informativeText.ends_with("korunur."));

        // Index 1 is the cancel button; the second answer picks the confirm button by its title
        // instead.
        mac->application().enqueueAlertAnswer({.button = 1});
        EXPECT_FALSE(VersionSwitcher::confirm(target, context()));
        mac->application().enqueueAlertAnswer({.buttonTitle = "Onayla"});
        EXPECT_TRUE(VersionSwitcher::confirm(target, context()));
        // Each confirm brings the app forward before asking.
        EXPECT_GE(mac->application().activationRequests(), 2);
    }

    TEST_F(VersionSwitcherTest, StagesAVerifiedCopyAndLeavesTheAppAlone)
    {
        const auto bytes = image("1.5.2");
        service->publishImage("1.5.2", bytes);
        auto staged = prepare(payload("1.5.2", bytes));
        ASSERT_TRUE(staged) << staged.error().message;

        const fs::path copy = *staged;
        EXPECT_EQ(copy.filename(), "Irvo.app");
        // The copy sits in its own folder directly under the temporary-items folder.
        EXPECT_EQ(copy.parent_path().parent_path(), workFolders());
        EXPECT_EQ(test::readFile(copy / "Contents/MacOS/Irvo"), "app code 1.5.2");
        EXPECT_FALSE(fs::exists(copy.parent_path() / "Irvo.dmg")) << "the image is deleted";
        EXPECT_TRUE(mac->diskImages().mounted().empty()) << "and detached";
        EXPECT_EQ(installedVersion(), "app code 1.6");

        // Exactly three tools run: attach, ditto copying out of the mount point, then detach.
        const auto runs = mac->shell().toolRuns();
        ASSERT_EQ(runs.size(), 3u);
        // The mount point lies inside the work folder, next to the downloaded image.
        const auto mount = (copy.parent_path() / "mount").string();
        EXPECT_EQ(runs[0].path, "/usr/bin/hdiutil");
        EXPECT_EQ(
            runs[0].arguments,
            (std::vector<std::string> {
                "attach", (copy.parent_path() / "Irvo.dmg").string(), "-nobrowse", "-readonly", "-noautoopen",
                "-mountpoint", mount}));
        EXPECT_EQ(runs[1].path, "/usr/bin/ditto");
        EXPECT_EQ(runs[2].arguments, (std::vector<std::string> {"detach", mount, "-force"}));

        // Given up, the switch takes its work folder along; other paths are left alone.
        VersionSwitcher::abandon(bundle.string() + "/Contents");
        EXPECT_TRUE(fs::exists(bundle));
        VersionSwitcher::abandon(*staged);
        EXPECT_TRUE(nothingLeft());
    }

    // Each check that fails after the download detaches the image and removes
    // the work folder and the download.
    TEST_F(VersionSwitcherTest, FailedChecksLeaveNothingBehind)
    {
        test::SigningKey stranger;
        auto badSize = [&](const std::string& bytes) {
            auto p = payload("1.5.2", bytes);
            // One byte more than the image holds, so the size check fails after the download.
            p["length"] = bytes.size() + 1;
            return p;
        };
        // A valid signature over other bytes, so it fails against the download.
        auto badSignature
            = [&](const std::string& bytes) { return payload("1.5.2", bytes, service->signatureOf("other")); };
        auto plain = [&](const std::string& bytes) { return payload("1.5.2", bytes); };
        struct Case {
            std::string name;
            std::string bytes;
            std::function<base::Json(const std::string&)> request;
            SwitchError error;
        };
        // Listed in the order prepare checks them: size, signature, attaching, the app's name,
        // identifier and version, then code signature.
        const std::vector<Case> cases {
            {"size", image("1.5.2"), badSize, SwitchError::size},
            {"signature", image("1.5.2"), badSignature, SwitchError::signature},
            {"not an image", std::string(5000, 'x'), plain, SwitchError::mount},
            {"no app under the name", image("1.5.2", "app.irvo", nullptr, "Irvo 2.app"), plain,
             SwitchError::missingApp},
            {"another bundle identifier", image("1.5.2", "app.other"), plain, SwitchError::wrongApp},
            {"another version inside", image("1.5.3"), plain, SwitchError::wrongApp},
            {"signed by someone else", image("1.5.2", "app.irvo", &stranger), plain, SwitchError::codeSignature},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Republished for each case, so every case downloads its own bytes.
            service->publishImage("1.5.2", c.bytes);
            auto staged = prepare(c.request(c.bytes));
            ASSERT_FALSE(staged);
            EXPECT_EQ(VersionSwitcher::switchError(staged.error()), c.error) << staged.error().message;
            // The error's message equals the fixed description for its code.
            EXPECT_EQ(staged.error().message, VersionSwitcher::description(c.error));
            EXPECT_TRUE(nothingLeft());
        }
        EXPECT_EQ(installedVersion(), "app code 1.6");
    }

    // The checks that need no download come first; a failed download leaves nothing.
    TEST_F(VersionSwitcherTest, RefusesBeforeDownloadingWhenTheAppCannotBeReplaced)
    {
        const auto bytes = image("1.5.2");
        service->publishImage("1.5.2", bytes);
        const auto request = payload("1.5.2", bytes);
        struct Case {
            std::string name;
            std::function<void()> setUp;
            SwitchError error;
        };
        // Each case breaks one precondition that prepare checks before any download.
        const std::vector<Case> cases {
            {"translocated",
             [&] { mac->application().setBundlePath("/private/var/folders/xy/T/AppTranslocation/4F2C/d/Irvo.app"); },
             SwitchError::location},
            {"folder not writable", [&] { mac->files().setUnwritable(bundle.parent_path(), true); },
             SwitchError::location},
            {"bundle not writable", [&] { mac->files().setUnwritable(bundle, true); }, SwitchError::location},
            {"no update key", [&] { mac->application().setInfoDictionaryValue("SUPublicEDKey", std::nullopt); },
             SwitchError::notConfigured},
            {"a key that is not one",
             [&] { mac->application().setInfoDictionaryValue("SUPublicEDKey", base::Value(std::string(44, 'A'))); },
             SwitchError::notConfigured},
        };
        // Saved so every case can restore the key it removed or replaced.
        const auto key = mac->application().infoDictionaryValue("SUPublicEDKey");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            c.setUp();
            auto staged = prepare(request);
            EXPECT_EQ(VersionSwitcher::switchError(staged.error()), c.error);
            EXPECT_TRUE(service->requests("/updates/Irvo-1.5.2.dmg").empty()) << "nothing was downloaded";
            // Restores all settings, so the next case fails for its own reason only.
            mac->application().setBundlePath(bundle.string());
            mac->files().setUnwritable(bundle.parent_path(), false);
            mac->files().setUnwritable(bundle, false);
            mac->application().setInfoDictionaryValue("SUPublicEDKey", key);
        }

        // Nothing was published for 1.5.3, so the download answers 404.
        auto missing = payload("1.5.3", bytes);
        auto staged = prepare(missing);
        EXPECT_EQ(VersionSwitcher::switchError(staged.error()), SwitchError::download) << "404";
        EXPECT_TRUE(nothingLeft());
    }

    // A server sending more than announced is cut off at the announced length.
    TEST_F(VersionSwitcherTest, AnOversizeDownloadStopsAtTheAnnouncedLength)
    {
        // 8 << 20 = 8,388,608 bytes are served while the payload announces 1000.
        const std::string huge(8 << 20, 'x');
        service->publishImage("1.5.2", huge);
        auto request = payload("1.5.2", huge.substr(0, 1000));
        auto staged = prepare(request);
        EXPECT_EQ(VersionSwitcher::switchError(staged.error()), SwitchError::size);
        EXPECT_TRUE(nothingLeft());
        // No tool ran, so the image was never attached.
        EXPECT_TRUE(mac->shell().toolRuns().empty()) << "nothing was attached";
    }

    TEST_F(VersionSwitcherTest, TheScriptTakesAnEscapedPathForTheProcessPatterns)
    {
        EXPECT_EQ(VersionSwitcher::regexEscaped("/A/Irvo (2).app"), "/A/Irvo \\(2\\)\\.app");
        EXPECT_EQ(
            VersionSwitcher::regexEscaped("a+b?c*[d]{e}|f^g$h\\i"), "a\\+b\\?c\\*\\[d\\]\\{e\\}\\|f\\^g\\$h\\\\i");

        const std::string script = VersionSwitcher::script();
        // Nine line feeds make ten lines, with none after the last.
        EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 9) << "ten lines, no line feed after the last";
        // The arguments below fill the script's positions: $0 "irvo-switch", $1 the app's pid, $2
        // the bundle, $3 the staged copy, $4 the old copy's new place, $5 the work folder and $6
        // the escaped bundle path used by pkill and pgrep.
        EXPECT_NE(script.find("\n/usr/bin/pkill -f \"^$6/Contents/MacOS/\" 2>/dev/null\n"), std::string::npos);
        EXPECT_NE(script.find("/usr/bin/pgrep -f \"^$6/Contents/MacOS/\" >/dev/null || break;"), std::string::npos);
        EXPECT_TRUE(script.ends_with("/usr/bin/open \"$2\"\n/bin/rm -rf \"$5\""));

        // A hand-over that cannot start reports it, keeps the app running and the copy staged.
        mac->shell().setStartFails(true);
        const auto staged = (home.path() / "work/Irvo.app").string();
        test::writeFile(fs::path(staged) / "Contents/MacOS/Irvo", "x");
        EXPECT_FALSE(VersionSwitcher::relaunch(context(), staged));
        EXPECT_EQ(mac->application().terminateRequests(), 0);
        EXPECT_TRUE(fs::exists(staged));

        mac->shell().setStartFails(false);
        ASSERT_TRUE(VersionSwitcher::relaunch(context(), staged));
        EXPECT_EQ(mac->application().terminateRequests(), 1);
        const auto& start = mac->shell().started().back();
        EXPECT_EQ(start.script, script);
        // The old bundle is moved to Irvo-eski.app in the work folder that holds the staged copy.
        EXPECT_EQ(
            start.arguments,
            (std::vector<std::string> {
                "irvo-switch", std::to_string(mac->workspace().ownPID()), bundle.string(), staged,
                (home.path() / "work/Irvo-eski.app").string(), (home.path() / "work").string(),
                VersionSwitcher::regexEscaped(bundle.string())}));
    }

    // A real process, killed by the test or by the script.
    struct Process {
        pid_t pid = 0;
        Process(const std::string& name)
        {
            // argv[0] is set to `name`, so pgrep -f and pkill -f see that name in the command line
            // instead of /bin/sleep.
            std::string argv0 = name, seconds = "30";
            char* argv[] = {argv0.data(), seconds.data(), nullptr};
            EXPECT_EQ(posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, environ), 0);
        }
        // How it ended: the signal that ended it, 0 for an exit.
        int end(bool kill)
        {
            if (kill)
                ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Cleared so the destructor does not kill or wait a second time.
            pid = 0;
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        // A process the test did not end is killed, so no sleep outlives the test.
        ~Process()
        {
            if (pid)
                end(true);
        }
    };

    // With the real /bin/sh: the script waits for the app to end, swaps the
    // bundle (or rolls back), ends a stale copy even with "(2)" in its path,
    // opens the bundle and removes the work folder.
    class SwapScriptTest : public VersionSwitcherTest {
    protected:
        SwapScriptTest()
        {
            // "(2)" in the path checks that the script's process patterns use the escaped path.
            bundle = home.path() / "Applications/Irvo (2).app";
            test::makeAppBundle(bundle, "app.irvo", "1.6", &team);
            mac->application().setBundlePath(bundle.string());
            // From here, scripts run under the real /bin/sh instead of being recorded only.
            mac->shell().setRunsScripts(true);
        }

        // Hands over `staged` with the app still running, then lets it end.
        void handOver(const std::string& staged)
        {
            Process app("irvo-test-app");
            // The script waits on the app's pid, which now stands for this real process.
            mac->shell().mapProcess(mac->workspace().ownPID(), app.pid);
            ASSERT_TRUE(VersionSwitcher::startSwap(context(), staged));
            // After 300 ms the swap must still be waiting for the process.
            usleep(300'000);
            EXPECT_EQ(installedVersion(), "app code 1.6") << "nothing moves while the app runs";
            // Ending the process lets the script go on and swap.
            app.end(true);
            ASSERT_TRUE(mac->shell().waitForScripts(20));
        }
    };

    TEST_F(SwapScriptTest, SwapsTheBundleEndsTheStaleCopyAndOpensTheNewOne)
    {
        const auto bytes = image("1.5.2");
        service->publishImage("1.5.2", bytes);
        auto staged = prepare(payload("1.5.2", bytes));
        ASSERT_TRUE(staged) << staged.error().message;
        const auto work = fs::path(*staged).parent_path();

        // Its command line begins with the bundle's Contents/MacOS/, so the script's pkill pattern
        // matches it.
        Process stale(bundle.string() + "/Contents/MacOS/Irvo");
        handOver(*staged);
        EXPECT_EQ(installedVersion(), "app code 1.5.2");
        // pkill sends SIGTERM by default, which is the signal that ended the process.
        EXPECT_EQ(stale.end(false), SIGTERM) << "the copy reopened meanwhile was ended by pkill";
        EXPECT_EQ(mac->shell().opened(), std::vector<std::string> {bundle.string()});
        EXPECT_FALSE(fs::exists(work));
        EXPECT_FALSE(fs::exists(work / "Irvo-eski.app"));
    }

    TEST_F(SwapScriptTest, RollsBackWhenTheNewCopyCannotBeMovedIn)
    {
        // The work folder is real, but the staged copy inside it is never made.
        const auto work = *mac->files().itemReplacementDirectory(bundle);
        const auto staged = work / "Irvo.app"; // never made: the second move fails
        handOver(staged.string());
        EXPECT_EQ(installedVersion(), "app code 1.6");
        // The old copy was moved back into place, so no Irvo-eski.app remains next to the bundle.
        EXPECT_FALSE(fs::exists(bundle.parent_path() / "Irvo-eski.app"));
        EXPECT_EQ(mac->shell().opened(), std::vector<std::string> {bundle.string()});
        EXPECT_FALSE(fs::exists(work));
    }

} // namespace

} // namespace irvo
