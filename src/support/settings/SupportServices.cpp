/*
 * Serves the pointer settings from user defaults. The pointer record and the per-device scroll map
 * are stored as JSON under two keys. Every read parses them again, and every change rewrites the
 * whole value. A scroll direction that a device has never stored follows the system's
 * natural-scrolling preference. Each setter reads the current value, changes one field and saves
 * the result, so each call sees the changes made by the calls before it.
 */
#include "support/settings/SupportServices.h"

#include "app/StoredJson.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

namespace irvo {

namespace support_services_detail {

    constexpr const char* pointerKey = "pointerPreferences";
    constexpr const char* scrollKey = "scrollPreferences";
    constexpr const char* naturalKey = "com.apple.swipescrolldirection";

    // The stored value's JSON, none when absent or unreadable. Read quietly:
    // the schema reads it every second, and the controller that owns the key
    // reports a damaged value itself.
    std::optional<base::Json> storedJson(const base::Defaults& defaults, const char* key)
    {
        // An absent key and data that does not parse both yield none, so callers fall back to
        // defaults without telling the two cases apart.
        auto data = defaults.data(key);
        if (!data)
            return std::nullopt;
        auto json = base::parseJsonData(*data);
        if (!json)
            return std::nullopt;
        return std::move(*json);
    }

} // namespace support_services_detail

StoredPointerSettings::StoredPointerSettings(platform::Platform& platform)
    : m_platform(platform)
{
}

PointerPreferences StoredPointerSettings::pointer() const
{
    auto json = support_services_detail::storedJson(m_platform.defaults, support_services_detail::pointerKey);
    // With nothing readable stored, the result is a default-constructed record.
    if (!json)
        return {};
    Salvage salvage(support_services_detail::pointerKey);
    return decodePointerPreferences(*json, salvage);
}

void StoredPointerSettings::setPointer(const PointerPreferences& preferences)
{
    // Replaces the whole stored record; the record is never merged with what is already stored.
    StoredJson(m_platform.defaults, support_services_detail::pointerKey, "imleç").save(encode(preferences));
}

ScrollMap StoredPointerSettings::scrollMap() const
{
    auto json = support_services_detail::storedJson(m_platform.defaults, support_services_detail::scrollKey);
    if (!json)
        return {};
    Salvage salvage(support_services_detail::scrollKey);
    return decodeScrollMap(*json, salvage);
}

bool StoredPointerSettings::systemNatural() const
{
    auto value = m_platform.preferences.domain(platform::Preferences::globalDomain)
                     .object(support_services_detail::naturalKey);
    // Only a boolean counts; a missing value or a value of another type reads as natural (true).
    const bool* natural = value ? std::get_if<bool>(&value->v) : nullptr;
    return natural ? *natural : true;
}

bool StoredPointerSettings::verticalNatural(PointingDevice device) const
{
    auto map = scrollMap();
    auto it = map.find(std::string(rawValue(device)));
    // The && binds before ?:, so the stored flag is used only when the device has an entry and
    // that axis is set; an entry with only the horizontal axis set still gives systemNatural() for
    // vertical.
    return it != map.end() && it->second.verticalNatural ? *it->second.verticalNatural : systemNatural();
}

bool StoredPointerSettings::horizontalNatural(PointingDevice device) const
{
    auto map = scrollMap();
    auto it = map.find(std::string(rawValue(device)));
    return it != map.end() && it->second.horizontalNatural ? *it->second.horizontalNatural : systemNatural();
}

void StoredPointerSettings::updateScroll(PointingDevice device, bool vertical, bool natural)
{
    ScrollMap map = scrollMap();
    // operator[] creates an empty entry for a device not yet stored, so the first change sets only
    // one axis and the other keeps following the system setting.
    ScrollPreferences& entry = map[std::string(rawValue(device))];
    (vertical ? entry.verticalNatural : entry.horizontalNatural) = natural;
    StoredJson(m_platform.defaults, support_services_detail::scrollKey, "imleç").save(encode(map));
}

void StoredPointerSettings::setVerticalNatural(bool natural, PointingDevice device)
{
    updateScroll(device, true, natural);
}

void StoredPointerSettings::setHorizontalNatural(bool natural, PointingDevice device)
{
    updateScroll(device, false, natural);
}

void StoredPointerSettings::setAction(ButtonAction action, MouseButton button)
{
    PointerPreferences preferences = pointer();
    // Buttons are keyed by the decimal text of the button's integer value, the same text the
    // pointer screen puts in its "pointer.button." row keys.
    preferences.buttons[std::to_string(int64_t(button))] = action;
    setPointer(preferences);
}

} // namespace irvo
