/*
 * Turns pointer and keyboard actions into platform events and injects them into the simulated
 * event system. Between calls it keeps the pointer location, the held button bits, the last click
 * state and the held modifier flags. Every event goes through inject, which ORs in the held flags
 * and, when a settle loop was given, runs that loop until idle before returning. Moves become
 * drags according to which button bits are set, and click and drag are built from moveTo, press
 * and release. Typing maps each UTF-8 code point to a key by searching the layout's key codes.
 */
#include "host/HardwareInput.h"

#include "base/RunLoop.h"
#include "platform/InputSources.h"
#include "platform/SystemDefinedEvent.h"
#include "sim/KeyCharacters.h"
#include "sim/SimEventSystem.h"

#include <cmath>

namespace irvo::host {

using namespace irvo::platform;

namespace {
    // A mouse wheel's line is about this many points of scrolling.
    constexpr double pointsPerLine = 10;

    // Each button gets the bit at its enum value in m_buttons.
    unsigned bit(MouseButton b) { return 1u << static_cast<int>(b); }

    EventType downType(MouseButton b)
    {
        return b == MouseButton::left ? EventType::leftMouseDown
            : b == MouseButton::right ? EventType::rightMouseDown
                                      : EventType::otherMouseDown;
    }
    EventType upType(MouseButton b)
    {
        return b == MouseButton::left ? EventType::leftMouseUp
            : b == MouseButton::right ? EventType::rightMouseUp
                                      : EventType::otherMouseUp;
    }

    // The code points of UTF-8 text, each as its own string; a malformed byte
    // stands for itself.
    std::vector<std::string> codePoints(std::string_view text)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // The length comes from the lead byte: below 0x80 it is one byte, 110xxxxx two,
            // 1110xxxx three, 11110xxx four. A continuation byte or an invalid lead byte counts as
            // one. For "é" (0xC3 0xA9) the lead byte 0xC3 gives 2.
            size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
            // A sequence cut short by the end of the text is emitted one byte at a time.
            if (i + len > text.size())
                len = 1;
            out.emplace_back(text.substr(i, len));
            i += len;
        }
        return out;
    }
}

HardwareInput::HardwareInput(sim::SimEventSystem& events, const InputSources& inputSources, base::RunLoop* settleLoop)
    : m_events(events)
    , m_inputSources(inputSources)
    , m_settleLoop(settleLoop)
    , m_location(events.pointerLocation())
{
}

void HardwareInput::inject(Event event)
{
    // The OR keeps any flags the event already carries and adds the modifiers held now.
    event.flags |= m_flags;
    m_events.inject(std::move(event));
    // Running the loop until idle lets whatever this event posted finish before the caller sends
    // the next event.
    if (m_settleLoop)
        m_settleLoop->runUntilIdle();
}

Event HardwareInput::mouseEvent(EventType type, MouseButton button) const
{
    Event event = Event::mouse(type, m_location, button);
    // Button and drag events carry the click state of the last press or release; plain moves carry
    // none.
    if (type != EventType::mouseMoved)
        event.setIntegerField(EventField::mouseEventClickState, m_clickState);
    return event;
}

void HardwareInput::moveTo(Point p)
{
    const Point from = m_location;
    m_location = p;
    EventType type = EventType::mouseMoved;
    MouseButton button = MouseButton::left;
    // The left button wins over the right, and the right over any other held button. A drag with
    // only another button held is reported as the center button.
    if (m_buttons & bit(MouseButton::left)) {
        type = EventType::leftMouseDragged;
    } else if (m_buttons & bit(MouseButton::right)) {
        type = EventType::rightMouseDragged;
        button = MouseButton::right;
    } else if (m_buttons) {
        type = EventType::otherMouseDragged;
        button = MouseButton::center;
    }
    Event event = mouseEvent(type, button);
    // The deltas are rounded differences from the previous location: moving x from 10.4 to 12.0
    // gives lround(1.6) = 2.
    event.setIntegerField(EventField::mouseEventDeltaX, std::lround(p.x - from.x));
    event.setIntegerField(EventField::mouseEventDeltaY, std::lround(p.y - from.y));
    inject(std::move(event));
}

void HardwareInput::press(MouseButton button, int clickState)
{
    // The bit is set before injecting, so a moveTo that follows sees the button held and sends a
    // drag.
    m_buttons |= bit(button);
    m_clickState = clickState;
    inject(mouseEvent(downType(button), button));
}

void HardwareInput::release(MouseButton button, int clickState)
{
    m_buttons &= ~bit(button);
    m_clickState = clickState;
    inject(mouseEvent(upType(button), button));
}

void HardwareInput::click(Point p, MouseButton button, int count)
{
    // When the pointer is already at p, no zero-delta move is sent.
    if (m_location != p)
        moveTo(p);
    // Each press and release pair carries n as its click state, so count 2 sends states 1, 1, 2,
    // 2, which is a double click.
    for (int n = 1; n <= count; ++n) {
        press(button, n);
        release(button, n);
    }
}

