#pragma once

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "ui/State.h"
#include "ui/View.h"

namespace irvo {

namespace platform {
    struct Platform;
}

// What covers the settings window until both an interface language and an
// appearance are stored: a dimmed backdrop and a card that asks for the
// language, then the appearance. Each choice is stored as soon as it is made;
// the window takes the overlay away once both are. Build it anew each time it
// shows: its choices start from what is stored (else the suggested language
// and following macOS). Reads the `LanguageStore` and `ThemeStore` of its
// environment. Main thread only.
struct SetupOverlay : ui::Component {
    explicit SetupOverlay(platform::Platform& platform);
    ui::View body(ui::Context& cx) const override;

    // Whether the appearance page shows rather than the language page.
    bool showsThemePage(platform::Platform* platform) const;

    ui::State<AppLanguage::Value> languageChoice;
    ui::State<AppTheme::Value> themeChoice;
    ui::State<bool> showTheme {false};

    static constexpr double cardWidth = 760;
    static constexpr double cardHeight = 560;
};

} // namespace irvo
