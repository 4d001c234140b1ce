/*
 * Adds the host's script verbs to a ScriptCommands table. Each verb has a check lambda that looks
 * only at its words and a run lambda that acts on the simulated Mac, the app, the compositor or
 * the hardware input. The run lambdas dereference parsed values without testing them, so they
 * expect their check to have passed first. Pointer verbs go through onScreen, so points off every
 * screen fail. Report verbs write JSON through writeJsonFile. The last verb, "sim", wraps whatever
 * "sim" handlers the table held before, so this must run after those are added.
 */
#include "host/ScriptVerbs.h"

#include "app/AppContext.h"
#include "app/Permissions.h"
#include "app/SyntheticEvent.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Window.h"
#include "base/Json.h"
#include "controls/VolumeHUD.h"
#include "host/HardwareInput.h"
#include "sim/Mac.h"
#include "sim/Script.h"
#include "sim/SimAudioRender.h"
#include "ui/Host.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <ostream>

namespace irvo::host {

using namespace irvo::platform;
using Args = std::vector<std::string>;

namespace {
    // The whole string must parse as a finite double. "12px", "inf" and "nan" give nothing.
    // from_chars takes a leading '-' but not '+', so "+3" is rejected. "1e3" gives 1000.
    std::optional<double> number(const std::string& s)
    {
        double v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
            return std::nullopt;
        return v;
    }

    // A whole-string, non-negative int. "-1" parses but is refused; a value out of int range makes
    // from_chars fail and is refused too.
    std::optional<int> index(const std::string& s)
    {
        int v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (ec != std::errc() || end != s.data() + s.size() || v < 0)
            return std::nullopt;
        return v;
    }

    base::Result<void> usage(const char* verb, const char* expected)
    {
        return base::fail("script.argument", std::string(verb) + " takes " + expected);
    }

    // Checks that args[from…] are `count` numbers.
    bool numbers(const Args& args, size_t from, size_t count)
    {
        // Running past the end of args counts as failure, so too few words fail instead of reading
        // out of range.
        for (size_t i = from; i < from + count; ++i)
            if (i >= args.size() || !number(args[i]))
                return false;
        return true;
    }

    // Precondition: args[at] and args[at + 1] already passed number(); they are dereferenced
    // without a test.
    Point point(const Args& args, size_t at) { return {*number(args[at]), *number(args[at + 1])}; }

    // A point a hardware pointer can reach: on one of the screens.
    base::Result<Point> onScreen(const Screens& screens, Point p)
    {
        // toTopLeft is given the whole list with each frame, and the point is accepted if any
        // screen's converted frame contains it.
        const auto list = screens.screens();
        for (const auto& s : list)
            if (toTopLeft(s.frame, list).contains(p))
                return p;
        // Message text longer than the buffer is cut off by snprintf rather than overflowing.
        char text[96];
        std::snprintf(text, sizeof text, "(%g, %g) is on no screen", p.x, p.y);
        return base::fail("script.point", text);
    }

    base::Result<void> writeJsonFile(const std::filesystem::path& path, const base::Json& value)
    {
        // A failure to create the directories is ignored here; it surfaces as the stream failing
        // and the "cannot write" error below.
        std::error_code ec;
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        // Strings that are not valid UTF-8 are replaced instead of raising an error. The stream
        // test after writing catches a failure to open as well as to write.
        file << value.dump(2, ' ', false, base::Json::error_handler_t::replace) << "\n";
        if (!file)
            return base::fail("script.write", "cannot write " + path.string());
        return {};
    }

    base::Json eventJson(const Event& e)
    {
        base::Json j;
        j["type"] = static_cast<uint32_t>(e.type);
        j["x"] = e.location.x;
        j["y"] = e.location.y;
        j["flags"] = e.flags;
        // Key and modifier events record their key code and characters; every other type records
        // mouse button and click state instead.
        if (e.type == EventType::keyDown || e.type == EventType::keyUp || e.type == EventType::flagsChanged) {
            j["keyCode"] = e.keyCode();
            j["characters"] = e.characters;
        } else {
            j["button"] = e.integerField(EventField::mouseEventButtonNumber);
            j["clickState"] = e.integerField(EventField::mouseEventClickState);
        }
        j["userData"] = e.integerField(EventField::eventSourceUserData);
        return j;
    }

