/*
 * Builds the simulated audio world, with devices on a SimAudioHardware and running processes on a
 * SimWorkspace, either from a fixed default set or from a scenario's JSON "audio" section.
 * buildAudioWorld picks one of the two and turns workspace announcing off for the whole build,
 * then back on. The JSON path reads devices first, then apps. Each app is launched, given its
 * sound, optionally made frontmost, and then its helpers are launched under its pid and given
 * sound the same way. Small readers turn loose JSON into optional values, so a missing or wrongly
 * typed field falls back to a default instead of failing.
 */
#include "sim/SimAudioScenario.h"

#include "sim/Scenario.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimWorkspace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace irvo::sim {

namespace hal = platform::hal;

// Devices passed to plug are present from the start, while those passed to addToCatalogue are only
// known to the hardware. Processes are launched in order, and each one's output is registered
// right after its launch, using the pid that launch returned.
void buildDefaultAudioWorld(SimAudioHardware& audio, SimWorkspace& workspace)
{
    auto speakers = DeviceSpec::speakers("BuiltInSpeakerDevice", "MacBook Pro Speakers", hal::transport::builtIn);
    // Each pair is a range whose two ends are equal, so this device offers exactly these four
    // rates and nothing in between.
    speakers.sampleRates = {{44100, 44100}, {48000, 48000}, {88200, 88200}, {96000, 96000}};
    audio.plug(std::move(speakers));

    auto headphones
        = DeviceSpec::speakers("BuiltInHeadphoneOutputDevice", "External Headphones", hal::transport::builtIn);
    // The headphones start at 0.35 output volume rather than the value speakers() gives.
    headphones.output.volume->value = 0.35f;
    audio.plug(std::move(headphones));

    audio.plug(DeviceSpec::passiveOutput("HDMI-4K-MONITOR-0001", "4K Monitor", hal::transport::hdmi));

    auto microphone
        = DeviceSpec::microphone("BuiltInMicrophoneDevice", "MacBook Pro Microphone", hal::transport::builtIn);
    microphone.input.signal = TestSignal {TestSignal::Kind::sine, 220, 0.1f};
    audio.plug(std::move(microphone));

    auto airpods = DeviceSpec::speakers("AC-90-85-12-34-56:output", "AirPods Pro", hal::transport::bluetooth);
    // One input stream with a single channel.
    airpods.input.streams = {1};
    // The input volume starts at half and can be set.
    airpods.input.volume = SimControl<float> {0.5f, true};
    airpods.sampleRates = {{48000, 48000}};
    // Catalogue entries are not plugged in here.
    audio.addToCatalogue(std::move(airpods));

    auto interface = DeviceSpec::speakers("USB-AUDIO-INTERFACE-2X2", "USB Audio Interface", hal::transport::usb);
    interface.input.streams = {2};
    interface.input.volume = SimControl<float> {1.0f, false};
    // A single continuous range from 44100 to 192000, unlike the fixed points given for the
    // built-in speakers.
    interface.sampleRates = {{44100, 192000}};
    audio.addToCatalogue(std::move(interface));

    auto finder = workspace.launch("com.apple.finder");
    // Registered as an output that is not running, so it is known to the hardware but makes no
    // sound.
    audio.setRunningOutput(finder, false);
    workspace.activate(finder);

    auto music = workspace.launch("com.apple.Music");
    // Each playing app gets its own frequency (440, 660, 1000) so their outputs can be told apart.
    audio.setRunningOutput(music, true, TestSignal {TestSignal::Kind::sine, 440, 0.3f});

    auto spotify = workspace.launch("com.spotify.client");
    audio.setRunningOutput(spotify, true, TestSignal {TestSignal::Kind::sine, 660, 0.25f});

    // The browser's sound comes from its web-content helper, not from the
    // browser process itself.
    auto safari = workspace.launch("com.apple.Safari");
    // The helper spec is filled in by hand because launchHelper takes a full ProcessSpec, and the
    // helper is not an application.
    SimWorkspace::ProcessSpec webContent;
    webContent.bundleIdentifier = "com.apple.WebKit.WebContent";
    webContent.name = "Safari Web Content";
    webContent.bundlePath
        = "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/com.apple.WebKit.WebContent.xpc";
    webContent.isApplication = false;
    auto video = workspace.launchHelper(safari, std::move(webContent));
    // The sound is registered on the helper's pid, not on the browser's.
    audio.setRunningOutput(video, true, TestSignal {TestSignal::Kind::sine, 1000, 0.2f});
}

} // namespace irvo::sim