void HardwareInput::drag(Point from, Point to, int steps, bool hold)
{
    if (m_location != from)
        moveTo(from);
    press(MouseButton::left, 1);
    // Clamping steps to at least 1 makes t reach exactly 1, so the last move lands on `to`. With
    // steps 2 from (0,0) to (10,0), the moves go to (5,0) and then (10,0).
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        moveTo({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    if (!hold)
        release(MouseButton::left, 1);
}

void HardwareInput::scrollWheel(double dx, double dy)
{
    Event event = Event::mouse(EventType::scrollWheel, m_location, MouseButton::left);
    // The left button is passed only to build a mouse event. The button number that construction
    // adds is then removed.
    event.integerFields.erase(EventField::mouseEventButtonNumber);
    event.setIntegerField(EventField::scrollWheelEventDeltaAxis1, std::lround(dy));
    event.setIntegerField(EventField::scrollWheelEventDeltaAxis2, std::lround(dx));
    event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis1, dy);
    event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis2, dx);
    // Point deltas are lines times pointsPerLine: dy 3 scrolls 30 points.
    event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, std::lround(dy * pointsPerLine));
    event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis2, std::lround(dx * pointsPerLine));
    inject(std::move(event));
}

void HardwareInput::scrollContinuous(double dx, double dy)
{
    Event event = Event::mouse(EventType::scrollWheel, m_location, MouseButton::left);
    event.integerFields.erase(EventField::mouseEventButtonNumber);
    event.setIntegerField(EventField::scrollWheelEventIsContinuous, 1);
    // This is the inverse of scrollWheel, since points are divided into lines. With dy 25 the
    // fixed-point delta is 2.5 and the integer line delta is lround(2.5) = 3.
    event.setIntegerField(EventField::scrollWheelEventDeltaAxis1, std::lround(dy / pointsPerLine));
    event.setIntegerField(EventField::scrollWheelEventDeltaAxis2, std::lround(dx / pointsPerLine));
    event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis1, dy / pointsPerLine);
    event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis2, dx / pointsPerLine);
    event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, std::lround(dy));
    event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis2, std::lround(dx));
    inject(std::move(event));
}

void HardwareInput::modifier(uint16_t keyCode, bool down)
{
    // Left and right keys of a modifier map to the same flag.
    const uint64_t flag = KeyCodes::modifierFlag(keyCode);
    if (keyCode == KeyCodes::capsLock) {
        // Caps Lock toggles on each press; its release changes nothing.
        if (!down)
            return;
        m_flags ^= flag;
    } else if (down) {
        m_flags |= flag;
    } else {
        m_flags &= ~flag;
    }
    // The flags come in through inject from m_flags, which is already updated, so the event
    // reports the state after the change.
    Event event;
    event.type = EventType::flagsChanged;
    event.location = m_location;
    event.setIntegerField(EventField::keyboardEventKeycode, keyCode);
    inject(std::move(event));
}

std::string HardwareInput::characters(uint16_t keyCode, uint64_t flags) const
{
    return sim::KeyCharacters::typed(m_inputSources, keyCode, flags);
}

void HardwareInput::key(uint16_t keyCode, bool down, std::optional<std::string> chars, bool autorepeat)
{
    Event event = Event::keyboard(keyCode, down);
    if (autorepeat)
        event.setIntegerField(EventField::keyboardEventAutorepeat, 1);
    event.location = m_location;
    event.flags = m_flags;
    if (chars) {
        event.characters = *chars;
        event.charactersIgnoringModifiers = *chars;
    } else {
        // Without explicit text, KeyCharacters::fill supplies the characters from the current
        // layout.
        sim::KeyCharacters::fill(event, m_inputSources);
    }
    inject(std::move(event));
}

void HardwareInput::pressCombo(const KeyCodes::KeyCombo& combo)
{
    // Modifiers go down first, in the combo's order, and are released afterwards in reverse.
    for (uint16_t m : combo.modifierKeys)
        modifier(m, true);
    if (combo.mediaKey) {
        // The keyboard's media keys come as system-defined events.
        inject(platform::SystemDefinedEvent::mediaKey(*combo.mediaKey, true));
        inject(platform::SystemDefinedEvent::mediaKey(*combo.mediaKey, false));
    } else if (KeyCodes::modifierFlag(combo.keyCode)) {
        modifier(combo.keyCode, true);
        modifier(combo.keyCode, false);
    } else {
        key(combo.keyCode, true);
        key(combo.keyCode, false);
    }
    for (auto it = combo.modifierKeys.rbegin(); it != combo.modifierKeys.rend(); ++it)
        modifier(*it, false);
}

void HardwareInput::type(std::string_view text)
{
    for (std::string c : codePoints(text)) {
        // A newline is typed as a carriage return, which is the character of the Return key.
        if (c == "\n")
            c = "\r";
        // The key that types it plainly, else with Shift; a character the
        // layout lacks comes with key code 0, as from an input method.
        uint16_t code = 0;
        uint64_t flags = 0;
        bool found = false;
        // The plain state is searched first, so a character that both states produce uses the
        // unshifted key. Within a state, the lowest of codes 0–127 wins.
        for (uint32_t state : {0u, uint32_t(KeyModifiers::shift)}) {
            for (uint16_t k = 0; k < 128 && !found; ++k) {
                if (sim::KeyCharacters::translate(m_inputSources, k, state) == c) {
                    code = k;
                    flags = state ? EventFlags::shift : 0;
                    found = true;
                }
            }
            if (found)
                break;
        }
        // Shift is added only for this character's down and up. The flags held before are then
        // restored, so later characters and modifier calls are unaffected.
        const uint64_t held = m_flags;
        m_flags |= flags;
        // The character is passed explicitly, so even a key code 0 event carries exactly this
        // text.
        key(code, true, c);
        key(code, false, c);
        m_flags = held;
    }
}

} // namespace irvo::host
