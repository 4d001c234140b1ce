#include "audio/DeviceRules.h"

#include "base/Defaults.h"

#include <algorithm>

namespace irvo {

namespace {
    base::Json encodeRuleSet(const DeviceRuleSet& set)
    {
        auto order = base::Json::array();
        for (const auto& device : set.order) {
            base::Json entry = base::Json::object();
            entry["uid"] = device.uid;
            entry["name"] = device.name;
            entry["symbol"] = device.symbol;
            entry["transport"] = device.transport;
            order.push_back(std::move(entry));
        }
        auto blocked = base::Json::array();
        for (const auto& uid : set.blocked)
            blocked.push_back(uid);
        base::Json json = base::Json::object();
        json["isEnabled"] = set.isEnabled;
        json["order"] = std::move(order);
        json["blocked"] = std::move(blocked);
        return json;
    }

    base::Result<KnownDevice> decodeKnownDevice(const base::Json& json)
    {
        base::JsonReader reader(json, "device");
        if (auto valid = reader.valid(); !valid)
            return std::unexpected(valid.error());
        KnownDevice device;
        using Field = std::pair<const char*, std::string*>;
        for (auto [key, field] :
             {Field {"uid", &device.uid}, Field {"name", &device.name}, Field {"symbol", &device.symbol},
              Field {"transport", &device.transport}}) {
            auto value = reader.required<std::string>(key);
            if (!value)
                return std::unexpected(value.error());
            *field = std::move(*value);
        }
        return device;
    }

    base::Result<DeviceRuleSet> decodeRuleSet(const base::Json& json, const char* context)
    {
        base::JsonReader reader(json, context);
        if (auto valid = reader.valid(); !valid)
            return std::unexpected(valid.error());
        auto isEnabled = reader.required<bool>("isEnabled");
        if (!isEnabled)
            return std::unexpected(isEnabled.error());
        auto order = reader.required<base::Json>("order");
        if (!order)
            return std::unexpected(order.error());
        auto blocked = reader.required<base::Json>("blocked");
        if (!blocked)
            return std::unexpected(blocked.error());
        if (!order->is_array())
            return base::fail("json.type", std::string(context) + ": key \"order\" is not an array");
        if (!blocked->is_array())
            return base::fail("json.type", std::string(context) + ": key \"blocked\" is not an array");

        DeviceRuleSet set;
        set.isEnabled = *isEnabled;
        for (const auto& item : *order) {
            auto device = decodeKnownDevice(item);
            if (!device)
                return std::unexpected(device.error());
            set.order.push_back(std::move(*device));
        }
        for (const auto& item : *blocked) {
            if (!item.is_string())
                return base::fail("json.type", std::string(context) + ": a blocked UID is not a string");
            set.blocked.insert(item.get<std::string>());
        }
        return set;
    }
}

base::Json DeviceRules::encode(const Stored& stored)
{
    base::Json json = base::Json::object();
    json["output"] = encodeRuleSet(stored.output);
    json["input"] = encodeRuleSet(stored.input);
    return json;
}

base::Result<DeviceRules::Stored> DeviceRules::decode(const base::Json& json)
{
    base::JsonReader reader(json, settingsKey);
    if (auto valid = reader.valid(); !valid)
        return std::unexpected(valid.error());
    Stored stored;
    using Field = std::pair<const char*, DeviceRuleSet*>;
    for (auto [key, set] : {Field {"output", &stored.output}, Field {"input", &stored.input}}) {
        auto value = reader.required<base::Json>(key);
        if (!value)
            return std::unexpected(value.error());
        auto decoded = decodeRuleSet(*value, key);
        if (!decoded)
            return std::unexpected(decoded.error());
        *set = std::move(*decoded);
    }
    return stored;
}

DeviceRules::DeviceRules(base::Defaults& defaults)
    : m_defaults(defaults)
{
    auto data = m_defaults.data(settingsKey);
    if (!data)
        return;
    auto json = base::parseJsonData(*data);
    if (!json)
        return;
    if (auto stored = decode(*json)) {
        output.set(std::move(stored->output));
        input.set(std::move(stored->input));
    }
}

std::optional<AudioDevice> DeviceRules::evaluate(
    AudioScope scope, const std::vector<AudioDevice>& devices, const std::optional<AudioDevice>& current)
{
    std::set<std::string> present;
    for (const auto& device : devices)
        present.insert(device.uid);
    std::optional<std::set<std::string>> previous;
    if (auto it = lastPresent.find(scope); it != lastPresent.end())
        previous = it->second;
    lastPresent[scope] = present;

    update(scope, [&](DeviceRuleSet& set) {
        for (const auto& device : devices) {
            KnownDevice known {device.uid, device.name, device.symbolName(scope), device.transportLabel()};
            auto it = std::find_if(
                set.order.begin(), set.order.end(), [&](const KnownDevice& k) { return k.uid == device.uid; });
            if (it == set.order.end())
                set.order.push_back(std::move(known));
            else if (*it != known)
                *it = std::move(known);
        }
    });

    const auto& set = ruleSet(scope).peek();
    if (!set.isEnabled || !previous)
        return std::nullopt;

    bool changed = *previous != present;
    if (changed)
        manualSelection.erase(scope);

    std::optional<AudioDevice> candidate;
    for (const auto& known : set.order) {
        if (set.blocked.contains(known.uid))
            continue;
        auto it
            = std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == known.uid; });
        if (it != devices.end()) {
            candidate = *it;
            break;
        }
    }

    if (changed) {
        if (candidate && (!current || candidate->uid != current->uid))
            return candidate;
        return std::nullopt;
    }
    if (!current || !set.blocked.contains(current->uid))
        return std::nullopt;
    if (auto it = manualSelection.find(scope); it != manualSelection.end() && it->second == current->uid)
        return std::nullopt;
    if (candidate && candidate->uid != current->uid)
        return candidate;
    return std::nullopt;
}

