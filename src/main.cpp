// The composition root: reads the command line, builds the simulated Mac and
// runs the main loop, in a window or headless.
#include "app/AppContext.h"
#include "app/Site.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "base/Task.h"
#include "base/ThreadName.h"
#include "host/CapturePainter.h"
#include "host/ChoiceVerbs.h"
#include "host/HardwareInput.h"
#include "host/IslandVerbs.h"
#include "host/MemoryVerbs.h"
#include "host/QuitCommands.h"
#include "host/ScriptVerbs.h"
#include "host/SettingsVerbs.h"
#include "host/SupportVerbs.h"
#include "host/WindowHost.h"
#include "media/ArtworkLoader.h"
#include "shell/AppDelegate.h"
#include "shell/AppSupportServices.h"
#include "shell/BundleIcon.h"
#include "shell/IrvoApp.h"
#include "sim/Mac.h"
#include "sim/Script.h"
#include "ui/TextEngine.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace irvo;

namespace {

std::atomic<int> g_interruptPipe {-1};

// SIGINT and SIGTERM end the run loop. A signal handler may do little, so it
// writes a byte to a pipe, and a thread of its own waits on the pipe and stops
// the loop: the loop needs no polling, and at rest the process sleeps.
class InterruptWatcher {
public:
    // onInterrupt runs on the main loop.
    InterruptWatcher(base::RunLoop& loop, std::function<void()> onInterrupt)
    {
        if (pipe2(m_pipe, O_CLOEXEC) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
            return;
        }
        g_interruptPipe = m_pipe[1];
        auto note = [](int) {
            const int fd = g_interruptPipe.load();
            const char byte = 1;
            if (fd >= 0)
                (void)!write(fd, &byte, 1);
        };
        std::signal(SIGINT, note);
        std::signal(SIGTERM, note);
        m_thread = base::namedThread("interrupts", [this, &loop, onInterrupt = std::move(onInterrupt)] {
            for (;;) {
                char byte;
                const ssize_t n = read(m_pipe[0], &byte, 1);
                if (n == 1)
                    loop.post(onInterrupt);
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    return; // the write end closed: the app is ending
            }
        });
    }
    ~InterruptWatcher()
    {
        // Signals from here on are ignored; closing the write end ends the thread.
        g_interruptPipe = -1;
        if (m_pipe[1] >= 0)
            close(m_pipe[1]);
        if (m_thread.joinable())
            m_thread.join();
        if (m_pipe[0] >= 0)
            close(m_pipe[0]);
    }
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

private:
    int m_pipe[2] {-1, -1};
    std::thread m_thread;
};

struct Arguments {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> scenario;
    std::optional<double> scale;
    bool headless = false;
};

void usage(std::ostream& out)
{
    out << "usage: irvo [--headless] [--scale S] [--home DIR] [--script FILE] [--scenario FILE]\n"
           "  --headless       no window (the default where there is no display); frames are drawn off screen\n"
           "  --scale S        the window's pixels per point, 0.25 to 2 (else the built-in screen fitted to the\n"
           "                   display, never below 0.75); Ctrl+Alt+S in the window goes to the next screen\n"
           "  --home DIR       the simulated Mac's home folder (else $IRVO_HOME, else ~/.local/share/irvo)\n"
           "  --script FILE    drive the app from a script: wait, move, click, doubleclick, rightclick,\n"
           "                   drag, scroll, key, type, screenshot, sim, reopen, audio, atquit, quit\n"
           "                   (see src/host/ScriptVerbs.h)\n"
           "  --scenario FILE  start the simulated Mac from a JSON scenario\n";
}

std::optional<Arguments> parseArguments(int argc, char** argv)
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::optional<std::filesystem::path> {
            if (i + 1 >= argc) {
                std::cerr << "irvo: " << name << " needs a value\n";
                return std::nullopt;
            }
            return std::filesystem::path(argv[++i]);
        };
        if (a == "--headless") {
            args.headless = true;
        } else if (a == "--home") {
            if (!(args.home = value("--home")))
                return std::nullopt;
        } else if (a == "--script") {
            if (!(args.script = value("--script")))
                return std::nullopt;
        } else if (a == "--scale") {
            auto text = value("--scale");
            if (!text)
                return std::nullopt;
            char* end = nullptr;
            const std::string s = text->string();
            const double scale = std::strtod(s.c_str(), &end);
            if (s.empty() || *end != '\0' || !(scale >= 0.25 && scale <= 2)) {
                std::cerr << "irvo: --scale takes a number from 0.25 to 2\n";
                return std::nullopt;
            }
            args.scale = scale;
        } else if (a == "--scenario") {
            if (!(args.scenario = value("--scenario")))
                return std::nullopt;
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            std::exit(0);
        } else {
            std::cerr << "irvo: unknown option " << a << "\n";
            return std::nullopt;
        }
    }
    return args;
}

bool hasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::filesystem::path resolveHome(const Arguments& args)
{
    if (args.home)
        return *args.home;
    if (const char* env = std::getenv("IRVO_HOME"); env && *env)
        return env;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "irvo";
}

} // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Two heaps for every thread: by default each thread that allocates gets
    // one of its own, and what it once used stays with it (the HTTPS threads'
    // certificate stores, the stand-in servers' workers), some 3.5 MB in all.
    // The threads besides the main one allocate little and seldom.
    mallopt(M_ARENA_MAX, 2);
