#include "platform/SystemDefinedEvent.h"

namespace irvo::platform {

namespace system_defined_detail {
    // Where a Quartz event keeps what the application event reads: the
    // subtype in the Mac's own subtype field, the data words in two fields
    // past the Mac's numbers.
    constexpr int subtypeField = EventField::mouseEventSubtype;
    constexpr int data1Field = 1001;
    constexpr int data2Field = 1002;
}

using namespace system_defined_detail;

std::optional<SystemDefinedEvent> SystemDefinedEvent::from(const Event& event)
{
    if (event.type != EventType::systemDefined)
        return std::nullopt;
    SystemDefinedEvent out;
    out.subtype = int16_t(event.integerField(subtypeField));
    out.data1 = event.integerField(data1Field);
    out.data2 = event.integerFields.contains(data2Field) ? event.integerField(data2Field) : -1;
    out.modifierFlags = event.flags;
    return out;
}

Event SystemDefinedEvent::event() const
{
    Event e;
    e.type = EventType::systemDefined;
    e.flags = modifierFlags;
    e.setIntegerField(subtypeField, subtype);
    e.setIntegerField(data1Field, data1);
    e.setIntegerField(data2Field, data2);
    return e;
}

Event SystemDefinedEvent::mediaKey(int keyType, bool down, uint64_t flags)
{
    SystemDefinedEvent e;
    e.subtype = auxControlButtons;
    e.data1 = (int64_t(keyType) << 16) | ((down ? keyDown : keyUp) << 8);
    // The state's flags ride along with the held modifiers, as the keyboard sends them.
    e.modifierFlags = flags | uint64_t((down ? keyDown : keyUp) << 8);
    return e.event();
}

} // namespace irvo::platform
