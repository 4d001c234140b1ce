/*
 * Parses and runs the audio and app verbs of sim scripts against SimAudioHardware and
 * SimWorkspace. checkAudioCommand validates word counts and argument forms without touching either
 * object. runAudioCommand calls the check first, then resolves device UIDs to object IDs and app
 * words to pids and applies the change. A missing device or app, or a change the simulator
 * refuses, becomes a failure result with a message. Because the check has already passed, the run
 * step dereferences parsed numbers and directions without testing them again.
 */
#include "sim/AudioCommands.h"

#include "sim/SimAudioHardware.h"
#include "sim/SimWorkspace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace irvo::sim {

namespace hal = platform::hal;

namespace {
    // isAudioCommand looks verbs up in this list. A verb listed here without its own branch in
    // checkAudioCommand and runAudioCommand becomes a one-argument app command that finds the app
    // and then changes nothing.
    const char* const verbs[] = {"plug",   "unplug",         "default", "volume", "mute",     "play", "stop",
                                 "record", "stop-recording", "launch",  "quit",   "activate", "hide", "unhide"};

    // The whole string must parse. "0.5x" fails because text is left over, "+1" fails because
    // from_chars takes no leading plus, an out-of-range value such as "1e400" fails with an error,
    // and inf or nan fail the isfinite test.
    std::optional<double> number(const std::string& text)
    {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // Only the words "output" and "input" map to a scope; anything else, "system" included, gives
    // none.
    std::optional<uint32_t> direction(const std::string& word)
    {
        if (word == "output")
            return hal::scope::output;
        if (word == "input")
            return hal::scope::input;
        return std::nullopt;
    }

    base::Result<void> usage(const std::string& verb, const char* expected)
    {
        return base::fail("script.argument", verb + " takes " + expected);
    }

    // A pid in decimal, else the first running process with that bundle ID.
    std::optional<int32_t> findApp(const std::string& word, SimWorkspace& workspace)
    {
        // A positive whole number below the int32_t maximum is taken as a pid. For example, "123"
        // gives 123 only if the workspace has that process, and otherwise gives none without
        // trying a bundle lookup. "12.5" and "0" are not pids, so they fall through to a bundle ID
        // lookup.
        if (auto value = number(word); value && *value == std::floor(*value) && *value > 0 && *value < 2147483647.0) {
            auto pid = int32_t(*value);
            if (workspace.process(pid))
                return pid;
            return std::nullopt;
        }
        return workspace.pid(word);
    }

    base::Result<platform::AudioObjectID> findDevice(const std::string& uid, SimAudioHardware& audio)
    {
        if (auto id = audio.deviceID(uid))
            return *id;
        return base::fail("sim.device", "no audio device with UID \"" + uid + "\" is plugged in");
    }
}

bool isAudioCommand(const std::string& verb)
{
    for (const char* v : verbs) {
        if (verb == v)
            return true;
    }
    return false;
}

base::Result<void> checkAudioCommand(const std::vector<std::string>& words)
{
    // Empty words are caught before words[0] is read.
    if (words.empty() || !isAudioCommand(words[0]))
        return base::fail("script.verb", "unknown sim command \"" + (words.empty() ? std::string() : words[0]) + "\"");
    const auto& verb = words[0];
    auto n = words.size() - 1;
    if (verb == "plug") {
        // The second argument may only be the literal "default"; the run step passes `words.size()
        // == 3` as the default flag.
        if (n < 1 || n > 2 || (n == 2 && words[2] != "default"))
            return usage(verb, "a device UID and optionally \"default\"");
    } else if (verb == "default") {
        // "system" is accepted here even though direction() rejects it; the run step maps it to
        // the system output selector.
        if (n != 2 || (words[1] != "output" && words[1] != "input" && words[1] != "system"))
            return usage(verb, "output, input or system and a device UID");
    } else if (verb == "volume") {
        // A volume is a fraction of full scale; anything else is a typing error.
        auto volume = n == 3 ? number(words[3]) : std::nullopt;
        // Both ends of the range are allowed, so 0 and 1 pass while 1.01 fails.
        if (n != 3 || !direction(words[2]) || !volume || *volume < 0 || *volume > 1)
            return usage(verb, "a device UID, output or input, and a number from 0 to 1");
    } else if (verb == "mute") {
        if (n != 3 || !direction(words[2]) || (words[3] != "on" && words[3] != "off"))
            return usage(verb, "a device UID, output or input, and on or off");
    } else if (verb == "play") {
        // The frequency and level only have to parse here. The run step clamps the level, but it
        // never bounds the frequency.
        if (n < 1 || n > 3 || (n >= 2 && !number(words[2])) || (n == 3 && !number(words[3])))
            return usage(verb, "an app and optionally a frequency and a level");
    } else if (n != 1) {
        // Every remaining verb takes exactly one argument, and the message is chosen by verb.
        return usage(
            verb,
            verb == "unplug"       ? "a device UID"
                : verb == "launch" ? "a bundle ID"
                                   : "an app (bundle ID or pid)");
    }
    return {};
}

base::Result<void>
runAudioCommand(const std::vector<std::string>& words, SimAudioHardware& audio, SimWorkspace& workspace)
{
    // The run step repeats the check, so every later index into words has already been proven in
    // range.
    if (auto checked = checkAudioCommand(words); !checked)
        return checked;
    const auto& verb = words[0];

    if (verb == "plug") {
        // A UID that is already plugged in is refused before replug is called; a false result from
        // replug means the simulator knows no device with that UID.
        if (audio.deviceID(words[1]))
            return base::fail("sim.device", "the audio device \"" + words[1] + "\" is already plugged in");
        if (!audio.replug(words[1], words.size() == 3))
            return base::fail("sim.device", "no known audio device has UID \"" + words[1] + "\"");
        return {};
    }
    if (verb == "unplug") {
        // The device error is rewrapped so it can be returned as a Result<void>.
        auto id = findDevice(words[1], audio);
        if (!id)
            return std::unexpected(id.error());
        audio.unplug(*id);
        return {};
    }
    if (verb == "default") {
        auto id = findDevice(words[2], audio);
        if (!id)
            return std::unexpected(id.error());
        auto selector = words[1] == "output" ? hal::selector::defaultOutputDevice
            : words[1] == "input"            ? hal::selector::defaultInputDevice
                                             : hal::selector::defaultSystemOutputDevice;
        if (!audio.userSetDefault(selector, *id))
            return base::fail("sim.device", "\"" + words[2] + "\" cannot be the default " + words[1] + " device");
        return {};
    }
    if (verb == "volume" || verb == "mute") {
        auto id = findDevice(words[1], audio);
        if (!id)
            return std::unexpected(id.error());
        // This cannot be empty here, because the check accepted only output or input.
        auto scope = *direction(words[2]);
        bool ok = verb == "volume" ? audio.changeVolume(*id, scope, float(*number(words[3])))
                                   : audio.changeMute(*id, scope, words[3] == "on");
        if (!ok)
            return base::fail("sim.device", "\"" + words[1] + "\" has no " + verb + " control for " + words[2]);
        return {};
    }
    if (verb == "launch") {
        // A pid of 0 stands for a failed launch.
        if (workspace.launch(words[1]) == 0)
            return base::fail("sim.app", "cannot launch \"" + words[1] + "\"");
        return {};
    }

    // Every verb left from here on names an app in words[1].
    auto pid = findApp(words[1], workspace);
    // Only play launches a known app that is not running; stop, record and the other verbs fail
    // for an app that is not running.
    if (!pid && verb == "play" && SimWorkspace::knownApplication(words[1]))
        pid = workspace.launch(words[1]);
    if (!pid)
        return base::fail("sim.app", "no running app \"" + words[1] + "\"");
    if (verb == "play") {
        TestSignal signal;
        // A size of 3 adds a frequency and a size of 4 also adds a level; a missing value keeps
        // TestSignal's default.
        if (words.size() >= 3)
            signal.frequency = *number(words[2]);
        if (words.size() == 4)
            signal.level = std::clamp(float(*number(words[3])), 0.0f, 1.0f);
        audio.setRunningOutput(*pid, true, signal);
    } else if (verb == "stop") {
        audio.setRunningOutput(*pid, false);
    } else if (verb == "record") {
        audio.setRunningInput(*pid, true);
    } else if (verb == "stop-recording") {
        audio.setRunningInput(*pid, false);
    } else if (verb == "quit") {
        if (!workspace.terminate(*pid))
            return base::fail("sim.app", "\"" + words[1] + "\" cannot be quit");
    } else if (verb == "activate" || verb == "hide" || verb == "unhide") {
        // A false result here means the pid is not an application, and the message says so.
        const bool ok = verb == "activate" ? workspace.activate(*pid)
            : verb == "hide"               ? workspace.hide(*pid)
                                           : workspace.unhide(*pid);
        if (!ok)
            return base::fail("sim.app", "\"" + words[1] + "\" is not an application");
    }
    return {};
}

} // namespace irvo::sim
