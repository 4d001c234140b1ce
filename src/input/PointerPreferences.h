#pragma once

#include "base/JsonFwd.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace irvo {

namespace platform {
    struct Platform;
}

class Salvage;

// Which kind of device a scroll choice is for. Raw values "trackpad", "mouse".
enum class PointingDevice { trackpad, mouse };
inline constexpr std::array<PointingDevice, 2> allPointingDevices = {PointingDevice::trackpad, PointingDevice::mouse};
std::string_view rawValue(PointingDevice device);

// A mouse button that can be given an action; the raw value is the button
// number of an other-mouse event.
enum class MouseButton : int64_t { middle = 2, back = 3, forward = 4 };
inline constexpr std::array<MouseButton, 3> allMouseButtons
    = {MouseButton::middle, MouseButton::back, MouseButton::forward};
std::optional<MouseButton> mouseButton(int64_t buttonNumber);

// What a mouse button does.
enum class ButtonAction {
    system, // passed on to the system unchanged
    back,
    forward,
    missionControl,
    appWindows,
    showDesktop,
    previousSpace,
    nextSpace,
    middleClick,
};
inline constexpr std::array<ButtonAction, 9> allButtonActions = {
    ButtonAction::system,         ButtonAction::back,       ButtonAction::forward,
    ButtonAction::missionControl, ButtonAction::appWindows, ButtonAction::showDesktop,
    ButtonAction::previousSpace,  ButtonAction::nextSpace,  ButtonAction::middleClick,
};
std::string_view rawValue(ButtonAction action);
std::optional<ButtonAction> buttonAction(std::string_view rawValue);
// The picker's title, in the interface language.
std::string title(ButtonAction action);
// Does what the action stands for (nothing for `system`) on `platform`. Main
// thread.
void perform(platform::Platform& platform, ButtonAction action);

// The user's scroll choice for one kind of device; an unset field follows
// the system's natural-scrolling setting.
struct ScrollPreferences {
    std::optional<bool> verticalNatural;
    std::optional<bool> horizontalNatural; // swiping between pages
    bool operator==(const ScrollPreferences&) const = default;
};

// Choices by device name ("trackpad", "mouse"). Other names are kept as read
// and written back, never consulted.
using ScrollMap = std::map<std::string, ScrollPreferences>;

// One record for every mouse and trackpad.
struct PointerPreferences {
    // The ranges the Pointer page offers; stored values are held to them.
    static constexpr double minScrollSpeed = 0.5, maxScrollSpeed = 3.0;
    static constexpr double minScrollSmoothness = 0.0, maxScrollSmoothness = 1.0;
    static constexpr double minPointerSpeed = 0.3, maxPointerSpeed = 3.0;

    bool smoothScrolling = false;
    double scrollSpeed = 1.0; // one wheel line moves scrollSpeed × 48 pixels
    double scrollSmoothness = 0.5; // the glide's time constant is this × 0.2 + 0.05 s
    bool disableAcceleration = false;
    double pointerSpeed = 1.0;
    // Button number ("2", "3", "4") → action; a button without an entry has `system`.
    std::map<std::string, ButtonAction> buttons;
    bool trackpadMiddleClick = false;

    ButtonAction action(MouseButton button) const;
    bool operator==(const PointerPreferences&) const = default;
};

// The stored shapes: "scrollPreferences" and "pointerPreferences".
base::Json encode(const ScrollMap& map);
base::Json encode(const PointerPreferences& record);
// Decoding keeps every part that reads: a device entry or field of the wrong
// kind is dropped alone; a pointer key that is missing or of the wrong kind
// takes its default, and a button with an unknown action loses only its
// entry. The numbers are held to the page's ranges. What was left out is
// noted in `salvage`.
ScrollMap decodeScrollMap(const base::Json& json, Salvage& salvage);
PointerPreferences decodePointerPreferences(const base::Json& json, Salvage& salvage);

} // namespace irvo
