/*
 * Builds the Output or Input settings page from the environment's `DeviceStore`, `Mixer` and
 * `Equalizer`. `DeviceView::body` finds the system default device in the direction's list, then
 * assembles the page's sections using the helpers in `device_view_detail`. Each control pairs a
 * value read from a store with a setter that calls one of that store's operations. The page itself
 * keeps no copy of the settings. For input, `InputLevelRow` drives the environment's `InputMeter`
 * and restarts it when the default input changes.
 */
#include "audio/pages/DeviceView.h"

#include "app/Localization.h"
#include "app/SystemLocale.h"
#include "audio/AudioObject.h"
#include "audio/DevicePrioritySection.h"
#include "audio/DeviceRow.h"
#include "audio/DeviceStore.h"
#include "audio/InputMeter.h"
#include "audio/pages/LevelMeter.h"
#include "base/Text.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/PercentText.h"
#include "controls/SearchAnchor.h"
#include "controls/VolumeSlider.h"
#include "mixer/EQPreset.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "platform/AudioHardware.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

namespace device_view_detail {

    using namespace ui;

    // The level test: the meter beside its start/stop button, and the meter's
    // error. It follows a new default input while it runs and stops when it
    // leaves the page.
    struct InputLevelRow : Component {
        // With no fields, any two rows compare equal; everything the row shows comes from the
        // environment inside `body`.
        bool operator==(const InputLevelRow&) const = default;
        View body(Context& cx) const override;
    };

    // Secondary-coloured caption text, used for slider ends, detail lines and section footers.
    View caption(std::string text)
    {
        return Text(std::move(text)).font(Font::caption()).foregroundColor(Color::secondary());
    }

    // A two-line label. The detail uses the caption style unless a colour is given, as the blue
    // tag on the software level row is.
    View titled(std::string title, std::string detail, std::optional<Color> detailColor = std::nullopt)
    {
        View second = detailColor ? Text(std::move(detail)).font(Font::caption()).foregroundColor(*detailColor)
                                  : caption(std::move(detail));
        return VStack({.alignment = HAlign::leading, .spacing = 2}, {Text(std::move(title)), std::move(second)});
    }

    // A settings row with a label of its own making on the leading side.
    View labeled(View label, View content) { return HStack({std::move(label), Spacer(), std::move(content)}); }

    // The fixed 44-point trailing frame and monospaced digits keep the slider beside it from
    // changing width as the number changes.
    View percent(float level)
    {
        return Text(percentText(level))
            .monospacedDigit()
            .foregroundColor(Color::secondary())
            .frame(Frame {.width = 44, .alignment = Alignment::trailing()});
    }

    // A 0–1 slider whose binding shows `value` and passes each change to `set`, followed by its
    // percentage.
    View levelSlider(float value, std::function<void(float)> set, const char* minSymbol, const char* maxSymbol)
    {
        return HStack(
            {View(VolumeSlider(Binding<float>(value, std::move(set)), LevelRange {0, 1}, minSymbol, maxSymbol)),
             percent(value)});
    }

    View info(std::string text) { return View(NoticeRow("info.circle.fill", Color::blue(), std::move(text))); }

    std::string currentLocale() { return systemLocale(); }

