#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <optional>

namespace irvo {

namespace platform {
    class EventSystem;
}

// Key presses and mouse clicks posted on the user's behalf. Every event carries
// the app's marker in the source user-data field, so the app's own taps let it
// pass. Without the Accessibility permission the system drops them silently.
// Keeps no state; any thread.
namespace SyntheticEvent {
    constexpr int64_t marker = 0x4952564F; // 'IRVO'

    // One press (down, then up) with exactly these modifier flags.
    void postKey(platform::EventSystem& events, uint16_t keyCode, uint64_t flags);
    // One click of an "other" button (2 middle, 3 back, 4 forward), at `point`
    // (global, top-left) or where the pointer is.
    void
    postMouseButton(platform::EventSystem& events, int64_t button, std::optional<platform::Point> point = std::nullopt);
}

} // namespace irvo
