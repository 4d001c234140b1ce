/*
 * Builds the dashboard's per-app volume card from the Mixer's app list, and one row per app.
 * AppsModule::body reads the mixer's apps and last error, then returns either an empty state or a
 * list of MenuAppRow components identified by app id. Each row reads that app's settings and the
 * mixer's highest app volume. Its icon button, slider binding and context menu write back to the
 * mixer through a pointer and a copy of the app captured in closures, so the Mixer must outlive
 * the views built here. Slider writes pass through snapped before they reach setVolume.
 */
#include "menu/AppsModule.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "audio/DeviceStore.h"
#include "base/Text.h"
#include "controls/CapsuleSlider.h"
#include "controls/PercentText.h"
#include "menu/PanelControls.h"
#include "menu/PanelState.h"
#include "mixer/Mixer.h"
#include "ui/Canvas.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

using namespace ui;

namespace appsmodule_detail {
    // Boosted volumes stand out: orange above 100 %, red above 150 %.
    Color percentColor(float volume)
    {
        // Strictly above 1.5 is red. The orange test uses 1.001 rather than 1.0, so a volume a
        // hair over 100 %, such as 1.0005, keeps the secondary colour; 1.2 gives orange and 1.6
        // gives red.
        if (volume > 1.5f)
            return Color::red();
        if (volume > 1.001f)
            return Color::orange();
        return Color::secondary();
    }

    // A 20×20 canvas draws the app's icon. When muted, the icon is desaturated, drawn at half
    // opacity and carries a red-slashed speaker badge at its bottom trailing corner.
    View appIcon(const platform::AppIcon& icon, bool muted)
    {
        View image = Canvas([icon](GraphicsContext& g, Size s) {
                         desktop::drawAppIcon(g.cairo(), Rect(0, 0, s.width, s.height), icon);
                     })
                         .frame(20, 20)
                         .saturation(muted ? 0 : 1)
                         .opacity(muted ? 0.5 : 1)
                         .id("icon");
        // An unmuted icon gets no badge overlay.
        if (!muted)
            return image;
        return std::move(image).overlay(
            SystemImage("speaker.slash.circle.fill")
                .font(Font::system(10))
                .symbolRenderingMode(SymbolRenderingMode::palette)
                .symbolPalette(Color::white(), Color::red())
                .offset(3, 3)
                .id("muteBadge"),
            Alignment::bottomTrailing());
    }
}

using namespace appsmodule_detail;

// Values within 0.03 of 1.0 snap to it: 0.99 becomes 1.0, while 0.95 and 1.10 pass through
// unchanged.
float MenuAppRow::snapped(float volume) { return std::abs(volume - 1.0f) < 0.03f ? 1.0f : volume; }

View AppsModule::body(Context& cx) const
{
    auto& mixer = cx.env<Mixer>();
    const auto& apps = mixer.apps.get();
    // The count appears beside the title only when there is at least one app; three apps show "3".
    Children content {ModuleTitle(
        L("Uygulamalar"), apps.empty() ? std::nullopt : std::optional<std::string>(std::to_string(apps.size())))};
    // The last mixer error sits under the title, above both the empty state and the list.
    if (const auto& error = mixer.lastError.get())
        content.push_back(Label(*error, "exclamationmark.triangle.fill")
                              .font(Font::caption())
                              .foregroundStyle(Color::orange())
                              .fixedSize(false, true)
                              .id("error"));
    // With no apps the card ends early with a centred icon and caption, and no scroll view is
    // built.
    if (apps.empty()) {
        content.push_back(
            VStack(
                {.spacing = 6},
                {
                    SystemImage("speaker.zzz").font(Font::title2()).foregroundStyle(Color::tertiary()),
                    Text(L("Ses çalan uygulama yok")).font(Font::caption()).foregroundStyle(Color::secondary()),
                })
                .frame(Frame {.maxWidth = infinity})
                .padding(EdgeInsets {10, 0, 10, 0})
                .id("empty"));
        return Module(std::move(content));
    }
    Children rows;
    // Each row is identified by its app's id, not by its position.
    for (const auto& app : apps)
        rows.push_back(View(MenuAppRow(app)).id(app.id));
    View stack = VStack({.spacing = 12}, std::move(rows));
    // A list that scrolls keeps a lane at its trailing edge for its scroller,
    // clear of the rows' output buttons.
    if (apps.size() >= rowsBeforeScrolling)
        stack = std::move(stack).padding(Edges::trailing, scrollerLane);
    View list = ScrollView(std::move(stack)).frame(Frame {.maxHeight = maxListHeight});
    // Below 5 rows the list is fixed to its content height. From 5 rows on it keeps the 320-point
    // cap, scrolls, and carries the trailing lane added above.
    if (apps.size() < rowsBeforeScrolling)
        list = std::move(list).fixedSize(false, true);
    content.push_back(std::move(list).id("list"));
    return Module(std::move(content));
}

