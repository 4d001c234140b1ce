#pragma once

#include "ui/Environment.h"
#include "ui/View.h"

#include <memory>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Panel;
}

namespace irvo {

// The floating panel that shows window cards (the switcher and the Dock
// previews): borderless, non-activating, clear, without a shadow, at the
// pop-up menu level on every Space, never hidden when the app deactivates.
// Its content sits on a rounded backdrop: glass from macOS 26 on, the popover
// material masked to rounded corners before. Made on first use and kept.
namespace CardPanel {

    // Whether this system draws the glass backdrop.
    bool usesGlass(platform::Platform& platform);

    // `content` over the backdrop for `cornerRadius`, filling the panel.
    ui::View backdrop(platform::Platform& platform, ui::View content, double cornerRadius);

    std::unique_ptr<ui::Panel>
    make(platform::Platform& platform, ui::View content, ui::Environment environment, double cornerRadius);

} // namespace CardPanel

} // namespace irvo
