/*
 * Builds the dropdown's content. PanelRoot picks the clipboard list or the dashboard from
 * PanelState's mode. MenuBarView assembles the header, an optional quit confirmation and the cards
 * supplied by PanelSlots, and it links HeadphoneBattery reads to the panel opening and to changes
 * of the default output. An unset slot renders as an empty view, so a part that is missing simply
 * leaves no card.
 */
#include "menu/PanelRoot.h"

#include "app/Localization.h"
#include "appkit/Application.h"
#include "audio/AudioApp.h"
#include "audio/DeviceStore.h"
#include "base/Text.h"
#include "controls/IrvoIcon.h"
#include "menu/BatteryModule.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelControls.h"
#include "menu/PanelState.h"
#include "mixer/Mixer.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

namespace panelroot_detail {
    // This one spring is used for the quit toggle, the switch to clipboard mode and the cancel
    // action.
    Animation panelSpring() { return Animation::spring(0.25, 0.85); }

    // An unset function gives an empty view, because calling an empty std::function throws
    // bad_function_call.
    View slot(const std::function<View()>& make) { return make ? make() : EmptyView(); }
}

using namespace panelroot_detail;

std::string panelSummary(const std::vector<AudioApp>& apps)
{
    // Counts only the apps whose isPlaying is true, and passes that count both to Ln and to format
    // for the %d. With no app playing the line reads "Sessiz", whatever the number of apps.
    const auto playing = std::count_if(apps.begin(), apps.end(), [](const AudioApp& a) { return a.isPlaying; });
    if (playing > 0)
        return base::format(Ln("%d uygulama ses çalıyor", playing), {int64_t(playing)});
    return L("Sessiz");
}

View PanelRoot::body(Context& cx) const
{
    auto& state = cx.env<PanelState>();
    const auto transition = Transition::scaled(0.98, UnitPoint::top()).combined(Transition::opacity());
    // Every mode other than clipboard shows the dashboard. The two branches carry different ids,
    // and both use the transition below.
    View content = state.mode.get() == PanelMode::clipboard ? slot(cx.env<PanelSlots>().clipboardList).id("clipboard")
                                                            : View(MenuBarView()).id("dashboard");
    // Top alignment keeps the outgoing and incoming content pinned to the top while they overlap
    // during the transition.
    return ZStack(Alignment::top(), {std::move(content).transition(transition)});
}