namespace irvo::sim {

namespace {
    // Returns the value under key only when it has the JSON type that T asks for; a non-object, a
    // missing key or any other type gives none. T is expected to be bool, an arithmetic type, or
    // std::string.
    template <class T> std::optional<T> field(const base::Json& object, const char* key)
    {
        if (!object.is_object() || !object.contains(key))
            return std::nullopt;
        const auto& value = object[key];
        // bool is checked first because std::is_arithmetic_v<bool> is true; otherwise a boolean
        // request would take the numeric branch and accept numbers such as 0 or 1.
        if constexpr (std::is_same_v<T, bool>) {
            if (value.is_boolean())
                return value.get<bool>();
        } else if constexpr (std::is_arithmetic_v<T>) {
            // A number the type cannot hold counts as absent.
            if (value.is_number()) {
                // Every number is read as double and checked against T's limits before the cast.
                // For example, field<float> of 1e40 is above the float maximum and gives none, and
                // field<uint32_t> of -1 is below 0 and gives none.
                const double d = value.get<double>();
                if (std::isfinite(d) && d >= double(std::numeric_limits<T>::lowest())
                    && d <= double(std::numeric_limits<T>::max()))
                    return static_cast<T>(d);
            }
        } else {
            // Any T that is neither bool nor arithmetic is built from a string, so only
            // std::string-like types can be used here.
            if (value.is_string())
                return value.get<std::string>();
        }
        return std::nullopt;
    }

    // Packs exactly four characters big-endian, first character in the top byte: "abcd" becomes
    // 0x61626364. Each char goes through uint8_t first so that high-bit bytes do not sign-extend.
    // Any other length gives none.
    std::optional<uint32_t> fourCharacterCode(const std::string& text)
    {
        if (text.size() != 4)
            return std::nullopt;
        return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16)
            | (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
    }

    DeviceDirection direction(const base::Json& json)
    {
        DeviceDirection d;
        if (!json.is_object())
            return d;
        // The channel count is read as double and accepted only from 1 to 64, then truncated: 2.9
        // gives 2 and 64.5 is rejected. It becomes a single stream with that many channels.
        if (auto channels = field<double>(json, "channels"); channels && *channels >= 1 && *channels <= 64)
            d.streams = {uint32_t(*channels)};
        // Volume is clamped into 0 to 1 rather than rejected, so 1.7 becomes 1. Each control
        // counts as settable unless its "…Settable" key is explicitly false.
        if (auto volume = field<float>(json, "volume"))
            d.volume = SimControl<float> {
                std::clamp(*volume, 0.0f, 1.0f), field<bool>(json, "volumeSettable").value_or(true)};
        if (auto mute = field<bool>(json, "mute"))
            d.mute = SimControl<bool> {*mute, field<bool>(json, "muteSettable").value_or(true)};
        if (auto balance = field<float>(json, "balance"))
            d.balance = SimControl<float> {
                std::clamp(*balance, 0.0f, 1.0f), field<bool>(json, "balanceSettable").value_or(true)};
        return d;
    }

    // true gives a default TestSignal, false or any non-object gives none, and an object overrides
    // only the fields it holds.
    std::optional<TestSignal> signal(const base::Json& json)
    {
        if (json.is_boolean())
            return json.get<bool>() ? std::optional(TestSignal {}) : std::nullopt;
        if (!json.is_object())
            return std::nullopt;
        TestSignal s;
        s.frequency = field<double>(json, "frequency").value_or(s.frequency);
        // The level is clamped to 0 to 1, while the frequency is taken as it is.
        s.level = std::clamp(field<float>(json, "level").value_or(s.level), 0.0f, 1.0f);
        auto kind = field<std::string>(json, "kind").value_or("sine");
        // Any kind that is not recognised, including a misspelt one, falls back to sine.
        s.kind = kind == "square" ? TestSignal::Kind::square
            : kind == "silence"   ? TestSignal::Kind::silence
            : kind == "nan"       ? TestSignal::Kind::nanBurst
                                  : TestSignal::Kind::sine;
        return s;
    }

