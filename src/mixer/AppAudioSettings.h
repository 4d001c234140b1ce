#pragma once

#include "app/StoredJson.h"
#include "audio/SoftwareVolume.h"
#include "base/Json.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace irvo {

// One app's stored sound: its volume factor (0 silent, 1 unchanged, above 1
// boosted), whether it is muted (the volume stays), and the output device it
// is sent to (none: the system's default output).
struct AppAudioSettings {
    float volume = 1.0f;
    bool muted = false;
    std::optional<std::string> outputUID;

    bool operator==(const AppAudioSettings&) const = default;

    // At default, an app needs no stored entry.
    bool isDefault() const { return std::abs(volume - 1.0f) < 0.005f && !muted && !outputUID; }
};

// The mixer's two stored tables, each one JSON object in a data value:
// "appAudioSettings" (app identifier → {"volume", "muted"[, "outputUID"]})
// and "softwareVolumes" (device UID → {"volume", "muted"}). Volumes are
// written as the shortest decimal of their 32-bit value, and kept within
// their ranges both ways: an app's 0...the highest app volume, a device's 0...1.
namespace mixerSettings {
    using AppTable = std::map<std::string, AppAudioSettings>;
    using SoftwareTable = std::map<std::string, SoftwareVolume>;

    base::Json encode(const AppTable& table);
    base::Json encode(const SoftwareTable& table);

    // Member by member: an entry that is not an object is left out; a
    // "volume" or "muted" that is missing or of the wrong kind takes its
    // default (1.0, false), a bad "outputUID" none; each is noted in
    // `salvage`. Volumes are clamped to their range (an app's to 0...`highest`).
    // Unknown members are ignored.
    AppTable decodeAppTable(const base::Json& json, Salvage& salvage, float highest);
    SoftwareTable decodeSoftwareTable(const base::Json& json, Salvage& salvage);
}

} // namespace irvo
