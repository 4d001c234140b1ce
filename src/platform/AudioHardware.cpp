/*
 * Turns four-character codes into log text, either quoted characters or a decimal number, and
 * builds tap descriptions from defaults: a plain process list for a stereo mix-down, or an
 * exclusive list bound to one device stream.
 */
#include "platform/AudioHardware.h"

namespace irvo::platform {

std::string fourCCString(uint32_t code)
{
    // Places the bytes high byte first between quotes, so fourCC("dev#") reads 'dev#'.
    char text[7] = {'\'', char(code >> 24), char(code >> 16), char(code >> 8), char(code), '\'', 0};
    // Only positions 1 to 4 are checked; any byte outside printable ASCII falls back to the
    // decimal number.
    for (int i = 1; i <= 4; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return std::to_string(code);
    }
    return text;
}

TapDescription TapDescription::stereoMixdown(std::vector<AudioObjectID> processes)
{
    TapDescription description;
    description.processes = std::move(processes);
    return description;
}

TapDescription TapDescription::excluding(std::vector<AudioObjectID> processes, std::string deviceUID, int stream)
{
    // The other fields keep their defaults, such as mix-down on and stereo.
    TapDescription description;
    description.processes = std::move(processes);
    description.isExclusive = true;
    description.deviceUID = std::move(deviceUID);
    description.stream = stream;
    return description;
}

} // namespace irvo::platform
