#pragma once

#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace irvo::base {
class RunLoop;
}

namespace irvo::platform {

// Quartz event types, with the Mac's numbers.
enum class EventType : uint32_t {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    rightMouseDragged = 7,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
    systemDefined = 14,
    scrollWheel = 22,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

constexpr uint64_t eventMaskBit(EventType type) { return uint64_t(1) << static_cast<uint32_t>(type); }

// Modifier flags (CGEventFlags).
namespace EventFlags {
    constexpr uint64_t alphaShift = 0x00010000; // Caps Lock
    constexpr uint64_t shift = 0x00020000;
    constexpr uint64_t control = 0x00040000;
    constexpr uint64_t alternate = 0x00080000; // Option
    constexpr uint64_t command = 0x00100000;
    constexpr uint64_t numericPad = 0x00200000;
    constexpr uint64_t help = 0x00400000;
    constexpr uint64_t secondaryFn = 0x00800000;
    constexpr uint64_t nonCoalesced = 0x00000100;
}

// Integer and double event fields, with the Mac's numbers.
namespace EventField {
    constexpr int mouseEventNumber = 0;
    constexpr int mouseEventClickState = 1;
    constexpr int mouseEventPressure = 2;
    constexpr int mouseEventButtonNumber = 3;
    constexpr int mouseEventDeltaX = 4;
    constexpr int mouseEventDeltaY = 5;
    constexpr int mouseEventSubtype = 7;
    constexpr int keyboardEventAutorepeat = 8;
    constexpr int keyboardEventKeycode = 9;
    constexpr int keyboardEventKeyboardType = 10;
    constexpr int scrollWheelEventDeltaAxis1 = 11;
    constexpr int scrollWheelEventDeltaAxis2 = 12;
    constexpr int scrollWheelEventInstantMouser = 14;
    constexpr int eventTargetUnixProcessID = 40;
    constexpr int eventSourceUnixProcessID = 41;
    constexpr int eventSourceUserData = 42;
    constexpr int scrollWheelEventIsContinuous = 88;
    constexpr int mouseEventWindowUnderMousePointer = 91;
    constexpr int mouseEventWindowUnderMousePointerThatCanHandleThisEvent = 92;
    constexpr int scrollWheelEventFixedPtDeltaAxis1 = 93;
    constexpr int scrollWheelEventFixedPtDeltaAxis2 = 94;
    constexpr int scrollWheelEventPointDeltaAxis1 = 96;
    constexpr int scrollWheelEventPointDeltaAxis2 = 97;
    constexpr int scrollWheelEventScrollPhase = 99;
    constexpr int scrollWheelEventMomentumPhase = 123;
}

// Mouse buttons as the Mac numbers them.
enum class MouseButton : int64_t { left = 0, right = 1, center = 2 };

// One Quartz event: a value that taps may read and change. The location is in
// global top-left coordinates. Fields not set read as 0.
struct Event {
    EventType type = EventType::null;
    Point location;
    uint64_t flags = 0;
    uint64_t timestamp = 0; // nanoseconds of uptime
    std::string characters; // key events: what the key types (UTF-8)
    std::string charactersIgnoringModifiers;
    std::map<int, int64_t> integerFields;
    std::map<int, double> doubleFields;

    int64_t integerField(int field) const
    {
        auto it = integerFields.find(field);
        return it == integerFields.end() ? 0 : it->second;
    }
    void setIntegerField(int field, int64_t value) { integerFields[field] = value; }
    double doubleField(int field) const
    {
        auto it = doubleFields.find(field);
        return it == doubleFields.end() ? 0.0 : it->second;
    }
    void setDoubleField(int field, double value) { doubleFields[field] = value; }

    uint16_t keyCode() const { return static_cast<uint16_t>(integerField(EventField::keyboardEventKeycode)); }

    static Event keyboard(uint16_t keyCode, bool down);
    static Event mouse(EventType type, Point location, MouseButton button);
};

enum class TapLocation { hid, session, annotatedSession };
enum class TapPlacement { headInsert, tailAppend };
enum class TapOptions { defaultTap, listenOnly };

// What a tap callback decides: pass the (possibly changed) event on, or drop it.
using TapCallback = std::function<std::optional<Event>(EventType type, Event& event)>;

// An installed event tap. It receives events only once added to a run loop,
// and only while enabled. Destroying it removes it.
class EventTap {
public:
    virtual ~EventTap() = default;
    virtual void addToRunLoop(base::RunLoop& loop) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// The system's event stream: taps in order (HID, then session, then annotated
// session; head-inserted before tail-appended), then the window under the
// pointer or the key window. A tap that does not answer in time is disabled by
// the system, which tells its callback with a `tapDisabledByTimeout` event.
class EventSystem {
public:
    virtual ~EventSystem() = default;
    // None when the app may not watch input (no Accessibility permission).
    virtual std::unique_ptr<EventTap> createTap(
        TapLocation location, TapPlacement placement, TapOptions options, uint64_t eventMask, TapCallback callback)
        = 0;
    // Posts an event as the app's own (synthetic) input. Without the
    // Accessibility permission the system drops it silently.
    virtual void post(TapLocation location, Event event) = 0;
    // The pointer location, as a new empty event reports it.
    virtual Point pointerLocation() const = 0;
    virtual uint64_t currentModifierFlags() const = 0;
};

} // namespace irvo::platform
