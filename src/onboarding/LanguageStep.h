#pragma once

#include "app/AppLanguage.h"
#include "ui/State.h"
#include "ui/View.h"

#include <string>

namespace irvo {

namespace platform {
    struct Platform;
}

// The language page of the first run: a globe among greetings, the title, and
// one card per interface language. A tapped card becomes the host's selection
// and its language is stored and applied at once (every text of the app turns
// to it); the host's own button stores the selection again when the user goes
// on. The language the system suggests carries a badge. Main thread only.
struct LanguageStep : ui::Component {
    explicit LanguageStep(ui::Binding<AppLanguage::Value> selection)
        : selection(std::move(selection))
    {
    }
    ui::Binding<AppLanguage::Value> selection;
    ui::View body(ui::Context& cx) const override;

    // The greeting on a language's card, not localized.
    static std::string greeting(AppLanguage language);
    // The language the system's preferences suggest (English without any).
    static AppLanguage detected(platform::Platform& platform);
    // What a host starts with: the stored language, else the suggested one.
    static AppLanguage initialChoice(platform::Platform& platform);
};

} // namespace irvo
