#pragma once

#include "ui/State.h"
#include "ui/Views.h"

#include <memory>

namespace irvo::ui {
class Alert;
}

namespace irvo {

// The settings page of the clipboard history: capture on or off, the ⌘⇧V
// shortcut's switch, the limit, the count, and Clear behind a confirmation.
// Reads the `ClipboardHistory` and `ShortcutCenter` environment objects.
struct ClipboardSettingsView : ui::Component {
    // The confirmation, while it is shown.
    ui::State<std::shared_ptr<ui::Alert>> confirmClear {nullptr};

    bool operator==(const ClipboardSettingsView&) const { return true; }
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
