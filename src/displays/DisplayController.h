#pragma once

#include "base/Observation.h"
#include "base/Signal.h"
#include "platform/DisplayServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// One connected external display as the panel and the Displays page list it.
struct ExternalDisplay {
    uint32_t id = 0; // the display ID ("NSScreenNumber")
    std::string name;
    bool supportsDDC = false;
    double brightness = 1; // 0...1
    bool operator==(const ExternalDisplay&) const = default;
};

// One usable display mode as the resolution menus offer it; equal when the
// ids are equal.
struct DisplayModeOption {
    platform::DisplayServices::Mode mode;

    bool isHiDPI() const { return mode.pixelWidth > mode.width; }
    // "1920x1080-true" for a HiDPI mode, "1920x1080-false" otherwise.
    std::string id() const;
    // "1920 × 1080", with " (keskin)" (localized) for a HiDPI mode.
    std::string title() const;
    bool operator==(const DisplayModeOption& other) const { return id() == other.id(); }
};

// The external displays, their brightness levels and their modes. This part
// keeps the list (refreshed on every screen-parameters change), remembers
// each display's level under "externalDisplayBrightness", and lists modes;
// it has no hardware brightness channel yet, so every display reads as
// without DDC and a level is only stored and listed. Main thread only.
class DisplayController {
public:
    static constexpr const char* brightnessKey = "externalDisplayBrightness";

    explicit DisplayController(platform::Platform& platform);
    DisplayController(const DisplayController&) = delete;
    DisplayController& operator=(const DisplayController&) = delete;

    // In the order of the system's screen list; the built-in display never.
    base::Property<std::vector<ExternalDisplay>> displays;

    void refresh();
    // Clamps to 0...1; ignored (and not stored) for a display not listed.
    void setBrightness(double level, uint32_t display);
    // The display's usable modes, one per id (the highest refresh rate
    // wins), widest first, then tallest, HiDPI first.
    std::vector<DisplayModeOption> modes(uint32_t display) const;
    // "vendor-model-serial" in decimal.
    std::string displayKey(uint32_t display) const;

private:
    platform::Platform& m_platform;
    base::Subscription m_screensChanged;

public:
    // Whether the brightness keys adjust the external display under the
    // pointer ("brightnessKeysForExternalDisplays", off when absent); every
    // `setBrightnessKeysEnabled` stores it, then `onKeysPreferenceChange` is
    // called (the shortcut centre updates its media-key tap).
    static constexpr const char* keysKey = "brightnessKeysForExternalDisplays";
    bool brightnessKeysEnabled() const { return m_keysEnabled.get(); }
    void setBrightnessKeysEnabled(bool enabled);
    std::function<void()> onKeysPreferenceChange;
    // Whether the first screen under the pointer is one of `displays`.
    bool isExternalUnderCursor() const;
    // Adds `step` to the level of the external display under the pointer;
    // that display with its new level, or none off an external display.
    std::optional<ExternalDisplay> adjustDisplayUnderCursor(double step);

private:
    base::Property<bool> m_keysEnabled {storedKeysEnabled(m_platform)};
    static bool storedKeysEnabled(platform::Platform& platform);
};

} // namespace irvo
