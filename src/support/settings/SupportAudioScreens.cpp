/*
 * Builds the support settings screens for the per-app mixer, the input and output devices, and the
 * equalizer, each as a Screen of Sections holding rows made by the support_rows helpers. Every
 * value shown is read from the audio stores when the screen is built, so a screen is a snapshot.
 * Each row's callback writes back through the store or engine it captured by reference, plus
 * copies of the app, device list or uid it needs. Row keys are dotted ids such as "mixer.<app
 * id>.volume" or "output.device", and an app id goes into one only after isKeySafe accepts it.
 */
#include "app/Localization.h"
#include "app/SystemLocale.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/Text.h"
#include "mixer/EQPreset.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "platform/Platform.h"
#include "support/settings/SupportRows.h"
#include "support/settings/SupportServices.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace support_audio_detail {

    // Ids that can stand inside a dotted key without making it ambiguous.
    bool isKeySafe(std::string_view id)
    {
        // Empty ids and ids over 100 characters are refused; all others may use only letters,
        // digits and _ . : -.
        if (id.empty() || id.size() > 100)
            return false;
        return std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
                || c == ':' || c == '-';
        });
    }

    // Below 1000 Hz the label is whole hertz, and from 1000 Hz up whole kilohertz with a "k": 125
    // gives "125", and 16000 gives "16k".
    std::string bandLabel(double frequency)
    {
        if (frequency < 1000)
            return std::to_string(int64_t(frequency));
        return std::to_string(int64_t(frequency / 1000)) + "k";
    }

} // namespace support_audio_detail

// Goes through base::jsonFloat instead of a plain widening cast; every float handed to a slider on
// these screens passes through it.
double support_rows::shortestDouble(float value) { return base::jsonFloat(value).get<double>(); }

// Upper bound of the mixer sliders. It is 1.5 when nothing is stored, when the stored double is
// NaN or infinite, or when the stored value has another type; a stored integer such as 2 gives
// 2.0.
double support_rows::maxBoost(const base::Defaults& defaults)
{
    auto stored = defaults.object(Mixer::maxBoostKey);
    if (!stored)
        return 1.5;
    if (auto* d = std::get_if<double>(&stored->v))
        return std::isfinite(*d) ? *d : 1.5;
    if (auto* i = std::get_if<int64_t>(&stored->v))
        return double(*i);
    return 1.5;
}

SupportSettings::Screen SupportSettings::mixer() const
{
    using namespace support_rows;
    Mixer& mixer = m_app.mixer();
    const double upper = maxBoost(m_app.platform().defaults);
    // One copy of the settings map serves every row; an app without an entry shows a default
    // AppAudioSettings.
    const auto settings = mixer.settings.get();
    Section apps = section(L("Uygulamalar"));
    apps.footer = L("%100 üzerindeki değerler sesi yükseltir.");
    for (const AudioApp& app : mixer.apps.get()) {
        // Apps whose id would not fit a row key get no rows.
        if (!support_audio_detail::isKeySafe(app.id))
            continue;
        AppAudioSettings stored;
        if (auto it = settings.find(app.id); it != settings.end())
            stored = it->second;
        apps.rows.push_back(slider(
            "mixer." + app.id + ".volume", app.name, shortestDouble(stored.volume), 0, upper, "percent",
            [&mixer, app](double v) { mixer.setVolume(float(v), app); }));
        apps.rows.push_back(toggle(
            "mixer." + app.id + ".muted", base::format(L("%@ · Sessiz"), {base::arg(app.name)}), stored.muted,
            [&mixer, app](bool muted) {
                // The mixer offers a toggle, not a setter, so the current state is checked first;
                // delivering the same value twice leaves it unchanged.
                if (mixer.settingsFor(app).muted != muted)
                    mixer.toggleMute(app);
            }));
    }
    // With no app shown, the section still has one row.
    if (apps.rows.empty())
        apps.rows.push_back(info(L("Şu anda ses çalan bir uygulama yok"), ""));
    return Screen {Page::mixer, {std::move(apps)}};
}

