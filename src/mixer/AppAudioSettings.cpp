#include "mixer/AppAudioSettings.h"

#include <limits>

namespace irvo::mixerSettings {

namespace {
    // Out-of-range numbers ("1e300") would become an infinite volume.
    base::Result<float> decodeVolume(const base::JsonReader& reader)
    {
        auto volume = reader.required<double>("volume");
        if (!volume)
            return std::unexpected(volume.error());
        if (!std::isfinite(*volume) || std::abs(*volume) > double(std::numeric_limits<float>::max()))
            return base::fail("json.range", "key \"volume\" is not a finite 32-bit number");
        return float(*volume);
    }

    template <class T, class Decode>
    base::Result<std::map<std::string, T>> decodeTable(const base::Json& json, const char* context, Decode decodeMember)
    {
        if (!json.is_object())
            return base::fail("json.type", std::string(context) + ": expected an object");
        std::map<std::string, T> table;
        for (const auto& [key, value] : json.items()) {
            auto member = decodeMember(base::JsonReader(value, std::string(context) + "." + key));
            if (!member)
                return std::unexpected(member.error());
            table[key] = std::move(*member);
        }
        return table;
    }
}

base::Json encode(const AppTable& table)
{
    base::Json json = base::Json::object();
    for (const auto& [id, settings] : table) {
        base::Json member = base::Json::object();
        member["volume"] = base::jsonFloat(settings.volume);
        member["muted"] = settings.muted;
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

base::Result<AppTable> decodeAppTable(const base::Json& json)
{
    return decodeTable<AppAudioSettings>(
        json, "appAudioSettings", [](const base::JsonReader& reader) -> base::Result<AppAudioSettings> {
            if (auto ok = reader.valid(); !ok)
                return std::unexpected(ok.error());
            auto volume = decodeVolume(reader);
            if (!volume)
                return std::unexpected(volume.error());
            auto muted = reader.required<bool>("muted");
            if (!muted)
                return std::unexpected(muted.error());
            auto outputUID = reader.optional<std::string>("outputUID");
            if (!outputUID)
                return std::unexpected(outputUID.error());
            return AppAudioSettings {*volume, *muted, std::move(*outputUID)};
        });
}

base::Result<SoftwareTable> decodeSoftwareTable(const base::Json& json)
{
    return decodeTable<SoftwareVolume>(
        json, "softwareVolumes", [](const base::JsonReader& reader) -> base::Result<SoftwareVolume> {
            if (auto ok = reader.valid(); !ok)
                return std::unexpected(ok.error());
            auto volume = decodeVolume(reader);
            if (!volume)
                return std::unexpected(volume.error());
            auto muted = reader.required<bool>("muted");
            if (!muted)
                return std::unexpected(muted.error());
            return SoftwareVolume {*volume, *muted};
        });
}

} // namespace irvo::mixerSettings
