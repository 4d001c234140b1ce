/*
 * Works out the characters a key press types, for a key event. Keys with fixed characters come
 * from a built-in table. The rest are translated through the current keyboard layout's data, using
 * Carbon modifier bits derived from the event flags. fill runs this twice per event, once with all
 * flags and once with only Shift and Caps Lock, to set both character fields.
 */
#include "sim/KeyCharacters.h"

#include "platform/EventSystem.h"
#include "platform/InputSources.h"

#include <utility>

namespace irvo::sim::KeyCharacters {

namespace {
    // Encodes a code point as one to three UTF-8 bytes; for example 0xF704 gives EF 9C 84.
    std::string utf8(char32_t c)
    {
        std::string out;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        return out;
    }

    // Only Shift, Caps Lock and Option become Carbon bits; Command and Control are dropped, so a
    // Command chord is translated as the bare key.
    uint32_t modifierState(uint64_t flags)
    {
        using namespace platform;
        uint32_t state = 0;
        if (flags & EventFlags::shift)
            state |= KeyModifiers::shift;
        if (flags & EventFlags::alphaShift)
            state |= KeyModifiers::alphaLock;
        if (flags & EventFlags::alternate)
            state |= KeyModifiers::option;
        return state;
    }
}

std::string special(uint16_t keyCode)
{
    // The function keys' private-use characters, in the order F1…F15.
    constexpr std::pair<uint16_t, int> functionKeys[]
        = {{122, 1},  {120, 2},  {99, 3},   {118, 4},  {96, 5},   {97, 6},   {98, 7},  {100, 8}, {101, 9}, {109, 10},
           {103, 11}, {111, 12}, {105, 13}, {107, 14}, {113, 15}, {106, 16}, {64, 17}, {79, 18}, {80, 19}, {90, 20}};
    // Worked example: key code 122 pairs with 1, giving 0xF703 + 1 = 0xF704, which utf8 then
    // encodes.
    for (auto [code, n] : functionKeys)
        if (code == keyCode)
            return utf8(0xF703 + n);
    switch (keyCode) {
    case 36: // Return
        return "\r";
    case 76: // Enter
        return "\x03";
    case 48: // Tab
        return "\t";
    case 49: // Space
        return " ";
    case 51: // Delete (backspace)
        return "\x7f";
    case 53: // Escape
        return "\x1b";
    case 126: // Up
        return utf8(0xF700);
    case 125: // Down
        return utf8(0xF701);
    case 123: // Left
        return utf8(0xF702);
    case 124: // Right
        return utf8(0xF703);
    case 117: // Forward Delete
        return utf8(0xF728);
    case 115:
        return utf8(0xF729); // Home
    case 119:
        return utf8(0xF72B); // End
    case 116:
        return utf8(0xF72C); // Page Up
    case 121:
        return utf8(0xF72D); // Page Down
    case 114:
        return utf8(0xF746); // Help
    default:
        return {};
    }
}

std::optional<std::string> translate(const platform::InputSources& sources, uint16_t keyCode, uint32_t modifierState)
{
    auto source = sources.currentKeyboardLayoutInputSource();
    if (!source || !source->keyLayoutData)
        return std::nullopt;
    // A fresh zero dead-key state is passed on each call, so nothing from an earlier key press is
    // carried into this one.
    uint32_t deadKeyState = 0;
    auto text = source->keyLayoutData->translate(keyCode, modifierState, sources.keyboardType(), deadKeyState, 4);
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

std::string typed(const platform::InputSources& sources, uint16_t keyCode, uint64_t flags)
{
    // The fixed table wins over the layout; a key found in neither gives an empty string.
    if (auto s = special(keyCode); !s.empty())
        return s;
    return translate(sources, keyCode, modifierState(flags)).value_or("");
}

void fill(platform::Event& event, const platform::InputSources& sources)
{
    using namespace platform::EventFlags;
    event.characters = typed(sources, event.keyCode(), event.flags);
    // Masking to Shift and Caps Lock drops Option here, so Option-Shift on a key yields its
    // shifted character in this field.
    event.charactersIgnoringModifiers = typed(sources, event.keyCode(), event.flags & (shift | alphaShift));
}

} // namespace irvo::sim::KeyCharacters
