#pragma once

#include "host/KeyCodes.h"
#include "platform/EventSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace irvo::base {
class RunLoop;
}

namespace irvo::platform {
class InputSources;
}

namespace irvo::sim {
class SimEventSystem;
}

namespace irvo::host {

// What a mouse and a keyboard send, injected into the simulated Mac's event
// system at the hardware level, so that it passes every event tap as real
// input does before the window server routes it. Locations are global
// top-left points. Keeps the pointer, the held buttons and the held modifier
// keys, so a move with a button down is a drag and a click while Command is
// held carries the Command flag. Given the main loop, it lets the app finish
// with each event (run what the event posted) before the next one comes, as
// the Mac hands an app one event per turn of its run loop: a click that
// focuses a text field has done so when the typing starts. Main thread.
class HardwareInput {
public:
    HardwareInput(
        sim::SimEventSystem& events, const platform::InputSources& inputSources, base::RunLoop* settleLoop = nullptr);

    platform::Point location() const { return m_location; }
    uint64_t modifierFlags() const { return m_flags; }

    // A move, or a drag while a button is held.
    void moveTo(platform::Point p);
    void press(platform::MouseButton button, int clickState = 1);
    void release(platform::MouseButton button, int clickState = 1);
    // Moves to `p`, then `count` presses and releases with click states 1…count
    // (2 is a double click).
    void click(platform::Point p, platform::MouseButton button = platform::MouseButton::left, int count = 1);
    // Press at `from`, `steps` drags along the straight line, release at `to`
    // (unless `hold`: the button stays down until `release`).
    void drag(platform::Point from, platform::Point to, int steps = 10, bool hold = false);
    // A mouse wheel's turn at the pointer, in lines (positive dy: the wheel
    // turned away from the user, scrolling up), with the point deltas the
    // system derives from it.
    void scrollWheel(double dx, double dy);
    // A continuous (trackpad) scroll in points.
    void scrollContinuous(double dx, double dy);

    // A modifier key going down or up: a flags-changed event.
    void modifier(uint16_t keyCode, bool down);
    // A key going down or up with the held modifiers. Without `characters`
    // the key's own characters in the current layout are sent. A held key's
    // repeats are key-downs marked as autorepeat.
    void
    key(uint16_t keyCode, bool down, std::optional<std::string> characters = std::nullopt, bool autorepeat = false);
    // Holds the combination's modifiers, presses and releases its key, lets go.
    void pressCombo(const KeyCodes::KeyCombo& combo);
    // Types text: one key press per character, with the layout's key for it
    // (and Shift where the layout needs it), else key code 0.
    void type(std::string_view text);

    // What `keyCode` types in the current layout with `flags` held.
    std::string characters(uint16_t keyCode, uint64_t flags) const;

private:
    void inject(platform::Event event);
    platform::Event mouseEvent(platform::EventType type, platform::MouseButton button) const;

    sim::SimEventSystem& m_events;
    const platform::InputSources& m_inputSources;
    base::RunLoop* m_settleLoop;
    platform::Point m_location;
    uint64_t m_flags = 0;
    unsigned m_buttons = 0; // bit per held button
    int m_clickState = 0;
};

} // namespace irvo::host
