/*
 * Translates key codes to characters through the current keyboard layout, and searches codes 0 to
 * 127 for the one that types a wanted character.
 */
#include "app/KeyboardLayout.h"

#include "base/Text.h"
#include "platform/InputSources.h"

namespace irvo::KeyboardLayout {

namespace {
    template <class Body>
    auto withLayout(platform::InputSources& sources, Body body)
        -> std::optional<decltype(body(std::declval<const platform::KeyLayout&>(), uint32_t()))>
    {
        auto source = sources.currentKeyboardLayoutInputSource();
        // No input source, or one without layout data, gives none instead of a guess.
        if (!source || !source->keyLayoutData)
            return std::nullopt;
        return body(*source->keyLayoutData, sources.keyboardType());
    }
}

std::optional<std::string> character(platform::InputSources& sources, uint16_t keyCode)
{
    auto result = withLayout(sources, [keyCode](const platform::KeyLayout& layout, uint32_t keyboardType) {
        // A fresh dead-key state on each call, so an earlier dead key never carries over into this
        // translation.
        uint32_t deadKeyState = 0;
        return layout.translate(keyCode, 0, keyboardType, deadKeyState, 4);
    });
    // Three cases give none: no layout, a failed translation, or an empty string.
    if (!result || !*result || (*result)->empty())
        return std::nullopt;
    return **result;
}

uint16_t keyCode(platform::InputSources& sources, std::string_view wanted, uint16_t fallback)
{
    const std::string target = base::lowercased(wanted);
    for (uint16_t code = 0; code <= 127; ++code) {
        auto c = character(sources, code);
        // Both sides are lower-cased, so "V" finds the key that types "v"; the first match wins.
        if (c && base::lowercased(*c) == target)
            return code;
    }
    return fallback;
}

} // namespace irvo::KeyboardLayout