    // The session tap behind "taplog": listen-only, every event type.
    struct TapLog {
        // The tap is reset before the file is reopened, so a running tap never writes to a stream
        // being replaced.
        std::unique_ptr<EventTap> tap;
        std::ofstream file;
    };

    // A permission decision as the microphone and audio-capture verbs spell it.
    std::optional<PermissionStatus> permissionState(const std::string& word)
    {
        if (word == "granted")
            return PermissionStatus::granted;
        if (word == "denied")
            return PermissionStatus::denied;
        // The script word "undetermined" maps to notDetermined.
        if (word == "undetermined")
            return PermissionStatus::notDetermined;
        return std::nullopt;
    }

    base::Result<void> checkSimExtra(const Args& args)
    {
        // args[0] exists, because isSimExtra has already checked that args is non-empty.
        if (args[0] == "accessibility" || args[0] == "screenrecording") {
            if (args.size() != 2 || (args[1] != "on" && args[1] != "off"))
                return usage(args[0].c_str(), "on or off");
            return {};
        }
        if (args[0] == "microphone" || args[0] == "audiocapture") {
            if (args.size() != 2 || !permissionState(args[1]))
                return usage(args[0].c_str(), "granted, denied or undetermined");
            return {};
        }
        // Only "layout" is left here. Its word is not checked against known layouts; select()
        // decides at run time.
        if (args.size() != 2)
            return usage("layout", "one layout: us, turkish-q, turkish-f or an input source id");
        return {};
    }

    // The three short names map to simulated input source ids; any other word is passed on as an
    // id unchanged.
    std::string layoutID(const std::string& name)
    {
        if (name == "us")
            return sim::SimInputSources::us;
        if (name == "turkish-q")
            return sim::SimInputSources::turkishQ;
        if (name == "turkish-f")
            return sim::SimInputSources::turkishF;
        return name;
    }

    base::Result<void> runSimExtra(sim::Mac& mac, const Args& args)
    {
        if (args[0] == "accessibility") {
            mac.privacy().setTrusted(args[1] == "on");
        } else if (args[0] == "screenrecording") {
            mac.privacy().setScreenCapture(args[1] == "on");
        } else if (args[0] == "microphone") {
            using platform::CaptureAuthorization;
            const PermissionStatus state = *permissionState(args[1]);
            mac.privacy().setMicrophone(
                state == PermissionStatus::granted      ? CaptureAuthorization::authorized
                    : state == PermissionStatus::denied ? CaptureAuthorization::denied
                                                        : CaptureAuthorization::notDetermined);
        } else if (args[0] == "audiocapture") {
            const PermissionStatus state = *permissionState(args[1]);
            // The three decisions are passed on as the raw result values 0, 1 and 2, in the order
            // granted, denied, undetermined.
            mac.privacy().setAudioCaptureResult(
                state == PermissionStatus::granted      ? 0
                    : state == PermissionStatus::denied ? 1
                                                        : 2);
        } else if (!mac.inputSources().select(layoutID(args[1]))) {
            return base::fail("sim.layout", "unknown keyboard layout \"" + args[1] + "\"");
        }
        return {};
    }

