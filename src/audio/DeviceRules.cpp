/*
 * Keeps the preferred-device rules for output and input, saves them as JSON, and picks which
 * device should become the default. Every edit, including the learning step of an evaluation, goes
 * through `update`. That call changes a copy of the direction's rule set, publishes it and saves
 * both directions together. Evaluation compares the present UIDs with those of the previous call,
 * so the first call per direction only learns.
 */
#include "audio/DeviceRules.h"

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
        // Blocked UIDs come from a set, so they are written sorted.
        for (const auto& uid : set.blocked)
            blocked.push_back(uid);
        base::Json json = base::Json::object();
        json["isEnabled"] = set.isEnabled;
        json["order"] = std::move(order);
        json["blocked"] = std::move(blocked);
        return json;
    }

    // A device is known by its UID; its labels are refreshed whenever it is
    // seen, so a bad label costs only that label, not the device's place.
    std::optional<KnownDevice> decodeKnownDevice(const base::Json& json, const std::string& where, Salvage& salvage)
    {
        if (!salvage.isObject(json, where))
            return std::nullopt;
        // A UID that does not read drops the whole entry, with its error noted in `salvage`.
        auto uid = base::JsonReader(json).required<std::string>("uid");
        if (!uid) {
            salvage.drop(where, uid.error().message);
            return std::nullopt;
        }
        KnownDevice device {std::move(*uid), {}, {}, {}};
        using Field = std::pair<const char*, std::string*>;
        for (auto [key, field] :
             {Field {"name", &device.name}, Field {"symbol", &device.symbol}, Field {"transport", &device.transport}})
            *field = salvage.member<std::string>(json, where, key, "");
        return device;
    }

    DeviceRuleSet decodeRuleSet(const base::Json& json, const std::string& where, Salvage& salvage)
    {
        DeviceRuleSet set;
        if (!salvage.isObject(json, where))
            return set;
        // A switch that does not read leaves the rule set off.
        set.isEnabled = salvage.member<bool>(json, where, "isEnabled", false);
        if (auto* order = salvage.arrayMember(json, where, "order")) {
            set.order = salvage.elements<KnownDevice>(
                *order, Salvage::path(where, "order"),
                [&](const base::Json& item, const std::string& at) { return decodeKnownDevice(item, at, salvage); });
        }
        if (auto* blocked = salvage.arrayMember(json, where, "blocked")) {
            for (auto& uid : salvage.strings(*blocked, Salvage::path(where, "blocked")))
                set.blocked.insert(std::move(uid));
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

DeviceRules::Stored DeviceRules::decode(const base::Json& json, Salvage& salvage)
{
    Stored stored;
    if (!salvage.isObject(json, ""))
        return stored;
    using Field = std::pair<const char*, DeviceRuleSet*>;
    // Each set is decoded with its key as its path, under an empty root path.
    for (auto [key, set] : {Field {"output", &stored.output}, Field {"input", &stored.input}}) {
        if (auto* value = salvage.objectMember(json, "", key))
            *set = decodeRuleSet(*value, key, salvage);
    }
    return stored;
}

DeviceRules::DeviceRules(base::Defaults& defaults)
    : m_stored(defaults, settingsKey, "ses")
{
    // When nothing loads, both directions keep their defaults: off, an empty order and nothing
    // blocked.
    if (auto stored = m_stored.load(decode)) {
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
    // Recorded before the checks below, so the next call compares against this list even while the
    // rules are off.
    lastPresent[scope] = present;

    update(
        scope,
        [&](DeviceRuleSet& set) {
            // Unknown devices join the end of the order; known ones only get their labels
            // refreshed and keep their place.
            for (const auto& device : devices) {
                KnownDevice known {device.uid, device.name, device.symbolName(scope), device.transportLabel()};
                auto it = std::find_if(
                    set.order.begin(), set.order.end(), [&](const KnownDevice& k) { return k.uid == device.uid; });
                if (it == set.order.end())
                    set.order.push_back(std::move(known));
                else if (*it != known)
                    *it = std::move(known);
            }
        },
        Writer::automatic);

    // Read after the learning step, so every present device is already in the order.
    const auto& set = ruleSet(scope).peek();
    if (!set.isEnabled || !previous)
        return std::nullopt;

    // A change in the present set ends a manual choice made in the app.
    bool changed = *previous != present;
    if (changed)
        manualSelection.erase(scope);

    // The most preferred present device that is not blocked; none when every present one is
    // blocked.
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

    // Example: with order [A, B, C], A blocked and B present, any change of the present set
    // returns B unless B is already current.
    if (changed) {
        if (candidate && (!current || candidate->uid != current->uid))
            return candidate;
        return std::nullopt;
    }
    // With the set unchanged, the rules only switch away from a blocked default that the user did
    // not pick in the app.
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
        // Counted before the erase, so count - 1 equals the shortened size and is a valid insert
        // position at the end.
        auto count = int64_t(set.order.size());
        auto index = int64_t(it - set.order.begin());
        auto device = std::move(*it);
        set.order.erase(it);
        // Example: in order [A, B, C], moving B by -1 erases it at index 1 and inserts it at 0,
        // giving [B, A, C]; moving C by +1 clamps to 2 and leaves the order as it was.
        auto target = std::clamp<int64_t>(index + offset, 0, count - 1);
        set.order.insert(set.order.begin() + target, std::move(device));
    });
}

void DeviceRules::forget(const std::string& uid, AudioScope scope)
{
    update(scope, [&](DeviceRuleSet& set) {
        std::erase_if(set.order, [&](const KnownDevice& k) { return k.uid == uid; });
        // Forgetting also unblocks, so a device seen again later joins unblocked at the end.
        set.blocked.erase(uid);
    });
}

// The change runs on a copy so the property is set once, and the saved JSON holds both directions.
void DeviceRules::update(AudioScope scope, const std::function<void(DeviceRuleSet&)>& change, Writer writer)
{
    auto& property = scope == AudioScope::output ? output : input;
    auto value = property.peek();
    change(value);
    property.set(std::move(value));
    m_stored.save(encode({output.peek(), input.peek()}), writer);
}

} // namespace irvo
