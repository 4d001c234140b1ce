/*
 * Builds the update page that introduces the island. Its Siri switch is bound through the same
 * helper as the Siri page's, so both pages change one setting.
 */
#include "onboarding/WhatsNewStep.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "island/NotchIsland.h"
#include "onboarding/IslandShowcase.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/SiriIcon.h"
#include "onboarding/SiriStep.h"
#include "ui/Views.h"

namespace irvo {

ui::View WhatsNewStep::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    // The page needs a NotchIsland in its environment for the switch's binding.
    NotchIsland& island = cx.env<NotchIsland>();
    View badge = Text(L("Irvo 1.6'da yeni"))
                     .font(Font::caption().weight(FontWeight::semibold))
                     .foregroundColor(Color::blue())
                     .padding(Edges::horizontal, 10)
                     .padding(Edges::vertical, 4)
                     .background(Capsule().fill(Color::blue().opacity(0.12)))
                     .id("badge");
    // The showcase comes in at 0.05, the badge at 0.4 and the card at 0.5. The title has no delay
    // of its own and shows with the page.
    return VStack(
               {.spacing = 18},
               {appearIn(View(IslandShowcase({104, 22})), 0.05).padding(Edges::top, 26),
                VStack(
                    {.spacing = 10},
                    {appearIn(std::move(badge), 0.4),
                     View(OnboardingTitle(
                         L("Dynamic Island geldi"),
                         L("Müzik, aramalar, zamanlayıcılar ve indirmeler artık çentikte görünür.")))}),
                appearIn(
                    View(SiriCard(showsSiriBinding(island), L("Siri artık çentikten açılıyor")))
                        .frame(Frame {.width = 540}),
                    0.5)})
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
