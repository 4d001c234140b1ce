#pragma once

#include "base/Observation.h"
#include "base/Signal.h"
#include "displays/DDCService.h"
#include "platform/DisplayServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Window;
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

// The external displays, their brightness levels and their modes. Keeps the
// list (refreshed on every screen-parameters change), pairs each display
// with a DDC/CI channel when the registry offers one, and makes a level real
// in the monitor over DDC/CI or, without a channel, with a black
// click-through window over the screen. Remembers each display's level under
// "externalDisplayBrightness". A display whose channel fails a read is dimmed
// in software until it is unplugged. Main thread only.
class DisplayController {
public:
    static constexpr const char* brightnessKey = "externalDisplayBrightness";
    static constexpr const char* keysKey = "brightnessKeysForExternalDisplays";

    explicit DisplayController(platform::Platform& platform);
    ~DisplayController();
    DisplayController(const DisplayController&) = delete;
    DisplayController& operator=(const DisplayController&) = delete;

    // In the order of the system's screen list; the built-in display never.
    base::Property<std::vector<ExternalDisplay>> displays;

    void refresh();
    // The single entry of every level change. Clamps to 0...1; ignored (and
    // not stored) for a display not listed.
    void setBrightness(double level, uint32_t display);
    // The display's usable modes, one per id (the highest refresh rate
    // wins), widest first, then tallest, HiDPI first.
    std::vector<DisplayModeOption> modes(uint32_t display) const;
    // "vendor-model-serial" in decimal.
    std::string displayKey(uint32_t display) const;
    // Takes every dimming window off screen (at quit); hardware levels stay.
    void restore();

    // Whether the brightness keys adjust the external display under the
    // pointer; stored, then `onKeysPreferenceChange` is called.
    bool brightnessKeysEnabled() const { return m_keysEnabled.get(); }
    void setBrightnessKeysEnabled(bool enabled);
    std::function<void()> onKeysPreferenceChange;
    // Whether the screen under the pointer is a listed display.
    bool isExternalUnderCursor() const;
    // Adds `step` to the level of the listed display under the pointer and
    // returns it as it is now; none when the pointer is not on one.
    std::optional<ExternalDisplay> adjustDisplayUnderCursor(double step);

    // The paired channels and the dimming windows, by display.
    const DDCService::Channels& services() const { return m_services; }
    const std::map<uint32_t, std::unique_ptr<ui::Window>>& overlays() const { return m_overlays; }
    // Blocks until the queued reads and writes of every channel still alive
    // are done, including channels a refresh has replaced (tests, and the
    // destructor: no channel's thread outlives the controller's platform).
    void waitForChannels() const;

private:
    void applyOverlay(double level, uint32_t display);
    void readCompleted(uint32_t display, const std::shared_ptr<DDCService>& channel, std::optional<double> level);
    std::optional<uint32_t> displayUnderCursor() const;

    platform::Platform& m_platform;
    std::shared_ptr<DDCFunctions> m_functions;
    base::Property<bool> m_keysEnabled {false};
    DDCService::Channels m_services;
    std::vector<std::weak_ptr<DDCService>> m_channelsMade;
    std::map<uint32_t, std::unique_ptr<ui::Window>> m_overlays;
    // Read completions hold this weakly: none arrives after the controller.
    std::shared_ptr<DisplayController*> m_self;
    base::Subscription m_screensChanged;
};

} // namespace irvo
