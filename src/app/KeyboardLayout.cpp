#include "app/KeyboardLayout.h"

#include "app/AppContext.h"
#include "base/Text.h"
#include "platform/InputSources.h"
#include "platform/Platform.h"

namespace irvo::KeyboardLayout {

namespace {
    template <class Body>
    auto withLayout(Body body) -> std::optional<decltype(body(std::declval<const platform::KeyLayout&>(), uint32_t()))>
    {
        auto* platform = AppContext::platform();
        if (!platform)
            return std::nullopt;
        auto source = platform->inputSources.currentKeyboardLayoutInputSource();
        if (!source || !source->keyLayoutData)
            return std::nullopt;
        return body(*source->keyLayoutData, platform->inputSources.keyboardType());
    }
}

std::optional<std::string> character(uint16_t keyCode)
{
    auto result = withLayout([keyCode](const platform::KeyLayout& layout, uint32_t keyboardType) {
        uint32_t deadKeyState = 0;
        return layout.translate(keyCode, 0, keyboardType, deadKeyState, 4);
    });
    if (!result || !*result || (*result)->empty())
        return std::nullopt;
    return **result;
}

uint16_t keyCode(std::string_view wanted, uint16_t fallback)
{
    const std::string target = base::lowercased(wanted);
    for (uint16_t code = 0; code <= 127; ++code) {
        auto c = character(code);
        if (c && base::lowercased(*c) == target)
            return code;
    }
    return fallback;
}

} // namespace irvo::KeyboardLayout