void DeviceRules::setEnabled(bool enabled, AudioScope scope)
{
    update(scope, [enabled](DeviceRuleSet& set) { set.isEnabled = enabled; });
}

void DeviceRules::setBlocked(bool blocked, const std::string& uid, AudioScope scope)
{
    update(scope, [&](DeviceRuleSet& set) {
        if (blocked)
            set.blocked.insert(uid);
        else
            set.blocked.erase(uid);
    });
}

void DeviceRules::move(const std::string& uid, int offset, AudioScope scope)
{
    update(scope, [&](DeviceRuleSet& set) {
        auto it = std::find_if(set.order.begin(), set.order.end(), [&](const KnownDevice& k) { return k.uid == uid; });
        if (it == set.order.end())
            return;
        auto count = int64_t(set.order.size());
        auto index = int64_t(it - set.order.begin());
        auto device = std::move(*it);
        set.order.erase(it);
        auto target = std::clamp<int64_t>(index + offset, 0, count - 1);
        set.order.insert(set.order.begin() + target, std::move(device));
    });
}

void DeviceRules::forget(const std::string& uid, AudioScope scope)
{
    update(scope, [&](DeviceRuleSet& set) {
        std::erase_if(set.order, [&](const KnownDevice& k) { return k.uid == uid; });
        set.blocked.erase(uid);
    });
}

void DeviceRules::update(AudioScope scope, const std::function<void(DeviceRuleSet&)>& change)
{
    auto& property = scope == AudioScope::output ? output : input;
    auto value = property.peek();
    change(value);
    property.set(std::move(value));
    save();
}

void DeviceRules::save()
{
    auto data = base::encodeJsonData(encode({output.peek(), input.peek()}));
    if (data)
        m_defaults.set(settingsKey, std::move(*data));
}

} // namespace irvo
