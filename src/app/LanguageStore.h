#pragma once

#include "app/AppLanguage.h"
#include "base/Observation.h"

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The language choice, written through to the settings. It keeps no copy of
// the choice: views that must follow the language read `revision`, which
// grows by one on every `set`, and so rebuild after every choice. The app
// keeps one for its whole life. Main loop only.
class LanguageStore {
public:
    explicit LanguageStore(platform::Platform& platform);
    explicit LanguageStore(base::Defaults& defaults);
    LanguageStore(const LanguageStore&) = delete;
    LanguageStore& operator=(const LanguageStore&) = delete;

    base::Property<int> revision {0};

    // Stores the language under "appLanguage", bumps `revision` and posts
    // "irvoAppearanceChoiceChanged", also when the language is unchanged.
    void set(AppLanguage language);

private:
    base::Defaults& m_defaults;
};

} // namespace irvo
