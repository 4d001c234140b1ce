#include "mixer/Equalizer.h"

#include "base/Defaults.h"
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
        base::Json profiles = base::Json::object();
        for (const auto& [uid, profile] : s.deviceProfiles)
            profiles[uid] = encodeProfile(profile);
        j["deviceProfiles"] = std::move(profiles);
        return j;
    }

    base::Result<std::vector<double>> decodeGains(const base::JsonReader& reader, const char* key)
    {
        auto value = reader.required<base::Json>(key);
        if (!value)
            return std::unexpected(value.error());
        if (!value->is_array())
            return base::fail("json.type", std::string("key \"") + key + "\" is not an array");
        std::vector<double> gains;
        for (const auto& item : *value) {
            if (!item.is_number())
                return base::fail("json.type", std::string("key \"") + key + "\" holds a value that is not a number");
            gains.push_back(item.get<double>());
        }
        return gains;
    }

    base::Result<DeviceEQProfile> decodeProfile(const base::Json& value)
    {
        auto decoded = base::decodeEnumCase(value);
        if (!decoded)
            return std::unexpected(decoded.error());
        if (decoded->name == "global")
            return DeviceEQProfile::global();
        if (decoded->name == "off")
            return DeviceEQProfile::off();
        if (decoded->name == "preset") {
            if (!decoded->associated || !decoded->associated->is_string())
                return base::fail("json.enum", "profile \"preset\" needs a string \"_0\"");
            return DeviceEQProfile::preset(decoded->associated->get<std::string>());
        }
        return base::fail("json.enum", "unknown profile \"" + decoded->name + "\"");
    }

    // Strict: any missing key (but "presetID") or wrong type rejects the whole value.
    base::Result<Stored> decodeStored(const base::Json& j)
    {
        base::JsonReader reader(j, settingsKey);
        if (auto ok = reader.valid(); !ok)
            return std::unexpected(ok.error());
        Stored s;
        auto isEnabled = reader.required<bool>("isEnabled");
        if (!isEnabled)
            return std::unexpected(isEnabled.error());
        s.isEnabled = *isEnabled;
        auto gains = decodeGains(reader, "gains");
        if (!gains)
            return std::unexpected(gains.error());
        s.gains = std::move(*gains);
        auto preamp = reader.required<double>("preamp");
        if (!preamp)
            return std::unexpected(preamp.error());
        s.preamp = *preamp;
        auto presetID = reader.optional<std::string>("presetID");
        if (!presetID)
            return std::unexpected(presetID.error());
        s.presetID = std::move(*presetID);

        auto presets = reader.required<base::Json>("userPresets");
        if (!presets)
            return std::unexpected(presets.error());
        if (!presets->is_array())
            return base::fail("json.type", "key \"userPresets\" is not an array");
        for (const auto& item : *presets) {
            base::JsonReader p(item, "userPresets");
            if (auto ok = p.valid(); !ok)
                return std::unexpected(ok.error());
            auto id = p.required<std::string>("id");
            auto name = p.required<std::string>("name");
            auto presetGains = decodeGains(p, "gains");
            auto isBuiltIn = p.required<bool>("isBuiltIn");
            if (!id || !name || !presetGains || !isBuiltIn)
                return base::fail("json.type", "a user preset is incomplete");
            s.userPresets.push_back(EQPreset {std::move(*id), std::move(*name), std::move(*presetGains), *isBuiltIn});
        }

        auto profiles = reader.required<base::Json>("deviceProfiles");
        if (!profiles)
            return std::unexpected(profiles.error());
        if (!profiles->is_object())
            return base::fail("json.type", "key \"deviceProfiles\" is not an object");
        for (const auto& [uid, value] : profiles->items()) {
            auto profile = decodeProfile(value);
            if (!profile)
                return std::unexpected(profile.error());
            s.deviceProfiles[uid] = std::move(*profile);
        }
        return s;
    }

    // Brings a stored gains array to what the bands expect: exactly ten finite
    // values within the band range. Returns whether anything changed.
    bool normalise(std::vector<double>& gains)
    {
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

Equalizer::Equalizer(base::Defaults& defaults)
    : isEnabled(false, [this] { changed(); })
    , gains(flatGains())
    , preamp(
          0.0, [this] { changed(); }, [](const double& v) { return std::isfinite(v); })
    , presetID(std::optional<std::string>("flat"))
    , m_defaults(defaults)
{
    m_loading = true;
    load();
    m_loading = false;
}

void Equalizer::load()
{
    auto data = m_defaults.data(settingsKey);
    if (!data)
        return;
    base::Result<Stored> stored = base::fail("json.malformed", "unread");
    try {
        // The parser throws on some input it cannot represent (a number
        // beyond double range); that too is a value that does not decode.
        auto json = base::parseJsonData(*data);
        if (!json)
            return;
        stored = decodeStored(*json);
    } catch (const std::exception&) {
        return;
    }
    if (!stored)
        return;

    // A hand-edited or restored value may hold other than ten gains, values
    // beyond the band range or numbers too large to be finite; the bands and
    // the saving path rely on ten finite values. The stored value itself is
    // left as it is until the next change saves.
    bool repaired = normalise(stored->gains);
    for (auto& p : stored->userPresets)
        repaired = normalise(p.gains) || repaired;
    if (!std::isfinite(stored->preamp)) {
        stored->preamp = 0;
        repaired = true;
    }

    isEnabled = stored->isEnabled;
    gains = std::move(stored->gains);
    preamp = stored->preamp;
    presetID = std::move(stored->presetID);
    userPresets = std::move(stored->userPresets);
    deviceProfiles = std::move(stored->deviceProfiles);
    if (repaired)
        presetID = matchingPresetID();
}

void Equalizer::changed()
{
    if (m_loading)
        return;
    Stored s {isEnabled.peek(), gains.peek(),       preamp.peek(),
              presetID.peek(),  userPresets.peek(), deviceProfiles.peek()};
    if (auto data = base::encodeJsonData(encodeStored(s)))
        m_defaults.set(settingsKey, std::move(*data));
    if (onChange)
        onChange();
}

std::vector<EQPreset> Equalizer::lookupList() const
{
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
        if (p.gains == current)
            return p.id;
    }
    return std::nullopt;
}

void Equalizer::setGain(double gain, int band)
{
    if (band < 0 || size_t(band) >= gains.peek().size() || !std::isfinite(gain))
        return;
    double clamped = gain <= minimumGain ? minimumGain : (gain > maximumGain ? maximumGain : gain);
    auto next = gains.peek();
    next[size_t(band)] = clamped;
    gains = std::move(next);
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
    if (preset.isBuiltIn)
        return;
    auto list = userPresets.peek();
    std::erase_if(list, [&](const EQPreset& p) { return p.id == preset.id; });
    userPresets = std::move(list);
    auto profiles = deviceProfiles.peek();
    std::erase_if(profiles, [&](const auto& entry) {
        return entry.second.kind == DeviceEQProfile::Kind::preset && entry.second.presetID == preset.id;
    });
    deviceProfiles = std::move(profiles);
    if (presetID.peek() == preset.id)
        presetID = std::nullopt;
    changed();
}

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
    return it == profiles.end() ? DeviceEQProfile::global() : it->second;
}

void Equalizer::setProfile(const DeviceEQProfile& profile, const std::string& uid)
{
    auto profiles = deviceProfiles.peek();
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
        if (std::abs(g) > 0.05)
            return true;
    }
    return std::abs(preamp.get()) > 0.05;
}

} // namespace irvo
