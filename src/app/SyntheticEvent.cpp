/*
 * Posts synthetic input at the HID tap location, always as a matched pair of events with the
 * marker in the source user-data field. Key presses carry the caller's exact flags. Clicks use the
 * "other mouse" event types with the caller's button number.
 */
#include "app/SyntheticEvent.h"

#include "platform/EventSystem.h"

namespace irvo::SyntheticEvent {

using namespace irvo::platform;

void postKey(EventSystem& events, uint16_t keyCode, uint64_t flags)
{
    // The down event is always posted before the up, so a press never leaves the key held.
    for (bool down : {true, false}) {
        Event event = Event::keyboard(keyCode, down);
        event.flags = flags;
        event.setIntegerField(EventField::eventSourceUserData, marker);
        events.post(TapLocation::hid, std::move(event));
    }
}

void postMouseButton(EventSystem& events, int64_t button, std::optional<Point> point)
{
    // Without a point, the pointer's position is read once at call time, and both events use that
    // location.
    const Point location = point.value_or(events.pointerLocation());
    for (auto type : {EventType::otherMouseDown, EventType::otherMouseUp}) {
        Event event = Event::mouse(type, location, MouseButton::center);
        // The event is built with the center button, and the caller's number (for example 4) is
        // written into its own field afterwards.
        event.setIntegerField(EventField::mouseEventButtonNumber, button);
        event.setIntegerField(EventField::eventSourceUserData, marker);
        events.post(TapLocation::hid, std::move(event));
    }
}

} // namespace irvo::SyntheticEvent
