/*
 * Builds the expanded call pill and the two actions its buttons run. body reads the island's call
 * and the device store's mute flag with get(). The static actions read them with peek() when
 * clicked. The buttons capture a plain NotchIsland pointer and call the actions through it, so the
 * island must outlive the buttons.
 */
#include "island-views/CallView.h"

#include "app/Localization.h"
#include "audio/DeviceStore.h"
#include "island-views/IslandColor.h"
#include "island-views/IslandControls.h"
#include "island-views/MicBars.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

namespace irvo {

void CallView::toggleMute(NotchIsland& island)
{
    // With no device store the click does nothing. Otherwise the new mute value is the opposite of
    // the current one.
    if (island.devices)
        island.devices->setMicrophoneMuted(!island.devices->microphoneMuted.peek());
}

void CallView::goToApp(NotchIsland& island)
{
    const auto& call = island.call.peek();
    // With no call there is no app to bring forward.
    if (!call)
        return;
    auto& workspace = island.platform().workspace;
    // Activates the first running application whose bundle identifier matches the call's. If none
    // is running, the click does nothing.
    for (const auto& app : workspace.runningApplications())
        if (app.bundleIdentifier == call->bundleID) {
            workspace.activate(app.processIdentifier);
            return;
        }
}

ui::View CallView::body(ui::Context&) const
{
    // The button closures capture this pointer rather than the component, so the actions can reach
    // the island after body has returned.
    NotchIsland* owner = island;
    // A missing device store reads as unmuted.
    const bool muted = island->devices && island->devices->microphoneMuted.get();
    const auto call = island->call.get();

    ui::Children left;
    // The icon shows only when the app is installed. Without a call, the left wing holds just an
    // empty name.
    if (call)
        if (auto icon = IslandIcon::app(island->platform().workspace, call->bundleID))
            left.push_back(IslandIcon::view(*icon).frame(18, 18));
    left.push_back(
        ui::Text(call ? call->name : std::string()).font(ui::Font::system(12, ui::FontWeight::semibold)).lineLimit(1));

    ui::View right = ui::EmptyView();
    if (call)
        right
            = ui::TimelineView(ui::TimelineSchedule::periodic(1), [start = call->start](const ui::TimelineContext& t) {
                  return ui::Text(clock(base::toSeconds(t.date - start)))
                      .font(ui::Font::system(14, ui::FontWeight::semibold))
                      .monospacedDigit()
                      .foregroundColor(IslandColor::green());
              });

    const auto faint = ui::Color::white().opacity(0.14);
    // Muted inverts the button to a white capsule with a black slashed mic. The tooltip names the
    // opposite action.
    auto mic = ui::View(PillButton(
                            muted ? "mic.slash.fill" : "mic.fill", std::nullopt, muted ? ui::Color::white() : faint,
                            muted ? ui::Color::black() : ui::Color::white(), [owner] { toggleMute(*owner); }))
                   .help(muted ? L("Mikrofonu aç") : L("Mikrofonu kapat"));
    auto go = ui::View(PillButton("arrow.up.forward.app", std::nullopt, faint, ui::Color::white(), [owner] {
                  goToApp(*owner);
              })).help(L("Uygulamaya git"));

    // The body row holds the mute button, the level bars and the go-to-app button, under wings
    // showing the caller and the timer.
    return PillBody(
        island->notch(), ui::HStack({.alignment = ui::VAlign::center, .spacing = 6}, std::move(left)), std::move(right),
        ui::HStack(
            {.alignment = ui::VAlign::center, .spacing = 10},
            {std::move(mic), MicBars(island->inputMeter, muted, 18), std::move(go)}));
}

} // namespace irvo