    // Appends the level rows for `current`. A hardware slider is used when the device reports a
    // level and allows setting it. An input without one gets a notice. An output the mixer drives
    // in software gets its own slider, mute switch and notice. Anything else gets a plain notice.
    // Mute and, for output, balance follow separately.
    void volumeRows(
        Children& rows, AudioScope scope, const AudioDevice& current, const DeviceControls& controls,
        DeviceStore& devices, Mixer& mixer)
    {
        const bool output = scope == AudioScope::output;
        const char* minSymbol = output ? "speaker.fill" : "mic";
        const char* maxSymbol = output ? "speaker.wave.3.fill" : "mic.fill";
        // Both a reported level and permission to set it are required; a level that can't be set
        // falls through to the other cases.
        if (controls.volume && controls.canSetVolume) {
            rows.push_back(labeled(
                Text(output ? L("Çıkış Düzeyi") : L("Giriş Düzeyi")),
                levelSlider(
                    *controls.volume, [&devices, scope](float v) { devices.setVolume(v, scope); }, minSymbol,
                    maxSymbol)));
        } else if (!output) {
            rows.push_back(info(L("Bu aygıtın giriş düzeyi ayarlanamıyor.")));
        } else if (mixer.usesSoftwareVolume(current.uid)) {
            // A device missing from the software-volume table shows a default `SoftwareVolume`.
            const auto table = mixer.softwareVolumes.get();
            const auto found = table.find(current.uid);
            const SoftwareVolume software = found != table.end() ? found->second : SoftwareVolume {};
            // A copy, so the closures below hold their own uid rather than a reference into
            // `current`.
            const std::string uid = current.uid;
            rows.push_back(labeled(
                titled(L("Çıkış Düzeyi"), L("Yazılımsal"), Color::blue()),
                levelSlider(
                    software.volume,
                    [&mixer, uid](float v) {
                        // Moving the slider writes the level with muted false, so dragging it
                        // clears a software mute.
                        mixer.setSoftwareVolume(SoftwareVolume {v, false}, uid);
                    },
                    minSymbol, maxSymbol)));
            // The mute switch writes back the level captured when the row was built, together with
            // the new mute state.
            rows.push_back(Toggle(L("Sessiz"), Binding<bool>(software.muted, [&mixer, uid, software](bool muted) {
                                      mixer.setSoftwareVolume(SoftwareVolume {software.volume, muted}, uid);
                                  })));
            rows.push_back(info(L("Bu aygıtın donanım ses denetimi yok; ses Irvo tarafından yazılımsal ayarlanıyor.")));
        } else {
            rows.push_back(info(L("Bu aygıtın ses düzeyi ayarlanamıyor.")));
        }
        if (controls.canMute)
            rows.push_back(Toggle(L("Sessiz"), Binding<bool>(controls.muted, [&devices, scope](bool muted) {
                                      devices.setMuted(muted, scope);
                                  })));
        // The balance row needs an output that reports a balance and allows setting it. The
        // slider's double value is snapped to the centre before it is sent.
        if (output && controls.balance && controls.canSetBalance) {
            rows.push_back(labeled(
                Text(L("Denge")),
                HStack(
                    {.alignment = VAlign::center, .spacing = 8},
                    {caption(L("Sol")),
                     Slider(Binding<double>(
                         double(*controls.balance),
                         [&devices](double v) { devices.setBalance(DeviceView::snappedBalance(v)); })),
                     caption(L("Sağ"))})));
        }
    }

    // The ceiling switch and, while a ceiling is set, its slider.
    View volumeLimitRows(DeviceStore& devices, const std::string& uid)
    {
        (void)devices.volumeLimits.get(); // a tracked read: the rows follow the ceilings
        const std::optional<float> limit = devices.volumeLimit(uid);
        Children rows {searchAnchor(
            Toggle(
                titled(L("Ses sınırı"), L("Ses tuşlarıyla ya da uygulamalardan bu düzeyin üstüne çıkılamaz.")),
                Binding<bool>(
                    limit.has_value(),
                    [&devices, uid](bool on) {
                        // Switching the ceiling on starts it at 0.7; switching it off clears it.
                        devices.setVolumeLimit(on ? std::optional<float>(0.7f) : std::nullopt, uid);
                    })),
            "Ses sınırı")};
        // The slider appears only while a ceiling exists for this uid.
        if (limit)
            rows.push_back(labeled(
                Text(L("En yüksek düzey")),
                levelSlider(
                    *limit, [&devices, uid](float v) { devices.setVolumeLimit(v, uid); }, "speaker.fill",
                    "speaker.wave.3.fill")));
        return Group(std::move(rows));
    }

    // Two or more reported rates give a picker. One known current rate (above zero) gives a
    // read-only kHz line. A rate of zero gives no row at all.
    std::optional<View> sampleRateRow(const DeviceControls& controls, DeviceStore& devices, AudioScope scope)
    {
        const std::string locale = currentLocale();
        if (controls.sampleRates.size() >= 2) {
            Children options;
            for (double rate : controls.sampleRates)
                options.push_back(Text(DeviceView::rateLabel(rate, locale)).tag(rate));
            return Picker(
                L("Örnekleme Hızı"),
                Binding<double>(
                    controls.sampleRate, [&devices, scope](double rate) { devices.setSampleRate(rate, scope); }),
                std::move(options));
        }
        if (controls.sampleRate > 0)
            return LabeledContent(
                L("Örnekleme Hızı"), base::formatNumber(controls.sampleRate / 1000, 0, 3, locale) + " kHz");
        return std::nullopt;
    }

