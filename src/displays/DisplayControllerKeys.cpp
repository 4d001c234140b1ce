/*
 * Gives the brightness keys the external display under the pointer and stores whether they are on.
 * `screenUnderPointer` returns the first screen, in system order, whose frame holds the pointer,
 * whatever its number. Since only external displays are listed, a built-in screen or a screen
 * numbered 0 counts as no external display.
 */
#include "base/Defaults.h"
#include "base/Value.h"
#include "displays/DisplayController.h"
#include "platform/Platform.h"
#include "platform/Screens.h"

#include <algorithm>

namespace irvo {

namespace display_keys_detail {
    // The first screen, in the system's order, that holds the pointer.
    std::optional<uint32_t> screenUnderPointer(platform::Platform& platform)
    {
        const auto pointer = platform.screens.mouseLocation();
        for (const auto& screen : platform.screens.screens())
            if (screen.frame.contains(pointer))
                return screen.number;
        return std::nullopt;
    }
}

bool DisplayController::storedKeysEnabled(platform::Platform& platform)
{
    // Off when the key is absent.
    return platform.defaults.boolValue(keysKey, false);
}

void DisplayController::setBrightnessKeysEnabled(bool enabled)
{
    m_keysEnabled = enabled;
    m_platform.defaults.set(keysKey, base::Value(enabled));
    if (onKeysPreferenceChange)
        onKeysPreferenceChange();
}

bool DisplayController::isExternalUnderCursor() const
{
    auto number = display_keys_detail::screenUnderPointer(m_platform);
    // False when the pointer is on no screen or on a screen that is not listed.
    return number && std::ranges::find(displays.peek(), *number, &ExternalDisplay::id) != displays.peek().end();
}

std::optional<ExternalDisplay> DisplayController::adjustDisplayUnderCursor(double step)
{
    auto number = display_keys_detail::screenUnderPointer(m_platform);
    if (!number)
        return std::nullopt;
    auto display = std::ranges::find(displays.peek(), *number, &ExternalDisplay::id);
    if (display == displays.peek().end())
        return std::nullopt;
    setBrightness(display->brightness + step, *number);
    // Read again from the list `setBrightness` replaced, so the returned entry shows the clamped
    // level.
    return *std::ranges::find(displays.peek(), *number, &ExternalDisplay::id);
}

} // namespace irvo
