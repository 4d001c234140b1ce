/*
 * Builds the onboarding page about Siri in the notch, and the binding that ties its switch to the
 * island. Each build reads the island's setting once. That value sets the glow's opacity and the
 * icon's colour, and the same setting goes to the card's switch. A flip writes through the
 * binding, and the spring keyed on the setting animates what changes.
 */
#include "onboarding/SiriStep.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "island/NotchIsland.h"
#include "onboarding/OnboardingControls.h"
#include "onboarding/SiriIcon.h"
#include "ui/CachedPicture.h"
#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

ui::Binding<bool> showsSiriBinding(NotchIsland& island)
{
    // The setter holds a plain pointer, so the island must outlive every copy of the binding. The
    // read side is the value taken here, when the binding is made.
    NotchIsland* owner = &island;
    return ui::Binding<bool>(island.showsSiri(), [owner](bool on) { owner->showsSiri = on; });
}

ui::View SiriStep::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    // The page needs a NotchIsland in its environment: `env` hands back a reference, not a pointer
    // that could be empty.
    NotchIsland& island = cx.env<NotchIsland>();
    const bool on = island.showsSiri();
    // The glow only floats: its blurred circle is drawn once and pasted where
    // it floats to. Its frame takes in all that the blur reaches, so that it
    // draws within its own frame.
    constexpr double glowSide = 170, glowBlur = 50;
    // With a blur of 50 the reach is 100. The frame is then 170 + 2 × 100 = 370 points, and the
    // circle drawn at (100, 100) sits centred in it.
    const double reach = std::ceil(glowBlur * 2);
    // The colour scheme is taken at build time and given to the picture cache along with the
    // picture's name.
    View glow = Canvas([reach, scheme = cx.colorScheme()](GraphicsContext& g, Size size) {
                    CachedPicture::draw(
                        g, scheme, "SiriStep.glow", {0, 0, size.width, size.height}, [reach](GraphicsContext& picture) {
                            picture.drawLayer([reach](GraphicsContext& layer) {
                                layer.addBlurFilter(glowBlur);
                                Path circle;
                                circle.addEllipse({reach, reach, glowSide, glowSide});
                                layer.fill(
                                    circle,
                                    Paint::angular(
                                        Gradient::colors(
                                            {Color::cyan(), Color::blue(), Color::purple(), Color::pink(),
                                             Color::orange(), Color::cyan()}),
                                        UnitPoint::center()));
                            });
                        });
                })
                    .frame(glowSide + 2 * reach, glowSide + 2 * reach)
                    .allowsHitTesting(false)
                    .opacity(on ? glowOn : glowOff)
                    .id("glow");
    // The spring keyed on `on` covers both the glow's opacity and the icon's change when the
    // switch flips.
    View orb = ZStack({floating(std::move(glow), 4, 0.6, 0), floating(View(SiriIcon(on, 128)), 5, 0.8, 1)})
                   .frame(Frame {.height = 220})
                   .padding(Edges::top, 40)
                   .animation(Animation::spring(0.5, 1), on);
    return VStack(
               {.spacing = 22},
               {appearIn(std::move(orb), 0.05),
                appearIn(
                    View(OnboardingTitle(
                        L("Siri artık çentikten açılıyor"),
                        L("Siri'yi çağırınca çentikten sıvı cam bir damla akar. Işığı sesle oynar, cevabı içinde "
                          "yazar."))),
                    0.2),
                appearIn(
                    View(SiriCard(showsSiriBinding(island), L("Çentikte göster"))).frame(Frame {.width = 520}), 0.35)})
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
