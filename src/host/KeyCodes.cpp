/*
 * Maps script key names to the Mac's virtual key codes and modifier flags, names the media keys,
 * and parses "+"-joined combinations into a KeyCombo. Name lookups lowercase the input and scan
 * fixed tables in order, so aliases such as "cmd" and "command" give one code. parseCombo splits
 * the text on '+', requires every word but the last to be a holdable modifier, and takes the last
 * word as the key or a media key. Characters for special keys come from KeyCharacters.
 */
#include "host/KeyCodes.h"

#include "base/Text.h"
#include "platform/EventSystem.h"
#include "platform/SystemDefinedEvent.h"
#include "sim/KeyCharacters.h"

#include <array>
#include <utility>

namespace irvo::host::KeyCodes {

namespace {
    // Each entry pairs one name with one code, and several names may share a code.
    struct Named {
        std::string_view name;
        uint16_t code;
    };

    // Positions on the ANSI keyboard, named by what they type on a U.S. layout.
    constexpr Named keys[] = {
        {"a", 0},
        {"s", 1},
        {"d", 2},
        {"f", 3},
        {"h", 4},
        {"g", 5},
        {"z", 6},
        {"x", 7},
        {"c", 8},
        {"v", 9},
        {"b", 11},
        {"q", 12},
        {"w", 13},
        {"e", 14},
        {"r", 15},
        {"y", 16},
        {"t", 17},
        {"1", 18},
        {"2", 19},
        {"3", 20},
        {"4", 21},
        {"6", 22},
        {"5", 23},
        {"=", 24},
        {"9", 25},
        {"7", 26},
        {"-", 27},
        {"8", 28},
        {"0", 29},
        {"]", 30},
        {"o", 31},
        {"u", 32},
        {"[", 33},
        {"i", 34},
        {"p", 35},
        {"return", 36},
        {"enter", 36},
        {"l", 37},
        {"j", 38},
        {"'", 39},
        {"k", 40},
        {";", 41},
        {"\\", 42},
        {",", 43},
        {"/", 44},
        {"n", 45},
        {"m", 46},
        {".", 47},
        {"tab", 48},
        {"space", 49},
        {"`", 50},
        {"delete", 51},
        {"backspace", 51},
        {"escape", 53},
        {"esc", 53},
        {"rightcommand", 54},
        {"command", 55},
        {"cmd", 55},
        {"shift", 56},
        {"capslock", 57},
        {"option", 58},
        {"opt", 58},
        {"alt", 58},
        {"control", 59},
        {"ctrl", 59},
        {"rightshift", 60},
        {"rightoption", 61},
        {"rightcontrol", 62},
        {"fn", 63},
        {"f17", 64},
        {"keypadenter", 76},
        {"f18", 79},
        {"f19", 80},
        {"f20", 90},
        {"f5", 96},
        {"f6", 97},
        {"f7", 98},
        {"f3", 99},
        {"f8", 100},
        {"f9", 101},
        {"f11", 103},
        {"f13", 105},
        {"f16", 106},
        {"f14", 107},
        {"f10", 109},
        {"f12", 111},
        {"f15", 113},
        {"help", 114},
        {"home", 115},
        {"pageup", 116},
        {"forwarddelete", 117},
        {"f4", 118},
        {"end", 119},
        {"f2", 120},
        {"pagedown", 121},
        {"f1", 122},
        {"left", 123},
        {"right", 124},
        {"down", 125},
        {"up", 126},
    };
}

// Matching ignores case, so "Return" and "RETURN" both give 36. The first matching entry wins, and
// an unknown name gives nullopt.
std::optional<uint16_t> named(std::string_view name)
{
    const std::string lower = base::lowercased(name);
    for (const auto& k : keys)
        if (k.name == lower)
            return k.code;
    return std::nullopt;
}

// Both sides of a modifier map to one flag, fn and Caps Lock have their own flags, and every other
// key gives 0. Callers use that 0 to tell ordinary keys from modifiers.
uint64_t modifierFlag(uint16_t keyCode)
{
    using namespace platform::EventFlags;
    switch (keyCode) {
    case command:
    case rightCommand:
        return platform::EventFlags::command;
    case KeyCodes::shift:
    case rightShift:
        return platform::EventFlags::shift;
    case option:
    case rightOption:
        return alternate;
    case KeyCodes::control:
    case rightControl:
        return platform::EventFlags::control;
    case function:
        return secondaryFn;
    case capsLock:
        return alphaShift;
    default:
        return 0;
    }
}

std::string specialCharacters(uint16_t keyCode) { return sim::KeyCharacters::special(keyCode); }

// Returns the MediaKeyType constant for the name, matched without regard to case; an unknown name
// gives nullopt.
std::optional<int> mediaKeyNamed(std::string_view name)
{
    namespace M = platform::MediaKeyType;
    constexpr std::pair<std::string_view, int> media[] = {
        {"volumeup", M::soundUp},
        {"volumedown", M::soundDown},
        {"mute", M::mute},
        {"brightnessup", M::brightnessUp},
        {"brightnessdown", M::brightnessDown},
        {"play", M::play},
        {"next", M::next},
        {"previous", M::previous},
    };
    const std::string lower = base::lowercased(name);
    for (const auto& [n, type] : media)
        if (n == lower)
            return type;
    return std::nullopt;
}

base::Result<KeyCombo> parseCombo(std::string_view text)
{
    KeyCombo combo;
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        // Splitting keeps empty pieces: "cmd++a" yields "cmd", "" and "a", and a trailing "+"
        // leaves an empty last word. Both are rejected below.
        size_t plus = text.find('+', start);
        words.emplace_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty())
            // append() rather than "literal" + string: g++ 12 at -O3 reports a false -Wrestrict overlap.
            return base::fail("key.combo", std::string("\"").append(text).append("\" has an empty part"));
        const bool last = i + 1 == words.size();
        // A media name counts only as the last word. Anywhere else it falls through to named,
        // which does not know it, and fails as an unknown key.
        if (auto media = mediaKeyNamed(word); media && last) {
            combo.mediaKey = media;
            break;
        }
        auto code = named(word);
        if (!code)
            return base::fail("key.unknown", "unknown key \"" + word + "\"");
        const uint64_t flag = modifierFlag(*code);
        if (!last) {
            // Caps Lock has a flag but is refused as a held modifier. Any ordinary key before the
            // last word is refused too.
            if (flag == 0 || *code == capsLock)
                return base::fail("key.combo", "\"" + word + "\" is not a modifier (in \"" + std::string(text) + "\")");
            combo.modifierKeys.push_back(*code);
            combo.flags |= flag;
        } else {
            // The last word may itself be a modifier: "cmd+shift" holds cmd with key code 56, and
            // shift's flag is left out of flags.
            combo.keyCode = *code;
        }
    }
    // For example, "ctrl+opt+left" gives modifierKeys 59 then 58, flags control|alternate, and
    // keyCode 123.
    return combo;
}

} // namespace irvo::host::KeyCodes
