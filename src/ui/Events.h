#pragma once

#include "ui/Geometry.h"

#include <cstdint>
#include <string>

namespace irvo::ui {

enum class KeyModifiers : uint8_t {
    none = 0,
    shift = 1,
    control = 2,
    option = 4,
    command = 8,
};
inline KeyModifiers operator|(KeyModifiers a, KeyModifiers b) { return KeyModifiers(uint8_t(a) | uint8_t(b)); }
inline bool has(KeyModifiers set, KeyModifiers m) { return (uint8_t(set) & uint8_t(m)) != 0; }

// A key press. `key` names special keys ("Return", "Escape", "Tab", "Backspace",
// "Delete", "Left", "Right", "Up", "Down", "Home", "End", "Space") or holds the
// character typed without modifiers ("a", "1").
struct KeyEvent {
    std::string key {};
    KeyModifiers modifiers = KeyModifiers::none;
    std::string characters {}; // text it would insert, if any
};

// Keyboard shortcuts a button can carry; Return and Escape find them.
enum class KeyboardShortcut : uint8_t {
    none,
    defaultAction,
    cancelAction,
};

struct HoverPhase {
    bool active = false;
    Point location {}; // local coordinates, valid while active
};

// A drag as its handlers see it, in the view's local coordinates.
struct DragValue {
    Point startLocation {};
    Point location {};
    Point translation {};
    Size size {}; // the view's own size, for controls that map a location to a value
};

enum class AdjustDirection : uint8_t { increment, decrement };

} // namespace irvo::ui