View MenuBarView::body(Context& cx) const
{
    auto& mixer = cx.env<Mixer>();
    auto& devices = cx.env<DeviceStore>();
    auto& battery = cx.env<HeadphoneBattery>();
    auto& state = cx.env<PanelState>();
    auto& slots = cx.env<PanelSlots>();
    const auto& actions = cx.env(menuActions);
    // `confirming` is the value used for this build. `confirm` is a copy of the State that the
    // closures use to change it later.
    const bool confirming = confirmingQuit.get();
    auto confirm = confirmingQuit;

    Children header {
        IrvoIcon(28),
        VStack(
            {.alignment = HAlign::leading, .spacing = 0},
            {
                Text("Irvo").font(Font::headline()),
                Text(panelSummary(mixer.apps.get()))
                    .font(Font::caption())
                    .foregroundStyle(Color::secondary())
                    .id("summary"),
            }),
        Spacer(),
        View(HeaderButton(
                 "power", L("Irvo'dan Çık"), confirming,
                 [confirm] { withAnimation(panelSpring(), [&] { confirm.set(!confirm.get()); }); }))
            .id("quit"),
    };
    // The function is checked before it is called, because PanelSlots lets a caller leave it
    // empty. The button switches the mode, which makes PanelRoot show the clipboard list instead.
    if (slots.clipboardEnabled && slots.clipboardEnabled())
        header.push_back(View(HeaderButton("doc.on.clipboard", L("Pano Geçmişi (⌘⇧V)"), false, [&state] {
                             withAnimation(panelSpring(), [&] { state.mode.set(PanelMode::clipboard); });
                         })).id("clipboard"));
    // The closure captures a copy of the openSettings function, not the environment reference.
    header.push_back(View(HeaderButton("gearshape.fill", L("Irvo Ayarları"), false, [open = actions.openSettings] {
                         open();
                     })).id("settings"));

    Children column {HStack({.spacing = 8}, std::move(header)).padding(EdgeInsets {0, 4, 0, 4})};
    // Application may be missing from the environment. The quit action then does nothing, while
    // cancel still works.
    if (confirming) {
        auto* app = cx.envIf<Application>();
        column.push_back(View(QuitConfirmation(
                                  [confirm] { withAnimation(panelSpring(), [&] { confirm.set(false); }); },
                                  [app] {
                                      if (app)
                                          app->terminate();
                                  }))
                             .transition(Transition::scaled(0.96, UnitPoint::top()).combined(Transition::opacity()))
                             .id("quitCard"));
    }
    // The cards keep a fixed order. The battery card appears only while at least one device is
    // published.
    column.push_back(slot(slots.output));
    column.push_back(slot(slots.quickToggles));
    if (!battery.devices.get().empty())
        column.push_back(View(BatteryModule()).id("battery"));
    // The displays card needs hasDisplays to be set and to return true.
    if (slots.hasDisplays && slots.hasDisplays())
        column.push_back(slot(slots.displays));
    column.push_back(slot(slots.equalizer));
    column.push_back(slot(slots.apps));

    // The closures below keep the battery's address, so they act on the same HeadphoneBattery each
    // time they run.
    auto* batteryPtr = &battery;
    return VStack({.spacing = 10}, std::move(column))
        .padding(inset)
        .frame(Frame {.width = width})
        .onReceive(
            irvoPanelWillOpen,
            [confirm, batteryPtr](const base::Notification&) {
                // Each opening clears the quit confirmation without animation, so a card left open
                // last time does not animate away as the panel appears. It also asks for an
                // unforced read, which HeadphoneBattery skips while a read runs or when the last
                // one ended 20 s ago or less.
                withoutAnimation([&] { confirm.set(false); });
                batteryPtr->refresh(false);
            })
        .onChange(devices.defaultOutputID.get(), [batteryPtr] { batteryPtr->refresh(true); });
}

View QuitConfirmation::body(Context&) const
{
    // Wrapping the confirmation in a Module gives it the same frame as the other cards. Both
    // button labels take the maximum width, so Cancel and Quit split the row evenly.
    return Module({
        HStack(
            {.spacing = 10},
            {
                SystemImage("power.circle.fill")
                    .font(Font::system(22))
                    .symbolRenderingMode(SymbolRenderingMode::palette)
                    .symbolPalette(Color::white(), Color::red()),
                VStack(
                    {.alignment = HAlign::leading, .spacing = 1},
                    {
                        Text(L("Irvo'dan çıkılsın mı?")).font(Font::system(13, FontWeight::semibold)),
                        Text(L("Uygulama sesleri ve ekolayzer varsayılana döner."))
                            .font(Font::system(11))
                            .foregroundStyle(Color::secondary())
                            .fixedSize(false, true),
                    }),
            }),
        HStack(
            {.spacing = 8},
            {
                Button(Text(L("Vazgeç")).frame(Frame {.maxWidth = infinity}), onCancel)
                    .buttonStyle(PanelButtonStyle(Color::primary().opacity(0.1), Color::primary()))
                    .keyboardShortcut(KeyboardShortcut::cancelAction)
                    .id("cancel"),
                Button(Text(L("Çık")).frame(Frame {.maxWidth = infinity}), onQuit)
                    .buttonStyle(PanelButtonStyle(Color::red(), Color::white()))
                    .keyboardShortcut(KeyboardShortcut::defaultAction)
                    .id("confirm"),
            }),
    });
}

} // namespace irvo
