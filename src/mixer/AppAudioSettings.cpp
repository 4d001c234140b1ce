/*
 * Converts the mixer's per-app and per-device volume tables to and from JSON objects keyed by
 * identifier or UID. Decoding goes member by member through Salvage, which notes each value it has
 * to replace. Every volume passes through decodeVolume's finite check and clamp.
 */
#include "mixer/AppAudioSettings.h"

#include <algorithm>

namespace irvo::mixerSettings {

namespace {
    // A non-finite volume is replaced by 1.0 so that only a finite number reaches the clamp.
    // Example with highest 2: 3.5 becomes 2.0, −0.2 becomes 0, and a missing volume becomes 1.0.
    float decodeVolume(const base::Json& member, const std::string& where, Salvage& salvage, float highest)
    {
        double volume = salvage.member<double>(member, where, "volume", 1.0);
        if (!std::isfinite(volume)) {
            salvage.drop(Salvage::path(where, "volume"), "not finite");
            volume = 1.0;
        }
        return float(std::clamp(volume, 0.0, double(highest)));
    }
}

base::Json encode(const AppTable& table)
{
    base::Json json = base::Json::object();
    for (const auto& [id, settings] : table) {
        base::Json member = base::Json::object();
        member["volume"] = base::jsonFloat(settings.volume);
        member["muted"] = settings.muted;
        // outputUID is written only when set, so an absent key decodes back to none.
        if (settings.outputUID)
            member["outputUID"] = *settings.outputUID;
        json[id] = std::move(member);
    }
    return json;
}

base::Json encode(const SoftwareTable& table)
{
    base::Json json = base::Json::object();
    for (const auto& [uid, software] : table) {
        base::Json member = base::Json::object();
        member["volume"] = base::jsonFloat(software.volume);
        member["muted"] = software.muted;
        json[uid] = std::move(member);
    }
    return json;
}

AppTable decodeAppTable(const base::Json& json, Salvage& salvage, float highest)
{
    // A top level that is not an object yields an empty table.
    if (!salvage.isObject(json, ""))
        return {};
    return salvage.members<AppAudioSettings>(
        json, "", [&](const base::Json& member, const std::string& where) -> std::optional<AppAudioSettings> {
            // A member that is not an object is dropped from the table rather than filled with
            // defaults.
            if (!salvage.isObject(member, where))
                return std::nullopt;
            return AppAudioSettings {
                decodeVolume(member, where, salvage, highest), salvage.member<bool>(member, where, "muted", false),
                salvage.optionalMember<std::string>(member, where, "outputUID")};
        });
}

SoftwareTable decodeSoftwareTable(const base::Json& json, Salvage& salvage)
{
    if (!salvage.isObject(json, ""))
        return {};
    return salvage.members<SoftwareVolume>(
        json, "", [&](const base::Json& member, const std::string& where) -> std::optional<SoftwareVolume> {
            if (!salvage.isObject(member, where))
                return std::nullopt;
            // Device volumes share decodeVolume with a ceiling of 1, so they land in 0...1.
            return SoftwareVolume {
                decodeVolume(member, where, salvage, 1.0f), salvage.member<bool>(member, where, "muted", false)};
        });
}

} // namespace irvo::mixerSettings
