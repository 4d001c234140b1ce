#pragma once

#include "base/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::host {

// The Mac's virtual key codes (positions on an ANSI keyboard, whatever the
// layout), and key combinations written the way scripts write them:
// "cmd+shift+tab", "escape", "return", "a", "f5".
namespace KeyCodes {
    constexpr uint16_t returnKey = 36;
    constexpr uint16_t tab = 48;
    constexpr uint16_t space = 49;
    constexpr uint16_t deleteKey = 51; // backspace
    constexpr uint16_t escape = 53;
    constexpr uint16_t command = 55;
    constexpr uint16_t shift = 56;
    constexpr uint16_t capsLock = 57;
    constexpr uint16_t option = 58;
    constexpr uint16_t control = 59;
    constexpr uint16_t rightCommand = 54;
    constexpr uint16_t rightShift = 60;
    constexpr uint16_t rightOption = 61;
    constexpr uint16_t rightControl = 62;
    constexpr uint16_t function = 63;
    constexpr uint16_t forwardDelete = 117;
    constexpr uint16_t leftArrow = 123;
    constexpr uint16_t rightArrow = 124;
    constexpr uint16_t downArrow = 125;
    constexpr uint16_t upArrow = 126;

    // A key by name: letters and digits ("a", "7"), punctuation as typed on a
    // U.S. keyboard ("-", "/"), and the named keys ("return", "escape", "tab",
    // "space", "delete", "forwarddelete", "left", "home", "pageup", "f1"…"f15").
    std::optional<uint16_t> named(std::string_view name);
    // The modifier flag a modifier key sets (0 for other keys).
    uint64_t modifierFlag(uint16_t keyCode);
    // What a key that types no character of the layout reports as its
    // characters (arrows and function keys use the Mac's private-use
    // characters, Return "\r", Escape "\x1b"); empty for the rest.
    std::string specialCharacters(uint16_t keyCode);

    // A media key by name ("volumeup", "volumedown", "mute", "brightnessup",
    // "brightnessdown", "play", "next", "previous"): its key type among the
    // auxiliary control buttons.
    std::optional<int> mediaKeyNamed(std::string_view name);

    struct KeyCombo {
        uint16_t keyCode = 0;
        std::optional<int> mediaKey; // a media key instead of `keyCode`
        std::vector<uint16_t> modifierKeys; // held down in this order, released in reverse
        uint64_t flags = 0; // the modifiers' flags together
    };
    // "cmd+tab", "ctrl+opt+shift+left", "escape". Modifier words: cmd/command,
    // shift, opt/option/alt, ctrl/control, fn. A lone modifier ("cmd") is a
    // press of that modifier key alone. The key may be a media key
    // ("shift+opt+volumeup").
    base::Result<KeyCombo> parseCombo(std::string_view text);
}

} // namespace irvo::host