View MenuAppRow::body(Context& cx) const
{
    auto& mixer = cx.env<Mixer>();
    auto& workspace = cx.env<platform::Workspace>();
    const auto* panel = cx.envIf<PanelState>();
    // Without a PanelState in the environment, the panel counts as closed, and the waveform
    // effect's flag is false.
    const bool panelOpen = panel && panel->isOpen.get();
    const auto settings = mixer.settingsFor(app);
    const float highest = mixer.highestAppVolume();
    // The closures capture a mixer pointer and a copy of the app, so they do not refer back to
    // this component.
    auto* mixerPtr = &mixer;
    auto row = app;
    const std::string muteTitle = settings.muted ? L("Sesi Aç") : L("Sessize Al");

    Children top {
        Button(appIcon(app.icon(workspace), settings.muted), [mixerPtr, row] { mixerPtr->toggleMute(row); })
            .buttonStyle(ButtonStyle::plain)
            .help(muteTitle)
            .id("mute"),
        Text(app.name).font(Font::system(12, FontWeight::medium)).lineLimit(1).id("name"),
    };
    // The playing indicator shows only for an app that is playing and not muted.
    if (app.isPlaying && !settings.muted)
        top.push_back(SystemImage("waveform")
                          .font(Font::system(9, FontWeight::bold))
                          .foregroundStyle(Color::green())
                          .symbolEffect("variableColor.iterative.dimInactiveLayers", panelOpen)
                          .id("playing"));
    top.push_back(Spacer(4));
    // A muted app shows a word instead of a percentage. Otherwise the percentage turns semibold
    // and takes percentColor's tint once it passes 1.001.
    if (settings.muted)
        top.push_back(Text(L("Sessiz")).font(Font::system(11)).foregroundStyle(Color::secondary()).id("percent"));
    else
        top.push_back(Text(percentText(settings.volume))
                          .font(Font::system(11, settings.volume > 1.001f ? FontWeight::semibold : FontWeight::regular)
                                    .monospacedDigit())
                          .foregroundStyle(percentColor(settings.volume))
                          .contentTransition(ContentTransition::numericText)
                          .id("percent"));
    top.push_back(View(AppOutputMenu(app)).id("outputMenu").font(Font::system(11)).foregroundStyle(Color::secondary()));

    // The getter returns the volume read when this body ran. The setter snaps the new value and
    // writes it for this app only.
    const float volume = settings.volume;
    Binding<float> binding(
        [volume] { return volume; }, [mixerPtr, row](float v) { mixerPtr->setVolume(snapped(v), row); });
    // The slider spans 0 to the mixer's highest app volume. The optional 1.0 argument is passed
    // only when that range goes past 100 %, and the muted flag is passed along. The context menu
    // repeats the mute toggle and adds a reset for this app.
    return VStack(
               {.alignment = HAlign::leading, .spacing = 6},
               {
                   HStack({.spacing = 8}, std::move(top)),
                   View(CapsuleSlider(
                            std::move(binding), LevelRange {0, highest}, std::nullopt,
                            highest > 1.0f ? std::optional<float>(1.0f) : std::nullopt, settings.muted, 16))
                       .id("slider"),
               })
        .contextMenu({
            Button(muteTitle, [mixerPtr, row] { mixerPtr->toggleMute(row); }),
            Button(L("Varsayılana Döndür"), [mixerPtr, row] { mixerPtr->reset(row); }),
        });
}

} // namespace irvo
