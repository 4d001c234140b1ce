/*
 * Builds the equaliser card and the subtitle under its title. subtitle first looks for a
 * per-device profile on the default output device. It falls back to the global switch and preset
 * when that device is not among the outputs, or when its profile is neither off nor a preset. body
 * fills a menu with the built-in presets, then the user's presets after a divider, each calling
 * select. It binds the switch straight to isEnabled.
 */
#include "menu/EqualizerModule.h"

#include "app/Localization.h"
#include "audio/DeviceStore.h"
#include "base/Text.h"
#include "controls/SettingsIcon.h"
#include "menu/PanelControls.h"
#include "mixer/EQPreset.h"
#include "mixer/Equalizer.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

std::string EqualizerModule::subtitle(const Equalizer& equalizer, const DeviceStore& devices)
{
    const auto& outputs = devices.outputDevices.get();
    const auto defaultID = devices.defaultOutputID.get();
    // The default output is matched by id among the listed outputs. If it is not listed, the
    // per-device check is skipped.
    const auto device = std::ranges::find_if(outputs, [&](const AudioDevice& d) { return d.id == defaultID; });
    if (device != outputs.end()) {
        // Read through the tracked property, so a profile change redraws the card.
        const auto& profiles = equalizer.deviceProfiles.get();
        const auto entry = profiles.find(device->uid);
        // A device with no stored entry is treated as the global profile, which reaches the global
        // checks below.
        const auto profile = entry == profiles.end() ? DeviceEQProfile::global() : entry->second;
        if (profile.kind == DeviceEQProfile::Kind::off)
            return L("Bu aygıtta kapalı");
        if (profile.kind == DeviceEQProfile::Kind::preset) {
            // Built-in presets first, then the user's, as everywhere presets are looked up.
            std::string name = L("Özel");
            // A profile whose preset id matches no preset keeps the generic custom label.
            if (auto preset = equalizer.preset(profile.presetID))
                name = preset->name;
            return base::format(L("%@ · aygıt profili"), {name});
        }
    }
    // Global state: "off" when disabled. Otherwise the selected preset's name, or the generic
    // label when the id matches nothing.
    if (!equalizer.isEnabled.get())
        return L("Kapalı");
    if (auto preset = equalizer.preset(equalizer.presetID.get()))
        return preset->name;
    return L("Özel");
}

View EqualizerModule::body(Context& cx) const
{
    auto& equalizer = cx.env<Equalizer>();
    auto& devices = cx.env<DeviceStore>();
    // The icon is purple when the equaliser is on and gray when it is off.
    const bool enabled = equalizer.isEnabled.get();
    auto* eq = &equalizer;

    Children presets;
    for (const auto& preset : EQPreset::builtIn())
        presets.push_back(Button(preset.name, [eq, preset] { eq->select(preset); }).id(preset.id));
    const auto& user = equalizer.userPresets.get();
    // The divider and user section appear only when user presets exist.
    if (!user.empty()) {
        presets.push_back(Divider());
        for (const auto& preset : user)
            presets.push_back(Button(preset.name, [eq, preset] { eq->select(preset); }).id(preset.id));
    }

    return Module({HStack(
        {.spacing = 10},
        {
            View(SettingsIcon("slider.vertical.3", enabled ? Color::purple() : Color::gray(), 26)).id("icon"),
            VStack(
                {.alignment = HAlign::leading, .spacing = 0},
                {
                    Text(L("Ekolayzer")).font(Font::system(13, FontWeight::semibold)),
                    Text(subtitle(equalizer, devices))
                        .font(Font::system(11))
                        .foregroundStyle(Color::secondary())
                        .lineLimit(1)
                        .id("subtitle"),
                }),
            Spacer(),
            MenuButton(SystemImage("ellipsis.circle"), std::move(presets))
                .buttonStyle(ButtonStyle::borderless)
                .menuIndicatorHidden()
                .fixedSize()
                .foregroundStyle(Color::secondary())
                .id("presets"),
            Toggle(
                L("Ekolayzer"),
                Binding<bool>([eq] { return eq->isEnabled.get(); }, [eq](bool on) { eq->isEnabled = on; }))
                .toggleStyle(ToggleStyle::switchStyle)
                .labelsHidden()
                .controlSize(ControlSize::mini)
                .id("switch"),
        })});
}

} // namespace irvo
