#pragma once

#include "audio/SoftwareVolume.h"
#include "base/Error.h"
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
// written as the shortest decimal of their 32-bit value.
namespace mixerSettings {
    using AppTable = std::map<std::string, AppAudioSettings>;
    using SoftwareTable = std::map<std::string, SoftwareVolume>;

    base::Json encode(const AppTable& table);
    base::Json encode(const SoftwareTable& table);

    // Strict: a value that is not an object, a member without "volume" or
    // "muted", a member of the wrong kind, or a volume that is not a finite
    // 32-bit number rejects the whole table. Unknown members are ignored.
    base::Result<AppTable> decodeAppTable(const base::Json& json);
    base::Result<SoftwareTable> decodeSoftwareTable(const base::Json& json);
}

} // namespace irvo
