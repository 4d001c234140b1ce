#pragma once

#include <string>
#include <vector>

namespace irvo {

// One equaliser preset: ten band gains in dB. Built-in presets have a fixed id
// and a localized name made on every read; user presets have the id "user."
// followed by an upper-case UUID and the name the user typed.
struct EQPreset {
    std::string id;
    std::string name;
    std::vector<double> gains;
    bool isBuiltIn = false;

    bool operator==(const EQPreset&) const = default;

    // The thirteen built-in presets in menu order, named in the current language.
    static std::vector<EQPreset> builtIn();
};

// How one output device uses the equaliser.
struct DeviceEQProfile {
    enum class Kind {
        global, // the global gains while the global switch is on
        off, // never
        preset, // always the preset `presetID`, whatever the switch says
    };
    Kind kind = Kind::global;
    std::string presetID; // only for `preset`

    static DeviceEQProfile global() { return {Kind::global, {}}; }
    static DeviceEQProfile off() { return {Kind::off, {}}; }
    static DeviceEQProfile preset(std::string id) { return {Kind::preset, std::move(id)}; }

    bool operator==(const DeviceEQProfile&) const = default;
};

} // namespace irvo
