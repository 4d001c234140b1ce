/*
 * Builds the output card from two environment objects: the DeviceStore supplies the output list,
 * the default output's id and its hardware controls, and the Mixer says whether that device's
 * volume is kept in software and holds the software levels. The body finds the default device,
 * takes the level, mute state and adjustability from one of the two sources, then lays out the
 * title, a slider or a notice, and a header button that flips `showDevices`. While that flag is
 * set, a row for each other output makes that device the default.
 */
#include "menu/OutputModule.h"

#include "app/Localization.h"
#include "audio/DefaultOutputVolume.h"
#include "audio/DeviceStore.h"
#include "controls/CapsuleSlider.h"
#include "controls/PercentText.h"
#include "menu/PanelControls.h"
#include "menu/PanelRows.h"
#include "mixer/Mixer.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

std::string OutputModule::speakerSymbol(float level, bool muted)
{
    if (muted || level <= 0.001f)
        return "speaker.slash.fill";
    if (level < 0.34f)
        return "speaker.wave.1.fill";
    if (level < 0.67f)
        return "speaker.wave.2.fill";
    return "speaker.wave.3.fill";
}

View OutputModule::body(Context& cx) const
{
    auto& devices = cx.env<DeviceStore>();
    auto& mixer = cx.env<Mixer>();
    const auto& outputs = devices.outputDevices.get();
    const auto defaultID = devices.defaultOutputID.get();
    // No device matches when the list is empty or the default id is not in it. `device` is then
    // null, and every later use falls back: no software volume, the "Çıkış yok" name, the generic
    // speaker badge and an empty transport line.
    const auto it = std::ranges::find_if(outputs, [&](const AudioDevice& d) { return d.id == defaultID; });
    const AudioDevice* device = it == outputs.end() ? nullptr : &*it;
    // The Mixer is asked only when there is a device, because the check needs its uid.
    const bool software = device && mixer.usesSoftwareVolume(device->uid);

    float level = 0;
    bool muted = false;
    bool adjustable = false;
    if (software) {
        const auto& table = mixer.softwareVolumes.get();
        const auto entry = table.find(device->uid);
        // A software device with no entry in the table shows as full volume and unmuted. A
        // software volume is always adjustable.
        level = entry == table.end() ? 1.0f : entry->second.volume;
        muted = entry != table.end() && entry->second.muted;
        adjustable = true;
    } else {
        const auto& controls = devices.output.get();
        // Hardware that reports no volume shows 0. It is adjustable only when it both reports a
        // volume and says the volume can be set.
        level = controls.volume.value_or(0);
        muted = controls.muted;
        adjustable = controls.volume && controls.canSetVolume;
    }

    DefaultOutputVolume writer {devices, mixer};
    std::optional<std::string> trailing;
    // The trailing text appears only beside a usable slider, and while muted it shows the mute
    // word instead of the percent.
    if (adjustable)
        trailing = muted ? L("Sessiz") : percentText(level);
    Children content {ModuleTitle(software ? L("Ses · Yazılımsal") : L("Ses"), trailing)};
    if (adjustable) {
        // The getter hands back the level read during this build. Drags go through the closure's
        // own copy of the writer.
        Binding<float> binding([level] { return level; }, [writer](float v) mutable { writer.setVolume(v); });
        // The tap count of 2 makes a double click on the slider toggle mute, through another copy
        // of the writer.
        content.push_back(
            View(CapsuleSlider(
                     std::move(binding), LevelRange {0, 1}, speakerSymbol(level, muted), std::nullopt, muted, 24))
                .onTapGesture([writer]() mutable { writer.toggleMute(); }, 2)
                .id("slider"));
    } else {
        content.push_back(Label(L("Bu aygıt ses denetimini desteklemiyor"), "info.circle")
                              .font(Font::caption())
                              .foregroundStyle(Color::secondary())
                              .id("unsupported"));
    }

    // The button's closure keeps its own copy of the State so that it can flip the flag after body
    // returns. `showing` is the value read now: it sets the chevron's 90° turn and decides whether
    // the list is built.
    auto expanded = showDevices;
    const bool showing = showDevices.get();
    content.push_back(
        Button(
            HStack(
                {.spacing = 8},
                {
                    DeviceBadge(device ? device->symbolName(AudioScope::output) : "hifispeaker", true),
                    VStack(
                        {.alignment = HAlign::leading, .spacing = 0},
                        {
                            Text(device ? device->name : L("Çıkış yok"))
                                .font(Font::system(12, FontWeight::medium))
                                .lineLimit(1)
                                .id("deviceName"),
                            Text(device ? device->transportLabel() : std::string())
                                .font(Font::system(11))
                                .foregroundStyle(Color::secondary())
                                .id("transport"),
                        }),
                    Spacer(),
                    SystemImage("chevron.right")
                        .font(Font::system(11, FontWeight::semibold))
                        .foregroundStyle(Color::secondary())
                        .rotationEffect(showing ? 90 : 0)
                        .id("chevron"),
                })
                .contentShape(Rectangle()),
            [expanded] { withAnimation(Animation::spring(0.25, 0.85), [&] { expanded.set(!expanded.get()); }); })
            .buttonStyle(ButtonStyle::plain)
            .id("deviceHeader"));

    // The list skips the default device, so every row is a switch to another output. Each row's id
    // is the device id, which keeps a row tied to its device as the list changes. The closure
    // holds the store's address and a copy of the device.
    if (showing) {
        Children rows;
        auto* store = &devices;
        for (const auto& other : outputs) {
            if (other.id == defaultID)
                continue;
            rows.push_back(View(HoverRow(
                                    [store, other] { store->setDefault(other, AudioScope::output); },
                                    {
                                        DeviceBadge(other.symbolName(AudioScope::output), false),
                                        Text(other.name).font(Font::system(12)).lineLimit(1),
                                        Spacer(),
                                    }))
                               .id(other.id));
        }
        // The transition is asymmetric: the list slides down from the top while fading in, and it
        // only fades on the way out.
        content.push_back(VStack({.spacing = 2}, std::move(rows))
                              .transition(Transition::asymmetric(
                                  Transition::move(Edges::top).combined(Transition::opacity()), Transition::opacity()))
                              .id("deviceList"));
    }
    return Module(std::move(content));
}

} // namespace irvo