    bool isSimExtra(const Args& args)
    {
        return !args.empty()
            && (args[0] == "accessibility" || args[0] == "screenrecording" || args[0] == "layout"
                || args[0] == "microphone" || args[0] == "audiocapture");
    }
}

void addScreenVerbs(
    sim::ScriptCommands& verbs, sim::Mac& mac, ui::Application& application, HardwareInput& input,
    ui::Compositor& compositor, std::ostream& out)
{
    // Captured by value: the verbs outlive this call.
    struct Context {
        sim::Mac* mac;
        ui::Application* application;
        HardwareInput* input;
        ui::Compositor* compositor;
        std::ostream* out;
        const Screens& screens() const { return mac->screens(); }
    };
    const Context cx {&mac, &application, &input, &compositor, &out};

    verbs.add(
        "move",
        [](const Args& a) {
            return a.size() == 2 && numbers(a, 0, 2) ? base::Result<void>() : usage("move", "X and Y");
        },
        [cx](const Args& a) -> base::Result<void> {
            // An off-screen point makes the verb fail with onScreen's message; the pointer does
            // not move.
            auto p = onScreen(cx.screens(), point(a, 0));
            if (!p)
                return std::unexpected(p.error());
            cx.input->moveTo(*p);
            return {};
        });

    struct Click {
        const char* verb;
        MouseButton button;
        int count;
    };
    // One loop registers three verbs. Each lambda copies its own Click, and `verb` points at a
    // string literal, so the name stays valid.
    for (Click c :
         {Click {"click", MouseButton::left, 1}, Click {"doubleclick", MouseButton::left, 2},
          Click {"rightclick", MouseButton::right, 1}}) {
        verbs.add(
            c.verb,
            [c](const Args& a) {
                return a.size() == 2 && numbers(a, 0, 2) ? base::Result<void>() : usage(c.verb, "X and Y");
            },
            [cx, c](const Args& a) -> base::Result<void> {
                auto p = onScreen(cx.screens(), point(a, 0));
                if (!p)
                    return std::unexpected(p.error());
                cx.input->click(*p, c.button, c.count);
                return {};
            });
    }

    verbs.add(
        "drag",
        [](const Args& a) {
            // A fifth word is accepted only if it is exactly "hold".
            return (a.size() == 4 || (a.size() == 5 && a[4] == "hold")) && numbers(a, 0, 4)
                ? base::Result<void>()
                : usage("drag", "X1 Y1 X2 Y2 and optionally hold");
        },
        [cx](const Args& a) -> base::Result<void> {
            auto from = onScreen(cx.screens(), point(a, 0));
            auto to = onScreen(cx.screens(), point(a, 2));
            // When both points are off-screen, the start point's error is the one reported.
            if (!from || !to)
                return std::unexpected(!from ? from.error() : to.error());
            // a.size() is 5 only when the check saw "hold", so this flag is true exactly for held
            // drags.
            cx.input->drag(*from, *to, 10, a.size() == 5);
            return {};
        });

    verbs.add(
        "mouseup", [](const Args& a) { return a.empty() ? base::Result<void>() : usage("mouseup", "nothing"); },
        [cx](const Args&) -> base::Result<void> {
            cx.input->release(MouseButton::left, 1);
            return {};
        });

    verbs.add(
        "scroll",
        [](const Args& a) {
            // All words are checked as numbers, whether there are two or four.
            return (a.size() == 2 || a.size() == 4) && numbers(a, 0, a.size())
                ? base::Result<void>()
                : usage("scroll", "DX DY and optionally X Y");
        },
        [cx](const Args& a) -> base::Result<void> {
            if (a.size() == 4) {
                auto p = onScreen(cx.screens(), point(a, 2));
                if (!p)
                    return std::unexpected(p.error());
                // The pointer moves only when it is not already at the given point, so no move is
                // made for an unchanged position.
                if (*p != cx.input->location())
                    cx.input->moveTo(*p);
            }
            cx.input->scrollWheel(*number(a[0]), *number(a[1]));
            return {};
        });

    verbs.add(
        "key",
        [](const Args& a) -> base::Result<void> {
            if (a.size() != 1)
                return usage("key", "one key combination, such as cmd+tab");
            // The combination is parsed during the check, so the run can dereference the parse
            // without a test.
            if (auto combo = KeyCodes::parseCombo(a[0]); !combo)
                return std::unexpected(combo.error());
            return {};
        },
        [cx](const Args& a) -> base::Result<void> {
            cx.input->pressCombo(*KeyCodes::parseCombo(a[0]));
            return {};
        });

    verbs.add(
        "type", [](const Args& a) { return a.size() == 1 ? base::Result<void>() : usage("type", "one quoted text"); },
        [cx](const Args& a) -> base::Result<void> {
            cx.input->type(a[0]);
            return {};
        });

    verbs.add(
        "screenshot",
        [](const Args& a) {
            // The screen index is only checked as a non-negative int here. It is compared with the
            // screen count at run time, against the list as it is then.
            return (a.size() == 1 || (a.size() == 2 && index(a[1])))
                ? base::Result<void>()
                : usage("screenshot", "a PNG path and optionally a screen index");
        },
        [cx](const Args& a) -> base::Result<void> {
            const auto list = cx.screens().screens();
            std::vector<std::pair<uint32_t, std::filesystem::path>> shots;
            std::filesystem::path path = a[0];
            // A path without an extension gets ".png"; one with another keeps it.
            if (!path.has_extension())
                path += ".png";
            // Example: "out/shot" becomes "out/shot.png"; "out/shot.jpg" stays as it is.
            if (a.size() == 2) {
                const int i = *index(a[1]);
                if (size_t(i) >= list.size())
                    return base::fail(
                        "script.screen",
                        "there is no screen " + a[1] + " (" + std::to_string(list.size()) + " screens)");
                shots.emplace_back(list[i].number, path);
            } else {
                // Without an index, every screen is written. For example, "out/shot.png" with two
                // screens gives out/shot-0.png and out/shot-1.png. The suffix is the position in
                // the list, not ScreenInfo::number.
                for (size_t i = 0; i < list.size(); ++i) {
                    auto each = path;
                    each.replace_filename(path.stem().string() + "-" + std::to_string(i) + path.extension().string());
                    shots.emplace_back(list[i].number, each);
                }
            }
            for (const auto& [number, file] : shots) {
                std::error_code ec;
                if (file.has_parent_path())
                    std::filesystem::create_directories(file.parent_path(), ec);
                // The first screen that cannot be written stops the verb; files already written
                // stay on disk.
                if (!cx.compositor->writePNG(number, file))
                    return base::fail("script.write", "cannot write " + file.string());
                *cx.out << "screenshot: " << file.string() << std::endl;
            }
            return {};
        });

    verbs.add(
        "windows", [](const Args& a) { return a.size() == 1 ? base::Result<void>() : usage("windows", "a JSON path"); },
        [cx](const Args& a) -> base::Result<void> {
            auto& server = cx.mac->windowServer();
            base::Json list = base::Json::array();
            // Only on-screen windows are listed. The title comes from the window server's params
            // for that window number, not from the list entry.
            for (const auto& w : server.windowList(WindowListOption::onScreenOnly)) {
                base::Json j;
                j["number"] = w.number;
                j["owner"] = w.ownerName;
                j["pid"] = w.ownerPID;
                j["title"] = server.params(w.number).title;
                j["bounds"]
                    = {{"x", w.bounds.x}, {"y", w.bounds.y}, {"width", w.bounds.width}, {"height", w.bounds.height}};
                j["layer"] = w.layer;
                j["alpha"] = w.alpha;
                list.push_back(std::move(j));
            }
            return writeJsonFile(a[0], list);
        });

    verbs.add(
        "expect",
        [](const Args& a) {
            return a.size() == 2 && a[0] == "text" ? base::Result<void>() : usage("expect", "text and one quoted text");
        },
        [cx](const Args& a) -> base::Result<void> {
            std::vector<std::string> seen;
            // Only visible windows that have a host are searched, in the application's window
            // order. update() runs before each search.
            for (ui::Window* w : cx.application->windows()) {
                if (!w->isVisible() || !w->host())
                    continue;
                w->host()->update();
                if (w->host()->find(ui::Query::text(a[1])))
                    return {};
                // Text-field contents count as shown only on an exact match; every field's content
                // is kept for the error message.
                for (const auto& field : w->host()->findAll(ui::Query::role(ui::Role::textField))) {
                    if (field.fieldText() == a[1])
                        return {};
                    seen.push_back(field.fieldText());
                }
            }
            std::string message = "no window shows \"" + a[1] + "\"";
            if (!seen.empty()) {
                message += " (text fields hold";
                for (size_t i = 0; i < seen.size(); ++i)
                    message += (i ? ", \"" : " \"") + seen[i] + "\"";
                message += ")";
            }
            return base::fail("script.expect", message);
        });

    // Where a text shows, in global top-left points, so that a script can
    // aim at the control beside it.
    verbs.add(
        "locate",
        [](const Args& a) {
            return a.size() == 2 ? base::Result<void>() : usage("locate", "one quoted text and a JSON path");
        },
        [cx](const Args& a) -> base::Result<void> {
            for (ui::Window* w : cx.application->windows()) {
                if (!w->isVisible() || !w->host())
                    continue;
                w->host()->update();
                auto node = w->host()->find(ui::Query::text(a[0]));
                if (!node)
                    continue;
                // The point is the window frame origin plus the content rect origin plus the
                // node's frame origin. For example, window (100, 50), content (0, 28) and node
                // (20, 10) give (120, 88).
                const auto window = cx.mac->windowServer().params(w->windowNumber()).frame;
                const auto content = w->contentLayoutRect();
                const auto f = node.frame();
                return writeJsonFile(
                    a[1],
                    base::Json {
                        {"x", window.x + content.x + f.x},
                        {"y", window.y + content.y + f.y},
                        {"width", f.width},
                        {"height", f.height}});
            }
            return base::fail("script.locate", "no window shows \"" + a[0] + "\"");
        });

    // One TapLog is shared by every run of this verb, so a later "taplog" replaces the earlier tap
    // and file.
    auto tapLog = std::make_shared<TapLog>();
    verbs.add(
        "taplog", [](const Args& a) { return a.size() == 1 ? base::Result<void>() : usage("taplog", "a path"); },
        [cx, tapLog](const Args& a) -> base::Result<void> {
            const std::filesystem::path path = a[0];
            std::error_code ec;
            if (path.has_parent_path())
                std::filesystem::create_directories(path.parent_path(), ec);
            tapLog->tap.reset();
            tapLog->file = std::ofstream(path, std::ios::binary | std::ios::trunc);
            if (!tapLog->file)
                return base::fail("script.write", "cannot write " + path.string());
            // The callback holds only a weak pointer because TapLog owns the tap, and the tap
            // holds the callback; a strong pointer would make them keep each other alive.
            std::weak_ptr<TapLog> weak = tapLog;
            tapLog->tap = cx.mac->platform().events.createTap(
                TapLocation::session, TapPlacement::tailAppend, TapOptions::listenOnly, ~uint64_t(0),
                [weak](EventType, Event& event) -> std::optional<Event> {
                    if (auto log = weak.lock())
                        log->file << eventJson(event).dump(-1, ' ', false, base::Json::error_handler_t::replace)
                                  << std::endl;
                    return event;
                });
            // A null tap is reported as a missing Accessibility permission. The log file stays
            // open and truncated.
            if (!tapLog->tap)
                return base::fail(
                    "script.tap",
                    "the event tap was refused: the app has no Accessibility permission (sim accessibility on)");
            tapLog->tap->addToRunLoop(cx.mac->loop());
            return {};
        });

    verbs.add(
        "post",
        [](const Args& a) -> base::Result<void> {
            if (a.size() == 2 && a[0] == "key") {
                if (auto combo = KeyCodes::parseCombo(a[1]); !combo)
                    return std::unexpected(combo.error());
                return {};
            }
            // "button N" needs a non-negative N. With two words, numbers() checks zero words and
            // passes; with four, X and Y must be numbers.
            if (!a.empty() && a[0] == "button" && (a.size() == 2 || a.size() == 4) && index(a[1])
                && numbers(a, 2, a.size() - 2))
                return {};
            return usage("post", "key COMBO, or button N and optionally X Y");
        },
        [cx](const Args& a) -> base::Result<void> {
            if (a[0] == "key") {
                auto combo = *KeyCodes::parseCombo(a[1]);
                SyntheticEvent::postKey(cx.mac->platform().events, combo.keyCode, combo.flags);
            } else {
                std::optional<Point> at;
                if (a.size() == 4)
                    at = point(a, 2);
                // Unlike the pointer verbs, the point here is not checked against the screens.
                // Without X and Y, `at` stays empty.
                SyntheticEvent::postMouseButton(cx.mac->platform().events, *index(a[1]), at);
            }
            return {};
        });

    verbs.add(
        "reopen", [](const Args& a) { return a.empty() ? base::Result<void>() : usage("reopen", "no arguments"); },
        [cx](const Args&) -> base::Result<void> {
            cx.application->reopen();
            return {};
        });

    verbs.add(
        "audio",
        [](const Args& a) {
            // The first word is the JSON path and every later word must be a number. For a path
            // alone, numbers() checks nothing and passes.
            return !a.empty() && numbers(a, 1, a.size() - 1) ? base::Result<void>()
                                                             : usage("audio", "a JSON path and optionally frequencies");
        },
        [cx](const Args& a) -> base::Result<void> {
            auto& audio = cx.mac->audio();
            const auto& render = audio.render();
            base::Json inputs = base::Json::array();
            base::Json outputs = base::Json::array();
            for (auto id : audio.deviceIDs()) {
                auto device = audio.device(id);
                if (device && !device->isPrivate && !device->output.streams.empty()) {
                    // What reached the device's sink lately, and how loud each asked-for tone is in it.
                    base::Json tones = base::Json::object();
                    // Tone keys are the words exactly as typed, so "440" and "440.0" become
                    // separate keys with the same frequency.
                    for (size_t i = 1; i < a.size(); ++i)
                        tones[a[i]] = render.sinkToneLevel(id, *number(a[i]));
                    outputs.push_back({{"uid", device->uid.value_or("")}, {"tones", std::move(tones)}});
                }
                // The input list is built separately, so a device with both input and output
                // streams appears in both lists.
                if (!device || device->isPrivate || device->input.streams.empty())
                    continue;
                base::Json j;
                j["uid"] = device->uid.value_or("");
                j["name"] = device->name.value_or("");
                // A device without a volume or mute control gets JSON null for that field.
                j["volume"] = device->input.volume ? base::Json(device->input.volume->value) : base::Json();
                j["muted"] = device->input.mute ? base::Json(device->input.mute->value) : base::Json();
                inputs.push_back(std::move(j));
            }
            // What each playing process is heard at on the default output.
            const auto output = audio.defaultDevice(platform::hal::selector::defaultOutputDevice);
            base::Json playing = base::Json::array();
            for (auto object : audio.processObjects()) {
                auto process = audio.process(object);
                // Only processes that are running output with a sine test signal are listed; their
                // level is read at the default output device.
                if (!process || !process->isRunningOutput || !process->signal
                    || process->signal->kind != sim::TestSignal::Kind::sine)
                    continue;
                playing.push_back(
                    {{"pid", process->pid},
                     {"bundleID", process->bundleID.value_or("")},
                     {"frequency", process->signal->frequency},
                     {"level", render.sinkToneLevel(output, process->signal->frequency)}});
            }
            return writeJsonFile(
                a[0],
                base::Json {
                    {"taps", render.tapCount()},
                    {"aggregates", render.aggregateCount()},
                    {"ioProcs", render.ioProcCount()},
                    {"inputs", std::move(inputs)},
                    {"outputs", std::move(outputs)},
                    {"playing", std::move(playing)}});
        });

    // The volume HUD, shown as the app's features will show it (until those
    // features exist, a script can only raise it this way).
    verbs.add(
        "hud",
        [](const Args& a) -> base::Result<void> {
            // There are two to four words: a symbol and a title, which are not checked, then an
            // optional level and maximum, which must be numbers.
            if (a.size() >= 2 && a.size() <= 4 && numbers(a, 2, a.size() - 2))
                return {};
            return usage("hud", "a symbol, a \"title\" and optionally a level and its maximum");
        },
        [](const Args& a) -> base::Result<void> {
            // The HUD is shown only when the app context is installed; otherwise the verb fails.
            if (!AppContext::isInstalled())
                return base::fail("script.hud", "hud needs the app");
            std::optional<float> level;
            if (a.size() >= 3)
                level = float(*number(a[2]));
            // Without a maximum, the level is shown against 1.
            const float maximum = a.size() == 4 ? float(*number(a[3])) : 1.0f;
            VolumeHUD::shared().show(std::nullopt, a[0], a[1], level, maximum, false);
            return {};
        });

    // The simulated Mac's own commands, with the few that concern the screen and cx.input->
    const auto* simCheck = verbs.check("sim");
    const auto* simRun = verbs.run("sim");
    // A missing handler leaves an empty function. The check then fails for any non-extra command,
    // so the unguarded baseRun call below is not reached for those.
    auto baseCheck = simCheck ? *simCheck : sim::ScriptCommands::Check {};
    auto baseRun = simRun ? *simRun : sim::ScriptCommands::Run {};
    verbs.add(
        "sim",
        [baseCheck](const Args& a) -> base::Result<void> {
            if (isSimExtra(a))
                return checkSimExtra(a);
            if (baseCheck)
                return baseCheck(a);
            return base::fail("script.verb", "unknown sim command");
        },
        [cx, baseRun](const Args& a) -> base::Result<void> {
            if (isSimExtra(a))
                return runSimExtra(*cx.mac, a);
            return baseRun(a);
        });
}

} // namespace irvo::host
