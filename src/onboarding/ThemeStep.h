#pragma once

#include "app/AppTheme.h"
#include "ui/State.h"
#include "ui/View.h"

namespace irvo {

namespace platform {
    struct Platform;
}

// The appearance page of the first run: the title over the large theme
// picker. A tapped card is stored and applied at once; the host's button
// stores the selection again when the user goes on. Main thread only.
struct ThemeStep : ui::Component {
    explicit ThemeStep(ui::Binding<AppTheme::Value> selection)
        : selection(std::move(selection))
    {
    }
    ui::Binding<AppTheme::Value> selection;
    ui::View body(ui::Context& cx) const override;

    // The picker's card width on this page.
    static constexpr double cardWidth = 206;
    // What a host starts with: the stored appearance, else following macOS.
    static AppTheme initialChoice(platform::Platform& platform);
};

} // namespace irvo
