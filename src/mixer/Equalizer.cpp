/*
 * Holds the equaliser settings, saves them as one JSON value, and works out which gains apply to
 * each output device. Construction loads the stored value through a salvaging decoder that keeps
 * whatever parts decode, then repairs the gains and preamp to the band range. Each mutating method
 * updates the observed members and then calls `changed`, which encodes all six members, saves them
 * and notifies `onChange`. Presets are looked up in the built-in list followed by the user
 * presets. `presetID` is recomputed by matching the current gains against that list.
 */
#include "mixer/Equalizer.h"

#include "app/StoredJson.h"
#include "base/Json.h"
#include "base/Text.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace {

    constexpr const char* settingsKey = "equalizer";

    std::vector<double> flatGains() { return std::vector<double>(Equalizer::bandCount, 0.0); }

    // What the stored value holds: the six persisted members.
    struct Stored {
        bool isEnabled = false;
        std::vector<double> gains;
        double preamp = 0;
        std::optional<std::string> presetID;
        std::vector<EQPreset> userPresets;
        std::map<std::string, DeviceEQProfile> deviceProfiles;
    };

    base::Json encodeGains(const std::vector<double>& gains)
    {
        base::Json array = base::Json::array();
        for (double g : gains)
            array.push_back(g);
        return array;
    }

    // Encodes a profile as an enum case: global and off with no value, preset with its preset id
    // as the associated value.
    base::Json encodeProfile(const DeviceEQProfile& profile)
    {
        switch (profile.kind) {
        case DeviceEQProfile::Kind::global:
            return base::enumCase("global");
        case DeviceEQProfile::Kind::off:
            return base::enumCase("off");
        case DeviceEQProfile::Kind::preset:
            return base::enumCase("preset", profile.presetID);
        }
        // Reached only for a kind outside the three cases, and falls back to global.
        return base::enumCase("global");
    }

    base::Json encodeStored(const Stored& s)
    {
        base::Json j = base::Json::object();
        j["isEnabled"] = s.isEnabled;
        j["gains"] = encodeGains(s.gains);
        j["preamp"] = s.preamp;
        if (s.presetID)
            j["presetID"] = *s.presetID;
        // Each user preset also keeps its isBuiltIn flag, so decoding gives back the same record.
        base::Json presets = base::Json::array();
        for (const auto& p : s.userPresets) {
            base::Json item = base::Json::object();
            item["id"] = p.id;
            item["name"] = p.name;
            item["gains"] = encodeGains(p.gains);
            item["isBuiltIn"] = p.isBuiltIn;
            presets.push_back(std::move(item));
        }
        j["userPresets"] = std::move(presets);
        // Profiles are keyed by output device UID. setProfile erases the entry for global rather
        // than storing it.
        base::Json profiles = base::Json::object();
        for (const auto& [uid, profile] : s.deviceProfiles)
            profiles[uid] = encodeProfile(profile);
        j["deviceProfiles"] = std::move(profiles);
        return j;
    }

    // A gain that is not a number reads as 0 in its place, so that the bands
    // after it keep theirs.
    std::vector<double> decodeGains(const base::Json& object, const std::string& where, Salvage& salvage)
    {
        std::vector<double> gains;
        // When arrayMember finds no gains array, the list comes back empty; in load, normalise
        // then pads it to ten zeros.
        const base::Json* array = salvage.arrayMember(object, where, "gains");
        if (!array)
            return gains;
        const std::string at = Salvage::path(where, "gains");
        for (size_t i = 0; i < array->size(); ++i) {
            const auto& item = (*array)[i];
            if (item.is_number()) {
                gains.push_back(item.get<double>());
            } else {
                // For example, [1, "x", 3] decodes as [1, 0, 3], and the dropped item is reported
                // under its index.
                salvage.drop(Salvage::path(at, i), "not a number");
                gains.push_back(0);
            }
        }
        return gains;
    }

    // A user preset is known by its id; the rest falls back on its own.
    std::optional<EQPreset> decodeUserPreset(const base::Json& value, const std::string& where, Salvage& salvage)
    {
        if (!salvage.isObject(value, where))
            return std::nullopt;
        auto id = base::JsonReader(value).required<std::string>("id");
        if (!id) {
            salvage.drop(where, id.error().message);
            return std::nullopt;
        }
        // The name falls back to empty and the flag to false; the gains decode as above.
        return EQPreset {
            std::move(*id), salvage.member<std::string>(value, where, "name", ""), decodeGains(value, where, salvage),
            salvage.member<bool>(value, where, "isBuiltIn", false)};
    }

    std::optional<DeviceEQProfile> decodeProfile(const base::Json& value, const std::string& where, Salvage& salvage)
    {
        auto decoded = base::decodeEnumCase(value);
        if (!decoded) {
            salvage.drop(where, decoded.error().message);
            return std::nullopt;
        }
        if (decoded->name == "global")
            return DeviceEQProfile::global();
        if (decoded->name == "off")
            return DeviceEQProfile::off();
        // A preset profile needs a string associated value. A preset case without one, or any
        // other name, is reported and left out.
        if (decoded->name == "preset" && decoded->associated && decoded->associated->is_string())
            return DeviceEQProfile::preset(decoded->associated->get<std::string>());
        salvage.drop(
            where,
            decoded->name == "preset" ? "profile \"preset\" needs a string \"_0\""
                                      : "unknown profile \"" + decoded->name + "\"");
        return std::nullopt;
    }

    // Part by part: a member that does not decode keeps its default, a user
    // preset or device profile that does not decode is left out.
    Stored decodeStored(const base::Json& j, Salvage& salvage)
    {
        Stored s;
        // A stored value that is not an object yields all the defaults.
        if (!salvage.isObject(j, ""))
            return s;
        s.isEnabled = salvage.member<bool>(j, "", "isEnabled", false);
        s.gains = decodeGains(j, "", salvage);
        s.preamp = salvage.member<double>(j, "", "preamp", 0.0);
        if (auto presetID = salvage.optionalMember<std::string>(j, "", "presetID"))
            s.presetID = std::move(presetID);
        if (auto* presets = salvage.arrayMember(j, "", "userPresets"))
            s.userPresets = salvage.elements<EQPreset>(
                *presets, "userPresets",
                [&](const base::Json& value, const std::string& at) { return decodeUserPreset(value, at, salvage); });
        if (auto* profiles = salvage.objectMember(j, "", "deviceProfiles"))
            s.deviceProfiles = salvage.members<DeviceEQProfile>(
                *profiles, "deviceProfiles",
                [&](const base::Json& value, const std::string& at) { return decodeProfile(value, at, salvage); });
        return s;
    }

    // Brings a stored gains array to what the bands expect: exactly ten finite
    // values within the band range. Returns whether anything changed.
    bool normalise(std::vector<double>& gains)
    {
        // A length change counts as a change even if the values kept stay the same. For example,
        // eight gains get two zeros appended. A NaN becomes 0, and a value past the range is
        // clamped to the nearer end.
        bool changed = gains.size() != size_t(Equalizer::bandCount);
        gains.resize(Equalizer::bandCount, 0.0);
        for (double& g : gains) {
            double fixed = std::isfinite(g) ? std::clamp(g, Equalizer::minimumGain, Equalizer::maximumGain) : 0.0;
            if (fixed != g) {
                g = fixed;
                changed = true;
            }
        }
        return changed;
    }

} // namespace

