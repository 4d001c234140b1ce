#pragma once

#include "app/StoredJson.h"
#include "audio/AudioDevice.h"
#include "audio/AudioScope.h"
#include "base/Json.h"
#include "base/Observation.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// A device as the rules remember it, as it looked when last seen.
struct KnownDevice {
    std::string uid;
    std::string name;
    std::string symbol; // `AudioDevice::symbolName` for the rule set's scope
    std::string transport; // `AudioDevice::transportLabel`, in the language of that time

    bool operator==(const KnownDevice&) const = default;
};

// The rules of one direction: every device seen, most preferred first, and
// the devices never to switch to.
struct DeviceRuleSet {
    bool isEnabled = false;
    std::vector<KnownDevice> order;
    std::set<std::string> blocked;

    bool operator==(const DeviceRuleSet&) const = default;
};

// Automatic switching of the default output and input devices: after every
// change of the device list or a default, the device store asks which device
// should be the default. The rules switch to the most preferred present device
// when the set of present devices changes, and away from a blocked default
// that arrived otherwise, but respect a device the user picked in the app until
// the present set changes. Saved as compact JSON under "deviceRules" after
// every change and every evaluation. Main thread only.
class DeviceRules {
public:
    struct Stored {
        DeviceRuleSet output;
        DeviceRuleSet input;

        bool operator==(const Stored&) const = default;
    };

    static constexpr const char* settingsKey = "deviceRules";

    // Loads "deviceRules", keeping every part that decodes (the rest takes its
    // default). A value that is unreadable or only partly read stays stored as
    // it is until the user changes a rule: learning devices saves nothing meanwhile.
    explicit DeviceRules(base::Defaults& defaults);

    base::Property<DeviceRuleSet> output;
    base::Property<DeviceRuleSet> input;
    // The UID the user last chose in the app, per direction. Not saved.
    std::map<AudioScope, std::string> manualSelection;
    // The UIDs present at the previous evaluation, per direction. Not saved.
    std::map<AudioScope, std::set<std::string>> lastPresent;

    const base::Property<DeviceRuleSet>& ruleSet(AudioScope scope) const
    {
        return scope == AudioScope::output ? output : input;
    }

    // Learns the present devices and returns the device to make the default,
    // if any. The first evaluation of a direction after launch only records.
    std::optional<AudioDevice>
    evaluate(AudioScope scope, const std::vector<AudioDevice>& devices, const std::optional<AudioDevice>& current);

    void setEnabled(bool enabled, AudioScope scope);
    void setBlocked(bool blocked, const std::string& uid, AudioScope scope);
    // Moves a device by `offset` places (-1 up, +1 down), within the order.
    void move(const std::string& uid, int offset, AudioScope scope);
    // Removes the device from the order and from the blocked set.
    void forget(const std::string& uid, AudioScope scope);

    // The stored JSON shape, both ways. Decoding goes part by part: a rule
    // set, switch, device or blocked UID that does not decode is dropped (a
    // device's labels alone fall back to empty) and noted in `salvage`.
    // Unknown keys are ignored.
    static base::Json encode(const Stored& stored);
    static Stored decode(const base::Json& json, Salvage& salvage);

private:
    using Writer = StoredJson::Writer;
    void update(AudioScope scope, const std::function<void(DeviceRuleSet&)>& change, Writer writer = Writer::user);

    StoredJson m_stored;
};

} // namespace irvo
