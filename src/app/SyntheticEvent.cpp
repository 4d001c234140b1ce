#include "app/SyntheticEvent.h"

#include "app/AppContext.h"
#include "platform/EventSystem.h"
#include "platform/Platform.h"

namespace irvo::SyntheticEvent {

using namespace irvo::platform;

void postKey(uint16_t keyCode, uint64_t flags)
{
    auto* p = AppContext::platform();
    if (!p)
        return;
    for (bool down : {true, false}) {
        Event event = Event::keyboard(keyCode, down);
        event.flags = flags;
        event.setIntegerField(EventField::eventSourceUserData, marker);
        p->events.post(TapLocation::hid, std::move(event));
    }
}

void postMouseButton(int64_t button, std::optional<Point> point)
{
    auto* p = AppContext::platform();
    if (!p)
        return;
    const Point location = point.value_or(p->events.pointerLocation());
    for (auto type : {EventType::otherMouseDown, EventType::otherMouseUp}) {
        Event event = Event::mouse(type, location, MouseButton::center);
        event.setIntegerField(EventField::mouseEventButtonNumber, button);
        event.setIntegerField(EventField::eventSourceUserData, marker);
        p->events.post(TapLocation::hid, std::move(event));
    }
}

} // namespace irvo::SyntheticEvent
