#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace irvo::platform {
class InputSources;
struct Event;
}

namespace irvo::sim {

// What a key press types, as the Mac puts it in a key event: shared by the
// hardware keyboard and by the events an app posts. Any thread.
namespace KeyCharacters {
    // What a key that types no character of the layout reports (arrows and
    // function keys use the Mac's private-use characters, Return "\r", Escape
    // "\x1b"); empty for the rest.
    std::string special(uint16_t keyCode);
    // What the key types on the current layout with the given Carbon modifier
    // state; none when it types nothing or there is no layout data.
    std::optional<std::string>
    translate(const platform::InputSources& sources, uint16_t keyCode, uint32_t modifierState);
    // The event's characters with these event flags held: the special ones,
    // else the layout's (only Shift, Caps Lock and Option change them).
    std::string typed(const platform::InputSources& sources, uint16_t keyCode, uint64_t flags);
    // Sets a key event's characters from its key code and flags; "ignoring
    // modifiers" still counts Shift, as on a Mac.
    void fill(platform::Event& event, const platform::InputSources& sources);
}

} // namespace irvo::sim
