/*
 * Shows the first-run setup as a card over a dimmed backdrop: first the language page, then the
 * theme page. Which page shows depends on the `showTheme` flag and on the choices already stored
 * in the defaults. Re-reading the two stores' revisions ties that decision to every stored choice.
 * The single continue button stores the current page's choice; on the language page it also moves
 * on to the theme page.
 */
#include "onboarding/SetupOverlay.h"

#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "app/ThemeStore.h"
#include "onboarding/LanguageStep.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/ThemeStep.h"
#include "platform/Platform.h"
#include "ui/EnvironmentKeys.h"
#include "ui/Views.h"

namespace irvo {

SetupOverlay::SetupOverlay(platform::Platform& platform)
    : languageChoice(LanguageStep::initialChoice(platform))
    , themeChoice(ThemeStep::initialChoice(platform))
{
}

// The flag wins. Otherwise the theme page shows only when a platform exists, a language is already
// stored and no theme is stored yet. Without a platform, the language page shows until the flag is
// set.
bool SetupOverlay::showsThemePage(platform::Platform* platform) const
{
    if (showTheme.get())
        return true;
    return platform && AppLanguage::chosen(platform->defaults).has_value()
        && !AppTheme::chosen(platform->defaults).has_value();
}

ui::View SetupOverlay::body(ui::Context& cx) const
{
    using namespace ui;
    LanguageStore* languages = cx.envIf<LanguageStore>();
    ThemeStore* themes = cx.envIf<ThemeStore>();
    // Every choice stored re-evaluates which page shows.
    if (languages)
        (void)languages->revision.get();
    if (themes)
        (void)themes->revision.get();
    const bool themePage = showsThemePage(cx.envIf<platform::Platform>());

    View step = themePage ? View(ThemeStep(themeChoice.binding()))
                                .transition(Transition::move(Edges::trailing).combined(Transition::opacity()))
                                .id("theme")
                          : View(LanguageStep(languageChoice.binding()))
                                .transition(Transition::move(Edges::leading).combined(Transition::opacity()))
                                .id("language");
    std::function<void()> proceed;
    if (themePage)
        proceed = [themes, themeChoice = themeChoice] {
            if (themes)
                withAnimation([&] { themes->set(themeChoice.get()); });
        };
    else
        proceed = [languages, languageChoice = languageChoice, showTheme = showTheme] {
            if (languages)
                languages->set(languageChoice.get());
            withAnimation(Animation::spring(0.4, 1.0), [&] { showTheme.set(true); });
        };
    // Each page has a button of its own, replaced rather than updated.
    View button = HStack({Spacer(), OnboardingButton(L("Devam"), false, std::move(proceed))})
                      .padding(24)
                      .id(themePage ? "themeButton" : "languageButton");
    // The page fills the card above the button row. The background is told whether the language
    // page is showing.
    View card = VStack(
                    {.spacing = 0},
                    {std::move(step).frame(Frame {.maxWidth = infinity, .maxHeight = infinity}), std::move(button)})
                    .frame(cardWidth, cardHeight)
                    .background(View(OnboardingBackground(!themePage)))
                    .clipShape(RoundedRectangle(26))
                    .shadow(Shadow {.radius = 40});
    // On its dark backdrop the language page reads in dark colours, as the
    // onboarding window shows it before an appearance is chosen.
    if (!themePage)
        card = std::move(card).environment(keys::colorScheme, ColorScheme::dark);
    // The backdrop takes the clicks meant for the window below.
    return ZStack(
        {Rectangle().fill(Color(0, 0, 0, 0.4)).contentShape(Rectangle()).onTapGesture([] {}), std::move(card)});
}

} // namespace irvo
