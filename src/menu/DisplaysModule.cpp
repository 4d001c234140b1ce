/*
 * Builds the external displays card from the DisplayController's display list. Each display gets
 * its name, its brightness as a percentage, a 0–1 slider and its resolution menu, in a block
 * identified by the display's id. The slider's getter returns the brightness read when this body
 * ran. Its setter sends new values to setBrightness for that display's id, through a pointer to
 * the controller captured in the closure.
 */
#include "menu/DisplaysModule.h"

#include "app/Localization.h"
#include "controls/CapsuleSlider.h"
#include "controls/PercentText.h"
#include "menu/PanelControls.h"
#include "platform/DisplayServices.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

View DisplaysModule::body(Context& cx) const
{
    auto& controller = cx.env<DisplayController>();
    auto* ctl = &controller;
    Children content {ModuleTitle(L("Ekran Parlaklığı"))};
    for (const auto& display : controller.displays.get()) {
        // The percentage text and the slider's getter share this one float copy of the brightness.
        const float level = float(display.brightness);
        Binding<float> binding(
            [level] { return level; }, [ctl, id = display.id](float v) { ctl->setBrightness(v, id); });
        content.push_back(
            VStack(
                {.alignment = HAlign::leading, .spacing = 6},
                {
                    HStack(
                        {.spacing = 6},
                        {
                            SystemImage("display").font(Font::system(11)).foregroundStyle(Color::secondary()),
                            Text(display.name).font(Font::system(12, FontWeight::medium)).lineLimit(1),
                            Spacer(),
                            Text(percentText(level))
                                .font(Font::system(11).monospacedDigit())
                                .foregroundStyle(Color::secondary())
                                .id("percent"),
                        }),
                    View(CapsuleSlider(std::move(binding), LevelRange {0, 1}, "sun.max.fill", std::nullopt, false, 20))
                        .id("slider"),
                    View(ResolutionMenu(display.id)).id("resolution"),
                })
                .id(display.id));
    }
    return Module(std::move(content));
}

} // namespace irvo