Equalizer::Equalizer(platform::Platform& platform)
    : Equalizer(platform.defaults)
{
}

// Only isEnabled and preamp are given changed as a callback, and preamp also gets a check that
// accepts only finite values. gains and presetID get no callback, so the methods that set them
// call changed themselves.
Equalizer::Equalizer(base::Defaults& defaults)
    : isEnabled(false, [this] { changed(); })
    , gains(flatGains())
    , preamp(
          0.0, [this] { changed(); }, [](const double& v) { return std::isfinite(v); })
    , presetID(std::optional<std::string>("flat"))
    , m_stored(std::make_unique<StoredJson>(defaults, settingsKey, "ses"))
{
    // m_loading stays true through load, so the assignments there neither save nor notify.
    m_loading = true;
    load();
    m_loading = false;
}

Equalizer::~Equalizer() = default;

void Equalizer::load()
{
    // With no decodable stored value, the defaults stay: disabled, flat gains, preamp 0 and the
    // "flat" preset.
    auto stored = m_stored->load(decodeStored);
    if (!stored)
        return;

    // A hand-edited or restored value may hold other than ten gains or values
    // beyond the band range; the bands rely on ten values within it. A preamp
    // beyond the slider's range would silence or overload the output. The
    // stored value itself is left as it is until the next change saves.
    bool repaired = normalise(stored->gains) || m_stored->isHeld();
    // normalise comes first in the expression, so every preset is repaired even once repaired is
    // already true.
    for (auto& p : stored->userPresets)
        repaired = normalise(p.gains) || repaired;
    stored->preamp = std::clamp(stored->preamp, minimumGain, maximumGain);

    isEnabled = stored->isEnabled;
    gains = std::move(stored->gains);
    preamp = stored->preamp;
    presetID = std::move(stored->presetID);
    userPresets = std::move(stored->userPresets);
    deviceProfiles = std::move(stored->deviceProfiles);
    // What was left out or repaired may have been the mark's preset or gains.
    if (repaired)
        presetID = matchingPresetID();
}

void Equalizer::changed()
{
    if (m_loading)
        return;
    // Every change saves all six members together, so the stored value always holds one complete
    // snapshot.
    Stored s {isEnabled.peek(), gains.peek(),       preamp.peek(),
              presetID.peek(),  userPresets.peek(), deviceProfiles.peek()};
    m_stored->save(encodeStored(s));
    if (onChange)
        onChange();
}

