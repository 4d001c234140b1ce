#pragma once

#include "platform/EventSystem.h"

#include <cstdint>
#include <optional>

namespace irvo::platform {

// A system-defined event (type 14) as the application event made from it
// reads it: its subtype and two data words. Subtype 8 carries the auxiliary
// control buttons (volume, brightness, playback keys): data1 holds the key
// type in bits 16 to 31 and the key state in bits 8 to 15.
struct SystemDefinedEvent {
    int16_t subtype = 0;
    int64_t data1 = 0;
    int64_t data2 = -1;
    uint64_t modifierFlags = 0;

    static constexpr int16_t auxControlButtons = 8;
    static constexpr int keyDown = 0x0A;
    static constexpr int keyUp = 0x0B;

    int keyType() const { return int((data1 >> 16) & 0xFFFF); }
    int keyState() const { return int((data1 >> 8) & 0xFF); }

    // The application event of a Quartz event; none for another type.
    static std::optional<SystemDefinedEvent> from(const Event& event);
    // The Quartz event that carries it.
    Event event() const;
    // One key of the auxiliary control buttons going down or up.
    static Event mediaKey(int keyType, bool down, uint64_t flags = 0);
};

// The key types of the auxiliary control buttons.
namespace MediaKeyType {
    constexpr int soundUp = 0;
    constexpr int soundDown = 1;
    constexpr int brightnessUp = 2;
    constexpr int brightnessDown = 3;
    constexpr int mute = 7;
    constexpr int play = 16;
    constexpr int next = 17;
    constexpr int previous = 18;
}

} // namespace irvo::platform
