#pragma once

#include "base/Observation.h"
#include "mixer/Biquad.h"
#include "mixer/EQPreset.h"
#include "mixer/SavingProperty.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace irvo::base {
class Defaults;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

class StoredJson;

// The ten-band equaliser: the global switch, the band gains, the preamp, the
// preset the gains match, the user's presets and the per-device profiles. Owns
// the "equalizer" setting and answers which gains apply on an output device.
// Does no audio work. Main loop only.
class Equalizer {
public:
    static constexpr int bandCount = 10;
    static constexpr double minimumGain = -12;
    static constexpr double maximumGain = 12;
    // Band centre frequencies in Hz; element i of every gains array belongs to frequencies[i].
    static constexpr std::array<double, bandCount> frequencies {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

    // A low shelf, eight peaking sections and a high shelf for `sampleRate`:
    // one section per band for the first min(10, gains.size()) bands, the
    // identity where a band is bypassed. Pure; any thread.
    static std::vector<Biquad> filters(std::span<const double> gains, double sampleRate);
    // One band's section in 64-bit floats (b0, b1, b2, a1, a2 over a0), before
    // `filters` narrows it: for analysing the design apart from the precision
    // of 32-bit coefficients, which near DC limits the 32 Hz shelf.
    static std::array<double, 5> designBand(int band, double gain, double sampleRate);

    // Reads "equalizer", keeping every member that decodes; a missing or
    // unreadable value gives the defaults (off, ten zero gains, preamp 0,
    // preset "flat"). Saves nothing: the stored value stays as it is until the
    // next change.
    explicit Equalizer(platform::Platform& platform);
    explicit Equalizer(base::Defaults& defaults);
    ~Equalizer();
    Equalizer(const Equalizer&) = delete;
    Equalizer& operator=(const Equalizer&) = delete;

    // Every assignment saves and notifies, even of the same value.
    SavingProperty<bool> isEnabled;
    // Assigning only notifies; `setGain` is the saving way in.
    base::Property<std::vector<double>> gains;
    // dB. Every finite assignment saves and notifies; a non-finite one is ignored.
    // Applied as the factor 10^(preamp / 20) wherever `gainsFor` is not empty.
    SavingProperty<double> preamp;
    // The preset whose gains equal `gains`; none means custom.
    base::Property<std::optional<std::string>> presetID;
    base::Property<std::vector<EQPreset>> userPresets;
    // By device UID; a device without an entry follows the global setting.
    base::Property<std::map<std::string, DeviceEQProfile>> deviceProfiles;
    // Called after every save; installed by the mixer.
    std::function<void()> onChange;

    // The first preset with that id among the built-in presets, then the user's.
    std::optional<EQPreset> preset(const std::optional<std::string>& id) const;
    // Clamps to -12...12 and saves; ignores a band out of range or a non-finite gain.
    void setGain(double gain, int band);
    // Ten zero bands, preamp 0, preset "flat".
    void reset();
    // Adds a user preset with the current gains and makes it the current one.
    void saveCurrent(const std::string& name);
    // Removes a user preset, the device profiles that use it, and the current
    // preset mark if it was this one. Built-in presets stay.
    void deletePreset(const EQPreset& preset);
    // What a preset picker does: the preset's gains and id, then the switch on.
    void select(const EQPreset& preset);

    DeviceEQProfile profile(const std::string& uid) const;
    // `global` removes the device's entry.
    void setProfile(const DeviceEQProfile& profile, const std::string& uid);
    // The gains that apply on the device, or none when the equaliser does not.
    std::optional<std::vector<double>> gainsFor(const std::string& uid) const;
    // Whether the equaliser changes the sound on the device at all.
    bool isActive(const std::string& uid) const;

private:
    void load();
    void changed();
    std::optional<std::string> matchingPresetID() const;
    std::vector<EQPreset> lookupList() const;

    std::unique_ptr<StoredJson> m_stored;
    bool m_loading = false;
};

} // namespace irvo
