/*
 * Builds the first-run appearance page: a title above the large picker, whose taps go straight to
 * the binding the host passes in.
 */
#include "onboarding/ThemeStep.h"

#include "app/LanguageRefresh.h"
#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/ThemePicker.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

AppTheme ThemeStep::initialChoice(platform::Platform& platform)
{
    // A stored choice wins; with none stored, the host starts from following macOS.
    if (auto chosen = AppTheme::chosen(platform.defaults))
        return *chosen;
    return AppTheme::system;
}

ui::View ThemeStep::body(ui::Context& cx) const
{
    using namespace ui;
    followLanguage(cx);
    return VStack(
               {.spacing = 30},
               {View(OnboardingTitle(
                    L("Görünümünüzü seçin"),
                    L("Irvo'yu açık ya da koyu kullanın, ya da macOS'a uysun. Genel ayarlarından "
                      "değiştirebilirsiniz."))),
                View(ThemePicker(selection, cardWidth))})
        .padding(Edges::top, 46)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
