#pragma once

#include "app/AppTheme.h"
#include "base/Observation.h"

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {
struct Platform;
class Appearance;
}

namespace irvo {

// The appearance choice, written through to the settings and applied at once.
// Like `LanguageStore`, it keeps only a revision counter for the views that
// must rebuild after a choice. The app keeps one for its whole life. Main
// loop only.
class ThemeStore {
public:
    explicit ThemeStore(platform::Platform& platform);
    ThemeStore(base::Defaults& defaults, platform::Appearance& appearance);
    ThemeStore(const ThemeStore&) = delete;
    ThemeStore& operator=(const ThemeStore&) = delete;

    base::Property<int> revision {0};

    // Stores the theme under "appTheme", applies it, bumps `revision` and
    // posts "irvoAppearanceChoiceChanged", also when the theme is unchanged.
    void set(AppTheme theme);

private:
    base::Defaults& m_defaults;
    platform::Appearance& m_appearance;
};

} // namespace irvo