    // The first option's label shows what the global equaliser is doing. It reads as off when the
    // equaliser is disabled, as the preset's name when the id is known, and as the custom label
    // when the id matches no preset. Built-in presets are listed first, then the user's.
    View equalizerPicker(Equalizer& equalizer, const std::string& uid)
    {
        std::string global = L("Kapalı");
        if (equalizer.isEnabled.get()) {
            auto preset = equalizer.preset(equalizer.presetID.get());
            global = preset ? preset->name : L("Özel");
        }
        Children options {
            Text(base::format(L("Genel ayar (%@)"), {base::arg(global)})).tag(DeviceEQProfile::global()),
            Text(L("Kapalı")).tag(DeviceEQProfile::off()), Divider()};
        auto presets = EQPreset::builtIn();
        for (const EQPreset& preset : equalizer.userPresets.get())
            presets.push_back(preset);
        for (const EQPreset& preset : presets)
            options.push_back(Text(preset.name).tag(DeviceEQProfile::preset(preset.id)));
        (void)equalizer.deviceProfiles.get();
        // The read of `deviceProfiles` above makes the picker follow profile changes for any
        // device; `profile(uid)` gives the one shown.
        return Picker(
            L("Ekolayzer"),
            Binding<DeviceEQProfile>(
                equalizer.profile(uid),
                [&equalizer, uid](DeviceEQProfile profile) { equalizer.setProfile(profile, uid); }),
            std::move(options));
    }

    // The alert-sound device is the system's own setting: the store follows it
    // through its listener, so a refusal leaves the picker on the real device.
    View alertSection(DeviceStore& devices, platform::Platform* platform)
    {
        // Options are the output devices, tagged by id so the binding's id selects one.
        Children options;
        for (const AudioDevice& device : devices.outputDevices.get())
            options.push_back(Text(device.name).tag(device.id));
        // Writes the system's default alert-output property. Without a platform in the environment
        // the choice does nothing, and the result of the write is not checked.
        auto choose = [platform](platform::AudioObjectID id) {
            if (platform)
                (void)platform->audio.setPropertyData(
                    platform::hal::systemObject, propertyAddress(platform::hal::selector::defaultSystemOutputDevice),
                    {}, sizeof(id), &id);
        };
        // An empty header view, the picker, and an explanatory caption as footer.
        return Section(
            View(),
            {searchAnchor(
                Picker(
                    L("Uyarı ve sistem sesleri"),
                    Binding<platform::AudioObjectID>(devices.systemOutputID.get(), choose), std::move(options)),
                "Uyarı ve sistem sesleri")},
            caption(L("Bildirim ve uyarı sesleri, müzik ve videolardan farklı bir aygıttan çalabilir.")));
    }

    // The button's action uses the running state read when the row was built: it stops a running
    // meter and starts a stopped one. A meter error, when present, adds a warning row below.
    View InputLevelRow::body(Context& cx) const
    {
        auto& meter = cx.env<InputMeter>();
        auto& devices = cx.env<DeviceStore>();
        const bool running = meter.isRunning.get();
        Children rows {labeled(
            Text(L("Giriş Seviyesi")),
            HStack(
                {.alignment = VAlign::center, .spacing = 10},
                {View(LevelMeter(meter.level.get(), meter.peak.get(), running, 24)).frame(220, 10),
                 Button(running ? L("Durdur") : L("Test Et"), [&meter, running] {
                     if (running)
                         meter.stop();
                     else
                         meter.start();
                 })}))};
        if (auto error = meter.error.get())
            rows.push_back(View(NoticeRow("exclamationmark.triangle.fill", Color::orange(), *error)));
        return VStack({.alignment = HAlign::leading, .spacing = 8}, std::move(rows))
            .onChange(
                devices.defaultInputID.get(),
                [&meter](const platform::AudioObjectID&, const platform::AudioObjectID&) {
                    // Reads the meter's state at the moment the default changes, not the `running`
                    // value captured at build time. Only a running test is restarted, so it
                    // measures the new input.
                    if (meter.isRunning.peek()) {
                        meter.stop();
                        meter.start();
                    }
                })
            .onDisappear([&meter, alive = meter.lifetime()] {
                // The meter may be gone by the time the row disappears; `alive` is checked so
                // `stop` is called only on a live meter.
                if (!alive.expired())
                    meter.stop();
            });
    }

} // namespace device_view_detail

