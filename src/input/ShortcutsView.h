#pragma once

#include "input/Shortcut.h"
#include "ui/Views.h"

#include <string>

namespace irvo {

// The Shortcuts settings page: the keyboard indicator's switch, one row per
// global shortcut with its checkbox and key caps, and the option that lets
// the volume keys drive software volume with its permission or status
// notice. Reads the `ShortcutCenter`, `Mixer` and `KeyboardIndicator`
// environment objects.
struct ShortcutsView : ui::Component {
    bool operator==(const ShortcutsView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// One global shortcut: its checkbox and its key caps, dimmed while it is off.
struct ShortcutRow : ui::Component {
    explicit ShortcutRow(Shortcut shortcut)
        : shortcut(shortcut)
    {
    }
    Shortcut shortcut;
    bool operator==(const ShortcutRow&) const = default;
    ui::View body(ui::Context& cx) const override;

    static constexpr double offOpacity = 0.4;
};

// One key label on a small raised cap.
struct KeyCap : ui::Component {
    explicit KeyCap(std::string key)
        : key(std::move(key))
    {
    }
    std::string key;
    bool operator==(const KeyCap&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