    // Playing and recording are independent, so one process can do both. "audio": true with
    // neither of them still registers an output that is not running.
    void startAudio(SimAudioHardware& audio, int32_t pid, const base::Json& json)
    {
        // signal() accepts only a boolean or an object here, so "playing": 1 counts as not
        // playing.
        auto playing = json.is_object() && json.contains("playing") ? signal(json["playing"]) : std::nullopt;
        bool recording = field<bool>(json, "recording").value_or(false);
        if (playing)
            audio.setRunningOutput(pid, true, playing);
        if (recording)
            audio.setRunningInput(pid, true);
        if (!playing && !recording && field<bool>(json, "audio").value_or(false))
            audio.setRunningOutput(pid, false);
    }
}

void loadAudioWorld(const base::Json& section, SimAudioHardware& audio, SimWorkspace& workspace)
{
    // A non-object section builds nothing at all. It does not fall back to the default world.
    if (!section.is_object())
        return;
    if (section.contains("devices") && section["devices"].is_array()) {
        for (const auto& json : section["devices"]) {
            if (!json.is_object())
                continue;
            DeviceSpec params;
            // uid and name stay unset when they are absent, and DeviceSpec keeps whatever it
            // defaults to.
            params.uid = field<std::string>(json, "uid");
            params.name = field<std::string>(json, "name");
            // A transport whose length is not four characters sets transportType to none rather
            // than leaving it as it was.
            if (auto transport = field<std::string>(json, "transport"))
                params.transportType = fourCharacterCode(*transport);
            if (json.contains("output"))
                params.output = direction(json["output"]);
            if (json.contains("input"))
                params.input = direction(json["input"]);
            // Only a positive single rate replaces the default; zero or a negative value is
            // ignored.
            if (auto rate = field<double>(json, "sampleRate"); rate && *rate > 0)
                params.sampleRate = *rate;
            if (json.contains("sampleRates") && json["sampleRates"].is_array()) {
                // Once an array is given it replaces the defaults completely. An array holding no
                // valid entries leaves the device with no rates.
                params.sampleRates.clear();
                for (const auto& range : json["sampleRates"]) {
                    // A plain number becomes a one-point range {r, r}; a two-number array becomes
                    // {low, high}. Any other shape is dropped.
                    if (range.is_number())
                        params.sampleRates.push_back({range.get<double>(), range.get<double>()});
                    else if (range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number())
                        params.sampleRates.push_back({range[0].get<double>(), range[1].get<double>()});
                }
            }
            // Devices count as plugged unless stated otherwise. "default" only matters for plugged
            // devices and is not read for catalogue entries.
            if (field<bool>(json, "plugged").value_or(true))
                audio.plug(std::move(params), field<bool>(json, "default").value_or(false));
            else
                audio.addToCatalogue(std::move(params));
        }
    }
    if (section.contains("apps") && section["apps"].is_array()) {
        for (const auto& json : section["apps"]) {
            if (!json.is_object())
                continue;
            // A known bundle identifier starts from the workspace's stored spec. An unknown or
            // missing one starts blank, and bundleIdentifier may then be none.
            auto bundleID = field<std::string>(json, "bundleID");
            std::optional<SimWorkspace::ProcessSpec> params
                = bundleID ? SimWorkspace::knownApplication(*bundleID) : std::nullopt;
            if (!params) {
                params = SimWorkspace::ProcessSpec {};
                params->bundleIdentifier = bundleID;
            }
            // Only the name and path given in JSON override the stored spec.
            if (auto name = field<std::string>(json, "name"))
                params->name = name;
            if (auto path = field<std::string>(json, "path"))
                params->bundlePath = *path;
            // isApplication is always overwritten, defaulting to true, even for a known spec.
            params->isApplication = field<bool>(json, "application").value_or(true);
            auto pid = workspace.launch(std::move(*params));
            // A failed launch (pid 0) skips this app's sound, its frontmost flag and all of its
            // helpers.
            if (pid == 0)
                continue;
            startAudio(audio, pid, json);
            // With several apps marked frontmost, each is activated in turn.
            if (field<bool>(json, "frontmost").value_or(false))
                workspace.activate(pid);
            // Helpers are read one level deep only; a helper's own "helpers" key is ignored.
            if (json.contains("helpers") && json["helpers"].is_array()) {
                for (const auto& helperJson : json["helpers"]) {
                    if (!helperJson.is_object())
                        continue;
                    SimWorkspace::ProcessSpec helper;
                    helper.bundleIdentifier = field<std::string>(helperJson, "bundleID");
                    helper.name = field<std::string>(helperJson, "name");
                    if (auto path = field<std::string>(helperJson, "path"))
                        helper.bundlePath = *path;
                    // Unlike apps, helpers default to not being applications.
                    helper.isApplication = field<bool>(helperJson, "application").value_or(false);
                    auto helperPID = workspace.launchHelper(pid, std::move(helper));
                    // Sound is started only for helpers that actually launched.
                    if (helperPID != 0)
                        startAudio(audio, helperPID, helperJson);
                }
            }
        }
    }
}

// Announcing is turned off before either build path runs and turned back on after it, whichever
// path was taken.
void buildAudioWorld(const Scenario& scenario, SimAudioHardware& audio, SimWorkspace& workspace)
{
    const auto& d = scenario.description();
    workspace.setAnnouncing(false);
    // An "audio" key that is present but is not an object still goes to loadAudioWorld, which
    // builds nothing, so the default world is not used.
    if (d.is_object() && d.contains("audio"))
        loadAudioWorld(d["audio"], audio, workspace);
    else
        buildDefaultAudioWorld(audio, workspace);
    workspace.setAnnouncing(true);
}

} // namespace irvo::sim