// For example, 0.52 is 0.02 from the centre and becomes 0.5; 0.6 is sent as 0.6.
float DeviceView::snappedBalance(double value) { return std::fabs(value - 0.5) < 0.03 ? 0.5f : float(value); }

std::string DeviceView::rateLabel(double rate, const std::string& locale)
{
    // Hertz to kilohertz, with one decimal at most: 44100 becomes 44.1 and 96000 becomes 96.
    return base::formatNumber(rate * 0.001, 0, 1, locale) + " kHz";
}

// The current device is the list entry whose id equals the direction's default id. When none
// matches, the page shows no detail section for a device.
ui::View DeviceView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace device_view_detail;
    auto& devices = cx.env<DeviceStore>();
    auto& mixer = cx.env<Mixer>();
    auto& equalizer = cx.env<Equalizer>();
    const bool output = scope == AudioScope::output;
    // A local copy so the closures below can capture the scope by value; a member can't be
    // captured by name without capturing `this`.
    const AudioScope scope = this->scope;
    const std::vector<AudioDevice> list = output ? devices.outputDevices.get() : devices.inputDevices.get();
    const platform::AudioObjectID defaultID = output ? devices.defaultOutputID.get() : devices.defaultInputID.get();
    const DeviceControls controls = output ? devices.output.get() : devices.input.get();
    const auto found = std::find_if(list.begin(), list.end(), [&](const AudioDevice& d) { return d.id == defaultID; });
    const std::optional<AudioDevice> current = found != list.end() ? std::optional(*found) : std::nullopt;

    Children rows;
    // One row per device, keyed by its id. The row matching the default is marked, and tapping a
    // row makes that device the default.
    for (const AudioDevice& device : list)
        rows.push_back(View(DeviceRow(device, scope, current && device.id == current->id, [&devices, device, scope] {
                           devices.setDefault(device, scope);
                       })).id(device.id));
    Children sections {
        Section({View(PageHeader(output ? Page::output : Page::input))}),
        Section(output ? L("Çıkış Aygıtı") : L("Giriş Aygıtı"), std::move(rows))};

    if (current) {
        Children details;
        // For input, the level test comes first, above the level and mute rows.
        if (!output)
            details.push_back(View(InputLevelRow()));
        volumeRows(details, scope, *current, controls, devices, mixer);
        // Output gets the ceiling rows; input gets the switch that mutes every microphone.
        if (output)
            details.push_back(volumeLimitRows(devices, current->uid));
        else
            details.push_back(searchAnchor(
                Toggle(
                    titled(
                        L("Mikrofonu kapat"),
                        L("Tüm mikrofonlar susturulur; menü çubuğunda kırmızı mikrofon görünür.")),
                    Binding<bool>(
                        devices.microphoneMuted.get(), [&devices](bool muted) { devices.setMicrophoneMuted(muted); })),
                "Mikrofonu kapat"));
        // The sample-rate row is left out entirely when the device reports no rate.
        if (auto row = sampleRateRow(controls, devices, scope))
            details.push_back(std::move(*row));
        if (output)
            details.push_back(equalizerPicker(equalizer, current->uid));
        details.push_back(LabeledContent(L("Bağlantı"), current->transportLabel()));
        // The channel count is the one for this page's direction.
        details.push_back(
            LabeledContent(L("Kanal"), std::to_string(output ? current->outputChannels : current->inputChannels)));
        sections.push_back(Section(current->name, std::move(details)));
    }
    // The priority section is shown whether or not a default was found, with the enabled flag of
    // this direction's rule set.
    sections.push_back(DevicePrioritySection::section(scope, devices.rules.ruleSet(scope).get().isEnabled));
    if (output)
        sections.push_back(alertSection(devices, cx.envIf<platform::Platform>()));
    sections.push_back(PageFooter());
    return Form(std::move(sections));
}

} // namespace irvo
