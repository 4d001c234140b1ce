#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

namespace irvo::platform {

// A global hot key's identifier: a four-character signature and a number.
struct HotKeyID {
    uint32_t signature = 0;
    uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

// Hot-key modifier masks, in the hot-key service's own convention.
namespace HotKeyModifiers {
    constexpr uint32_t command = 0x0100;
    constexpr uint32_t shift = 0x0200;
    constexpr uint32_t option = 0x0800;
    constexpr uint32_t control = 0x1000;
}

// A registered hot key; destroying it unregisters it.
class HotKey {
public:
    virtual ~HotKey() = default;
};

// An installed hot-key handler; destroying it removes it.
class HotKeyHandler {
public:
    virtual ~HotKeyHandler() = default;
};

// The system's global hot keys on the application event target: a key
// combination registered here is taken from the event stream after the event
// taps, whichever app is in front, and reported to the installed handlers
// instead of reaching any app. A combination another app holds is refused.
// Main thread; handlers are called on the main thread.
class HotKeys {
public:
    // The handler gets the pressed hot key's identifier and answers a status
    // (0 for handled).
    using Handler = std::function<int32_t(HotKeyID)>;

    virtual ~HotKeys() = default;
    // Installs a handler for "hot key pressed" (class 'keyb', kind 5); none
    // when the system refuses.
    virtual std::unique_ptr<HotKeyHandler> installHotKeyPressedHandler(Handler handler) = 0;
    // Registers `keyCode` (a virtual key code) with exactly `modifiers`
    // (HotKeyModifiers); the error is the system's status.
    virtual std::expected<std::unique_ptr<HotKey>, int32_t>
    registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id) = 0;
};

} // namespace irvo::platform