#endif
    auto args = parseArguments(argc, argv);
    if (!args) {
        usage(std::cerr);
        return 2;
    }
    ui::prepareFonts();

    sim::Mac::Options options;
    options.home = std::filesystem::absolute(resolveHome(*args));
    options.manualClock = false;
    if (args->scenario) {
        auto scenario = sim::Scenario::load(*args->scenario);
        if (!scenario) {
            std::cerr << "irvo: " << scenario.error().message << "\n";
            return 2;
        }
        options.scenario = std::move(*scenario);
    }
    sim::Mac mac(std::move(options));
    auto& loop = mac.loop();
    // The bundle carries the build's version, as an app's Info.plist does.
    mac.application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value(IRVO_VERSION));
    mac.application().setInfoDictionaryValue("CFBundleVersion", base::Value(IRVO_BUILD));
    // The process environment the app reads, as the Mac would hand it over.
    for (const char* name : {"IRVO_SHOW_PERMISSIONS"})
        if (const char* value = std::getenv(name))
            mac.application().setEnvironmentValue(name, std::string(value));
    // The vendor's web service, as a stand-in on 127.0.0.1: nothing leaves
    // this machine. It also names the update feed and its key in the bundle.
    if (auto started = mac.startVendorService(std::string(Site::host())); !started)
        std::cerr << "irvo: " << started.error().message << "; running without the vendor's service\n";
    // The public artwork services, likewise: the simulated players' covers.
    const auto artworkHosts = ArtworkLoader::Hosts::standard();
    if (auto started = mac.startArtworkService({artworkHosts.store, artworkHosts.web, artworkHosts.thumbnails});
        !started)
        std::cerr << "irvo: " << started.error().message << "; running without artwork\n";
    AppContext::Installation context(mac.platform());

    ui::Application application(mac.platform());
    IrvoApp app(mac.platform(), application);

    ui::Compositor compositor(mac.platform());
    // Screenshots of windows (the switcher's cards, the Dock previews) show what the screen shows.
    host::CapturePainter capturePainter(mac.screenCapture(), compositor);
    host::HardwareInput input(mac.events(), mac.inputSources(), &mac.loop());

    auto verbs = sim::ScriptCommands::forMac(mac);
    host::addScreenVerbs(verbs, mac, application, input, compositor, std::cout);
    host::addIslandVerbs(verbs, app.delegate().island());
    AppSupportServices supportServices(app.delegate());
    host::addSupportVerbs(verbs, supportServices, [&app]() -> SupportSession& { return app.delegate().support(); });
    host::addSettingsVerbs(verbs, mac.platform());
    host::addChoiceVerbs(verbs, app.delegate().languageStore(), app.delegate().themeStore());
    host::addMemoryVerbs(verbs, compositor);
    host::QuitCommands atQuit;
    atQuit.addVerb(verbs);
    std::optional<sim::Script> script;
    if (args->script) {
        auto loaded = sim::Script::load(*args->script, verbs);
        if (!loaded) {
            std::cerr << "irvo: " << loaded.error().message << "\n";
            return 2;
        }
        script = std::move(*loaded);
    }

    // Every way out is the system's quit request (the app's menu, a
    // relaunch, the script's end, the host's window, an interrupt): the
    // delegate's quit steps run, then the run loop ends and the settings are
    // flushed on the way out.
    mac.application().setTerminateHandler([&app, &loop] {
        app.terminate();
        loop.stop();
    });
    InterruptWatcher interrupts(loop, [&application] { application.terminate(); });

    // The bundle's icon in its Resources folder, the logo drawn as a PNG:
    // the Dock, the window switcher and the alerts show it (without it, a
    // letter tile), at most 64 points: 256 pixels are enough at 2×, and a
    // quarter of the work of 512. The PNG is encoded while the app launches,
    // and waited for before the first frame can show it.
    BundleIconWriter icon(
        mac.workspace().bundleFolder(mac.application().bundlePath()) / sim::SimWorkspace::bundleIconFile, 256);
    // A window where there is a display, unless told otherwise; without one
    // (or where SDL cannot open one) the same frames are only drawn off screen.
    std::unique_ptr<host::WindowHost> window;
    if (!args->headless && hasDisplay()) {
        auto opened = host::WindowHost::open(mac, compositor, input, {.scale = args->scale});
        if (opened)
            window = std::move(*opened);
        else
            std::cerr << "irvo: " << opened.error().message << "; running headless\n";
    }

    int exitCode = 0;
    base::TaskHandle scriptTask;
    if (script) {
        scriptTask = base::launch(
            loop,
            sim::runScript(
                std::move(*script), std::move(verbs), [&application, &exitCode](std::optional<base::Error> error) {
                    if (error) {
                        std::cerr << "irvo: " << error->message << "\n";
                        exitCode = 2;
                    }
                    application.terminate();
                }));
    }

    app.launch();
    if (const auto& written = icon.wait(); !written)
        std::cerr << "irvo: " << written.error().message << "; the app's icon is a letter tile\n";
    loop.run();
    app.terminate();
    if (auto ran = atQuit.run(); !ran) {
        std::cerr << "irvo: " << ran.error().message << "\n";
        exitCode = 2;
    }
    window.reset();
    mac.flush();
    return exitCode;
}