std::vector<EQPreset> Equalizer::lookupList() const
{
    // Built-in presets come first, so when a user preset has the same id, preset finds the
    // built-in one.
    auto list = EQPreset::builtIn();
    const auto& user = userPresets.get();
    list.insert(list.end(), user.begin(), user.end());
    return list;
}

std::optional<EQPreset> Equalizer::preset(const std::optional<std::string>& id) const
{
    if (!id)
        return std::nullopt;
    for (auto& p : lookupList()) {
        if (p.id == *id)
            return std::move(p);
    }
    return std::nullopt;
}

std::optional<std::string> Equalizer::matchingPresetID() const
{
    const auto& current = gains.peek();
    for (const auto& p : lookupList()) {
        // The comparison is exact, and the first match wins: all-zero gains match "flat", even
        // when a user preset also has all zeros. With no match, no preset is selected.
        if (p.gains == current)
            return p.id;
    }
    return std::nullopt;
}

void Equalizer::setGain(double gain, int band)
{
    // A band index out of range or a non-finite gain is ignored, and nothing is saved.
    if (band < 0 || size_t(band) >= gains.peek().size() || !std::isfinite(gain))
        return;
    double clamped = gain <= minimumGain ? minimumGain : (gain > maximumGain ? maximumGain : gain);
    auto next = gains.peek();
    next[size_t(band)] = clamped;
    gains = std::move(next);
    // Moving a band back onto a preset's exact gains selects that preset again.
    presetID = matchingPresetID();
    changed();
}

void Equalizer::reset()
{
    gains = flatGains();
    preamp = 0.0;
    presetID = std::optional<std::string>("flat");
    changed();
}

void Equalizer::saveCurrent(const std::string& name)
{
    // The new preset takes the current gains and becomes the selected one.
    EQPreset p {"user." + base::uuidString(), name, gains.peek(), false};
    std::string id = p.id;
    auto list = userPresets.peek();
    list.push_back(std::move(p));
    userPresets = std::move(list);
    presetID = std::optional<std::string>(std::move(id));
    changed();
}

void Equalizer::deletePreset(const EQPreset& preset)
{
    // Deleting a built-in preset does nothing and saves nothing.
    if (preset.isBuiltIn)
        return;
    auto list = userPresets.peek();
    std::erase_if(list, [&](const EQPreset& p) { return p.id == preset.id; });
    userPresets = std::move(list);
    auto profiles = deviceProfiles.peek();
    // Devices pinned to the deleted preset lose their entry and so fall back to global.
    std::erase_if(profiles, [&](const auto& entry) {
        return entry.second.kind == DeviceEQProfile::Kind::preset && entry.second.presetID == preset.id;
    });
    deviceProfiles = std::move(profiles);
    // If the deleted preset was selected, no preset is selected afterwards; the gains stay as they
    // are.
    if (presetID.peek() == preset.id)
        presetID = std::nullopt;
    changed();
}

// Of the three members set here, only isEnabled was built with the changed callback.
void Equalizer::select(const EQPreset& preset)
{
    gains = preset.gains;
    presetID = std::optional<std::string>(preset.id);
    isEnabled = true;
}

DeviceEQProfile Equalizer::profile(const std::string& uid) const
{
    const auto& profiles = deviceProfiles.get();
    auto it = profiles.find(uid);
    // A device with no entry uses the global profile.
    return it == profiles.end() ? DeviceEQProfile::global() : it->second;
}

void Equalizer::setProfile(const DeviceEQProfile& profile, const std::string& uid)
{
    auto profiles = deviceProfiles.peek();
    // Global is the default, so it is stored as the absence of an entry.
    if (profile.kind == DeviceEQProfile::Kind::global)
        profiles.erase(uid);
    else
        profiles[uid] = profile;
    deviceProfiles = std::move(profiles);
    changed();
}

std::optional<std::vector<double>> Equalizer::gainsFor(const std::string& uid) const
{
    auto p = profile(uid);
    // For example, a device pinned to "bass" gets the bass gains even with the global switch off.
    // A global device gets the global gains only while the switch is on.
    switch (p.kind) {
    case DeviceEQProfile::Kind::global:
        if (isEnabled.get())
            return gains.get();
        return std::nullopt;
    case DeviceEQProfile::Kind::off:
        return std::nullopt;
    case DeviceEQProfile::Kind::preset:
        if (auto found = preset(p.presetID))
            return std::move(found->gains);
        // A pinned preset id that no longer exists gives no gains.
        return std::nullopt;
    }
    return std::nullopt;
}

bool Equalizer::isActive(const std::string& uid) const
{
    auto applied = gainsFor(uid);
    if (!applied)
        return false;
    for (double g : *applied) {
        // 0.05 lies below the 0.1 dB slider step, so any nonzero rounded gain counts.
        if (std::abs(g) > 0.05)
            return true;
    }
    // The preamp counts only when gains apply to the device, so a device set to off is inactive
    // whatever the preamp.
    return std::abs(preamp.get()) > 0.05;
}

} // namespace irvo