SupportSettings::Screen SupportSettings::device(AudioScope scope) const
{
    using namespace support_rows;
    DeviceStore& store = m_app.devices();
    const bool output = scope == AudioScope::output;
    const std::string word = output ? "output" : "input";
    // The list is copied, and the choice callback keeps its own copy, so a uid is looked up among
    // the devices present when the screen was built; an unknown uid does nothing.
    std::vector<AudioDevice> list = output ? store.outputDevices.get() : store.inputDevices.get();
    const platform::AudioObjectID defaultID = output ? store.defaultOutputID.get() : store.defaultInputID.get();
    // The current device is the system default id found in that list. When it is absent, the
    // choice shows an empty value and the device's controls section is left out.
    const auto current
        = std::find_if(list.begin(), list.end(), [&](const AudioDevice& d) { return d.id == defaultID; });
    const bool hasCurrent = current != list.end();

    Options options;
    for (const AudioDevice& d : list)
        options.emplace_back(d.uid, d.name);
    Screen screen {output ? Page::output : Page::input, {}};
    screen.sections.push_back(section(
        output ? L("Çıkış Aygıtı") : L("Giriş Aygıtı"),
        {choice(
            word + ".device", L("Aygıt"), hasCurrent ? current->uid : std::string(), std::move(options), "list",
            [&store, list, scope](const std::string& uid) {
                auto it = std::find_if(list.begin(), list.end(), [&](const AudioDevice& d) { return d.uid == uid; });
                if (it != list.end())
                    store.setDefault(*it, scope);
            })}));

    if (hasCurrent) {
        const AudioDevice device = *current;
        const DeviceControls controls = output ? store.output.get() : store.input.get();
        Section controlsSection = section(device.name);
        // Only input screens get the microphone toggle, which goes through setMicrophoneMuted
        // rather than the device's own controls.
        if (!output)
            controlsSection.rows.push_back(withSubtitle(
                toggle(
                    "input.micMuted", L("Mikrofonu kapat"), store.microphoneMuted.get(),
                    [&store](bool on) { store.setMicrophoneMuted(on); }),
                L("Tüm giriş aygıtları susturulur; kapalıyken menü çubuğunda kırmızı mikrofon görünür.")));
        // The level slider appears only when the device allows setting the level and a level is
        // known; it runs from 0 to 1.
        if (controls.canSetVolume && controls.volume)
            controlsSection.rows.push_back(slider(
                word + ".volume", output ? L("Çıkış Düzeyi") : L("Giriş Düzeyi"), shortestDouble(*controls.volume), 0,
                1, "percent", [&store, scope](double v) { store.setVolume(float(v), scope); }));
        // Output mute is always shown, but disabled when the device cannot mute.
        if (output)
            controlsSection.rows.push_back(disabledIf(
                toggle(
                    "output.muted", L("Sessiz"), controls.muted,
                    [&store](bool on) { store.setMuted(on, AudioScope::output); }),
                !controls.canMute));
        controlsSection.rows.push_back(info(L("Bağlantı"), device.transportLabel()));
        // The sample rate is shown in kHz, and only when it is positive.
        if (controls.sampleRate > 0)
            controlsSection.rows.push_back(info(
                L("Örnekleme Hızı"), base::formatNumber(controls.sampleRate / 1000, 0, 3, systemLocale()) + " kHz"));
        screen.sections.push_back(std::move(controlsSection));

        // The limit section is for output only and is kept per device uid.
        if (output) {
            const auto limit = store.volumeLimit(device.uid);
            Section ceiling;
            ceiling.rows.push_back(withSubtitle(
                toggle(
                    "output.limit", L("Ses sınırı"), limit.has_value(),
                    [&store, uid = device.uid](bool on) {
                        // Switching the limit on starts it at 0.8; switching it off clears it.
                        store.setVolumeLimit(on ? std::optional<float>(0.8f) : std::nullopt, uid);
                    }),
                L("Ses tuşlarıyla ya da uygulamalardan bu düzeyin üstüne çıkılamaz.")));
            // The slider appears only while a limit is set, ranging from
            // DeviceStore::minimumVolumeLimit to 1.
            if (limit)
                ceiling.rows.push_back(slider(
                    "output.limitValue", L("En yüksek düzey"), shortestDouble(*limit),
                    shortestDouble(DeviceStore::minimumVolumeLimit), 1, "percent",
                    [&store, uid = device.uid](double v) { store.setVolumeLimit(float(v), uid); }));
            screen.sections.push_back(std::move(ceiling));
        }
    }

    // The automatic switching section is always present, even with no current device.
    screen.sections.push_back(section(
        L("Otomatik Geçiş"),
        {toggle(
            word + ".rules", L("Öncelik sırasına göre otomatik geç"), store.rules.ruleSet(scope).get().isEnabled,
            [&store, scope](bool on) { store.rules.setEnabled(on, scope); })}));
    return screen;
}

SupportSettings::Screen SupportSettings::equalizer() const
{
    using namespace support_rows;
    Equalizer& eq = m_app.equalizer();
    const auto presetID = eq.presetID.get();
    Options options;
    // Built-in presets come first, then the user's.
    for (const EQPreset& preset : EQPreset::builtIn())
        options.emplace_back(preset.id, preset.name);
    for (const EQPreset& preset : eq.userPresets.get())
        options.emplace_back(preset.id, preset.name);
    // The "custom" option exists only when no preset is selected, so the choice's value always
    // matches one of its options.
    if (!presetID)
        options.emplace_back("custom", L("Özel"));

    std::vector<std::string> labels;
    for (double frequency : Equalizer::frequencies)
        labels.push_back(support_audio_detail::bandLabel(frequency));

    Section bands;
    bands.rows.push_back(withSubtitle(
        toggle("eq.enabled", L("Ekolayzer"), eq.isEnabled.get(), [&eq](bool on) { eq.isEnabled = on; }),
        L("Tüm uygulamaların sesine uygulanır")));
    bands.rows.push_back(choice(
        "eq.preset", L("Hazır Ayar"), presetID.value_or("custom"), std::move(options), "menu",
        [&eq](const std::string& id) {
            // Only an id that eq.preset resolves is selected; any other id does nothing.
            if (auto preset = eq.preset(id))
                eq.select(*preset);
        }));
    // The bands row gets the current gains with one label per frequency, and no callback.
    bands.rows.push_back(make(std::nullopt, L("Bantlar"), Bands {eq.gains.get(), std::move(labels)}, nullptr));
    return Screen {Page::equalizer, {std::move(bands)}};
}

} // namespace irvo
