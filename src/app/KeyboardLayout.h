#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace irvo {

namespace platform {
    class InputSources;
}

// Which key types a character in the keyboard layout selected now, and what a
// key types, so that Command-V is sent with the key that types "v" on any
// layout. Reads the current input source anew on every call; any thread.
namespace KeyboardLayout {
    std::optional<std::string> character(platform::InputSources& sources, uint16_t keyCode);
    // The lowest key code 0…127 whose character equals `character` ignoring
    // case, else `fallback` (the U.S. key code).
    uint16_t keyCode(platform::InputSources& sources, std::string_view character, uint16_t fallback);
}

} // namespace irvo
