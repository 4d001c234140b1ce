/*
 * Builds synthetic keyboard and mouse events as plain values, storing the key code or button
 * number in the event's integer fields.
 */
#include "platform/EventSystem.h"

namespace irvo::platform {

Event Event::keyboard(uint16_t keyCode, bool down)
{
    Event e;
    e.type = down ? EventType::keyDown : EventType::keyUp;
    e.setIntegerField(EventField::keyboardEventKeycode, keyCode);
    return e;
}

Event Event::mouse(EventType type, Point location, MouseButton button)
{
    Event e;
    e.type = type;
    e.location = location;
    // The button is stored as its Mac number, so MouseButton::right reads back as 1.
    e.setIntegerField(EventField::mouseEventButtonNumber, static_cast<int64_t>(button));
    return e;
}

} // namespace irvo::platform
