/*
 * Keeps one model of the audio hardware in step with the system. The constructor registers
 * listeners for the device list and the three system defaults, loads the stored ceilings and
 * silenced inputs, gives back inputs left silenced, and then calls `reload`. `reload` rebuilds the
 * device lists and defaults, moves the per-device listeners onto a new default, refreshes the
 * controls, re-applies or undoes the microphone silencing, notifies, and applies the rules. Each
 * setter writes through `write` and updates the model at once, rereading on a refused write.
 * Ceilings and silenced inputs persist in the defaults store under `volumeLimitsKey` and
 * `mutedInputsKey`.
 */
#include "audio/DeviceStore.h"

#include "app/StoredJson.h"
#include "app/SupportLog.h"
#include "audio/AudioObject.h"
#include "base/Defaults.h"
#include "platform/Platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace irvo {

namespace hal = platform::hal;
namespace sel = platform::hal::selector;
using platform::AudioObjectID;

namespace {
    // A name list as the log shows it: ["A", "B"], quotes and control
    // characters escaped so that a device name stays on its line.
    std::string quotedNames(const std::vector<AudioDevice>& devices)
    {
        std::string text = "[";
        // Example: one device named Mic "A" gives ["Mic \"A\""]; an empty list gives [].
        for (size_t i = 0; i < devices.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += '"';
            for (char c : devices[i].name) {
                switch (c) {
                case '"':
                    text += "\\\"";
                    break;
                case '\\':
                    text += "\\\\";
                    break;
                case '\n':
                    text += "\\n";
                    break;
                case '\r':
                    text += "\\r";
                    break;
                case '\t':
                    text += "\\t";
                    break;
                // Any other byte is copied as it is, including each byte of a multi-byte UTF-8
                // character.
                default:
                    text += c;
                }
            }
            text += '"';
        }
        return text + "]";
    }

    // The shortest decimal that reads back as the same float, so that 0.7
    // is stored as 0.7.
    double storedFloat(float value)
    {
        char buffer[32];
        // `to_chars` without a precision writes the shortest text that reads back as the same
        // float; 0.7f, which widens to 0.699999988079071 as a double, becomes "0.7", and reading
        // that as a double gives 0.7.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        // Starts as the widened float, so the value falls back to that if the text does not parse.
        double shortest = value;
        std::from_chars(buffer, end, shortest);
        return shortest;
    }

    // Accepts a stored double or 64-bit integer, narrowed to float; any other kind gives nothing.
    // A double too large for a float, such as 1e39, becomes infinite here, and callers reject it
    // through `isfinite`.
    std::optional<float> numberValue(const base::Value& value)
    {
        if (auto* d = value.as<double>())
            return float(*d);
        if (auto* i = value.as<int64_t>())
            return float(*i);
        return std::nullopt;
    }

    const AudioDevice* findByID(const std::vector<AudioDevice>& devices, AudioObjectID id)
    {
        auto it = std::find_if(devices.begin(), devices.end(), [id](const AudioDevice& d) { return d.id == id; });
        // The pointer points into `devices` and stays valid only while that vector is unchanged.
        return it == devices.end() ? nullptr : &*it;
    }
}

DeviceStore::DeviceStore(platform::Platform& platform)
    : rules(platform.defaults)
    , m_hardware(platform.audio)
    , m_defaults(platform.defaults)
{
    // Any change to the device list or to any of the three defaults triggers a full `reload`.
    for (auto selector :
         {sel::devices, sel::defaultOutputDevice, sel::defaultInputDevice, sel::defaultSystemOutputDevice})
        m_systemListeners.emplace_back(m_hardware, hal::systemObject, propertyAddress(selector), [this] { reload(); });

    // Loaded before `reload`, so that its `refreshControls` can already enforce the ceilings.
    loadVolumeLimits();

    // Inputs a previous run silenced and never gave back (it ended without
    // its quit path): give them back before anything else reads them.
    loadMutedInputs();
    // `restoreInputs` enumerates the hardware itself, so it works here even though `inputDevices`
    // is still empty.
    if (!m_mutedInputs.empty())
        restoreInputs();

    reload();
}

DeviceStore::~DeviceStore() = default;

// Sends the raw bytes of `value`, so the argument type sets the format: callers pass `uint32_t`
// for device identifiers and mute, `float` for volume and balance, and `double` for sample rate.
template <class T>
platform::OSStatus DeviceStore::write(AudioObjectID object, uint32_t selector, uint32_t scope, T value)
{
    return m_hardware.setPropertyData(object, propertyAddress(selector, scope), {}, sizeof(T), &value);
}

AudioObjectID DeviceStore::defaultDeviceID(AudioScope scope) const
{
    return scope == AudioScope::output ? defaultOutputID.peek() : defaultInputID.peek();
}

void DeviceStore::reload()
{
    // A device with both input and output channels is placed in both lists.
    std::vector<AudioDevice> outputs, inputs;
    for (const auto& device : AudioDevice::all(m_hardware)) {
        if (device.outputChannels > 0)
            outputs.push_back(device);
        if (device.inputChannels > 0)
            inputs.push_back(device);
    }
    outputDevices.set(outputs);
    inputDevices.set(inputs);

    AudioObject system(m_hardware, hal::systemObject);
    // A failed read gives 0, which the model treats as no default.
    auto newOutput = system.read<uint32_t>(propertyAddress(sel::defaultOutputDevice), 0).value_or(0);
    auto newInput = system.read<uint32_t>(propertyAddress(sel::defaultInputDevice), 0).value_or(0);
    systemOutputID.set(system.read<uint32_t>(propertyAddress(sel::defaultSystemOutputDevice), 0).value_or(0));

    if (SupportLog::isVerbose())
        SupportLog::log("ses", "Aygıtlar: çıkış " + quotedNames(outputs) + ", giriş " + quotedNames(inputs), true);

    // Listeners are rebuilt when the default changes, and also while none are registered: on the
    // first reload, or when the previous default had no listeners.
    if (newOutput != defaultOutputID.peek() || m_outputListeners.empty()) {
        if (newOutput != defaultOutputID.peek()) {
            auto* device = findByID(outputs, newOutput);
            SupportLog::log("ses", "Varsayılan çıkış: " + (device ? device->name : std::string("yok")));
            defaultOutputID.set(newOutput);
        }
        // Assigning the vector destroys the old listeners, which removes the old device's
        // registrations.
        m_outputListeners = observe(newOutput, AudioScope::output);
    }
    if (newInput != defaultInputID.peek() || m_inputListeners.empty()) {
        if (newInput != defaultInputID.peek()) {
            auto* device = findByID(inputs, newInput);
            SupportLog::log("ses", "Varsayılan giriş: " + (device ? device->name : std::string("yok")));
            defaultInputID.set(newInput);
        }
        m_inputListeners = observe(newInput, AudioScope::input);
    }

    // Runs after both identifiers are updated, so the controls read belong to the new defaults.
    refreshControls();
    // This comes after the lists are replaced, so silencing reaches inputs that just appeared.
    if (microphoneMuted.peek())
        muteInputs(); // a newly attached microphone is silenced too
    else if (!m_mutedInputs.empty())
        restoreInputs(); // a silenced microphone that was away at the restore is back
    if (onRoutingChange)
        onRoutingChange();
    // Last, so that the rules see the current lists and defaults; a default the rules write
    // arrives through the system listener as another reload.
    applyRules();
}

std::vector<PropertyListener> DeviceStore::observe(AudioObjectID device, AudioScope scope)
{
    std::vector<PropertyListener> listeners;
    if (device == hal::unknownObject)
        return listeners;
    // Volume, mute and balance are watched in the direction's scope, and the sample rate at the
    // address built without a scope. Any of the four refreshes both directions' controls.
    auto code = coreAudioScope(scope);
    for (auto address :
         {propertyAddress(sel::volume, code), propertyAddress(sel::mute, code), propertyAddress(sel::balance, code),
          propertyAddress(sel::nominalSampleRate)})
        listeners.emplace_back(m_hardware, device, address, [this] { refreshControls(); });
    return listeners;
}

void DeviceStore::refreshControls()
{
    auto outputControls = AudioDevice::controls(m_hardware, defaultOutputID.peek(), AudioScope::output);
    input.set(AudioDevice::controls(m_hardware, defaultInputID.peek(), AudioScope::input));

    // A ceiling below the current volume is applied at once. Should the
    // device refuse, the volume read stays what is shown.
    if (auto device = defaultOutputDevice(); device && outputControls.volume && outputControls.canSetVolume) {
        // The 0.001 margin leaves a volume just above the ceiling alone: with a ceiling of 0.5, a
        // volume of 0.5008 writes nothing, while 0.6 writes 0.5.
        if (auto limit = volumeLimit(device->uid); limit && *limit + 0.001f < *outputControls.volume) {
            if (write(device->id, sel::volume, hal::scope::output, std::clamp(*limit, 0.0f, 1.0f))
                == hal::status::noError)
                outputControls.volume = *limit;
        }
    }
    output.set(std::move(outputControls));
}

// Only `outputDevices` is searched, and a copy is returned.
std::optional<AudioDevice> DeviceStore::device(const std::string& uid) const
{
    const auto& devices = outputDevices.get();
    auto it = std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) { return d.uid == uid; });
    if (it == devices.end())
        return std::nullopt;
    return *it;
}

std::optional<AudioDevice> DeviceStore::defaultOutputDevice() const
{
    if (auto* device = findByID(outputDevices.get(), defaultOutputID.get()))
        return *device;
    return std::nullopt;
}

void DeviceStore::setDefault(const AudioDevice& device, AudioScope scope)
{
    // The choice is recorded before the write, so the reload that follows the default change
    // evaluates the rules with this choice already in place.
    rules.manualSelection[scope] = device.uid;
    auto selector = scope == AudioScope::output ? sel::defaultOutputDevice : sel::defaultInputDevice;
    write(hal::systemObject, selector, hal::scope::global, uint32_t(device.id));
}

void DeviceStore::setVolume(float volume, AudioScope scope)
{
    // Only output volumes are capped. With a ceiling of 0.6, a request of 0.9 writes and shows
    // 0.6.
    if (scope == AudioScope::output) {
        if (auto device = defaultOutputDevice()) {
            if (auto limit = volumeLimit(device->uid); limit && volume > *limit)
                volume = *limit;
        }
    }
    auto status = write(defaultDeviceID(scope), sel::volume, coreAudioScope(scope), std::clamp(volume, 0.0f, 1.0f));
    auto& controls = scope == AudioScope::output ? output : input;
    // The model changes before any listener reports, so the change shows at once.
    auto updated = controls.peek();
    updated.volume = volume;
    controls.set(std::move(updated));
    if (status != hal::status::noError)
        refreshControls(); // no listener will correct a refused write
}

void DeviceStore::setMuted(bool muted, AudioScope scope)
{
    // Mute is written as a 32-bit 1 or 0.
    auto status = write(defaultDeviceID(scope), sel::mute, coreAudioScope(scope), uint32_t(muted ? 1 : 0));
    auto& controls = scope == AudioScope::output ? output : input;
    auto updated = controls.peek();
    updated.muted = muted;
    controls.set(std::move(updated));
    if (status != hal::status::noError)
        refreshControls();
}

void DeviceStore::setBalance(float balance)
{
    // The balance is written to the default output in output scope, clamped to 0...1.
    auto status = write(defaultOutputID.peek(), sel::balance, hal::scope::output, std::clamp(balance, 0.0f, 1.0f));
    auto updated = output.peek();
    updated.balance = balance;
    output.set(std::move(updated));
    if (status != hal::status::noError)
        refreshControls();
}

void DeviceStore::setSampleRate(double rate, AudioScope scope)
{
    // The rate is written in global scope as a double. No model update happens here; the
    // `nominalSampleRate` listener brings the new rate in.
    write(defaultDeviceID(scope), sel::nominalSampleRate, hal::scope::global, rate);
}

void DeviceStore::loadVolumeLimits()
{
    // Ceiling by ceiling: one that is no number, or none a 32-bit float holds,
    // is left out; the others are brought into the range a ceiling may have.
    // Nothing is written back until the user sets a ceiling.
    std::map<std::string, float> limits;
    // `Salvage` collects the entries dropped under this key, and `report` logs them under the
    // "ses" category.
    Salvage salvage(volumeLimitsKey);
    if (auto stored = m_defaults.dictionary(volumeLimitsKey)) {
        for (const auto& [uid, value] : *stored) {
            auto number = numberValue(value);
            if (!number || !std::isfinite(*number))
                salvage.drop(uid, number ? "not finite" : "not a number");
            else
                limits[uid] = std::clamp(*number, minimumVolumeLimit, 1.0f);
        }
    } else if (m_defaults.has(volumeLimitsKey)) {
        // A value under the key that is not a dictionary is dropped as a whole, logged with an
        // empty key.
        salvage.drop("", "not a dictionary");
    }
    salvage.report("ses");
    volumeLimits.set(std::move(limits));
}

// No value means that device has no ceiling.
std::optional<float> DeviceStore::volumeLimit(const std::string& uid) const
{
    const auto& limits = volumeLimits.get();
    if (auto it = limits.find(uid); it != limits.end())
        return it->second;
    return std::nullopt;
}

void DeviceStore::setVolumeLimit(std::optional<float> limit, const std::string& uid)
{
    // An infinite or NaN limit changes nothing, and nothing is saved.
    if (limit && !std::isfinite(*limit))
        return;
    auto limits = volumeLimits.peek();
    if (limit)
        limits[uid] = *limit <= minimumVolumeLimit ? minimumVolumeLimit : std::min(*limit, 1.0f);
    else
        limits.erase(uid);
    volumeLimits.set(limits);

    base::Dictionary stored;
    for (const auto& [key, value] : limits)
        stored[key] = base::Value(storedFloat(value));
    // The whole stored dictionary is rebuilt from the model, so any entry `loadVolumeLimits`
    // dropped is now gone from storage as well.
    m_defaults.set(volumeLimitsKey, std::move(stored));

    // This applies a lowered ceiling to the current output volume straight away.
    refreshControls();
    if (onRoutingChange)
        onRoutingChange();
}

void DeviceStore::applyRules()
{
    auto pick =
        [this](AudioScope scope, const std::vector<AudioDevice>& devices, AudioObjectID currentID, uint32_t selector) {
            std::optional<AudioDevice> current;
            if (auto* device = findByID(devices, currentID))
                current = *device;
            // `current` is empty when the default is not in the list, for instance 0. No write
            // happens when `evaluate` returns nothing.
            if (auto target = rules.evaluate(scope, devices, current))
                write(hal::systemObject, selector, hal::scope::global, uint32_t(target->id));
        };
    // A switch made here is no manual selection; the listener reloads the store.
    pick(AudioScope::output, outputDevices.peek(), defaultOutputID.peek(), sel::defaultOutputDevice);
    pick(AudioScope::input, inputDevices.peek(), defaultInputID.peek(), sel::defaultInputDevice);
}

void DeviceStore::setMicrophoneMuted(bool muted)
{
    // Repeating the same state does nothing, so a second mute cannot re-record volumes that are
    // already 0.
    if (muted == microphoneMuted.peek())
        return;
    microphoneMuted.set(muted);
    if (muted)
        muteInputs();
    else
        restoreInputs();
    // Only the input controls are reread; the default input is the one whose mute or volume just
    // changed.
    input.set(AudioDevice::controls(m_hardware, defaultInputID.peek(), AudioScope::input));
    if (onMicrophoneMuteChange)
        onMicrophoneMuteChange(muted);
}

void DeviceStore::muteInputs()
{
    bool changed = false;
    for (const auto& device : inputDevices.peek()) {
        // Recorded already: it holds what the device had before we silenced it.
        if (m_mutedInputs.contains(device.uid))
            continue;
        auto controls = AudioDevice::controls(m_hardware, device.id, AudioScope::input);
        // Mute is preferred. Otherwise the volume is set to 0 and the earlier volume is kept for
        // the restore. A device with neither control is left alone and not recorded.
        if (controls.canMute) {
            if (write(device.id, sel::mute, hal::scope::input, uint32_t(1)) == hal::status::noError) {
                m_mutedInputs[device.uid] = std::nullopt;
                changed = true;
            }
        } else if (controls.canSetVolume && controls.volume) {
            if (write(device.id, sel::volume, hal::scope::input, 0.0f) == hal::status::noError) {
                m_mutedInputs[device.uid] = *controls.volume;
                changed = true;
            }
        }
    }
    // Saved as soon as anything was silenced, so a run that ends abruptly still leaves the record
    // for the next launch.
    if (changed)
        saveMutedInputs();
}

void DeviceStore::restoreInputs()
{
    if (m_mutedInputs.empty())
        return;
    // By UID: a device plugged in again has a new identifier.
    auto devices = AudioDevice::all(m_hardware);
    bool changed = false;
    for (auto it = m_mutedInputs.begin(); it != m_mutedInputs.end();) {
        auto device = std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& d) {
            // The device must still have input channels to count as back.
            return d.uid == it->first && d.inputChannels > 0;
        });
        if (device == devices.end()) {
            ++it; // given back when it returns
            continue;
        }
        // A recorded volume is written back, clamped to 0...1; an entry with no value is unmuted.
        auto status = it->second
            ? write(device->id, sel::volume, hal::scope::input, std::clamp(*it->second, 0.0f, 1.0f))
            : write(device->id, sel::mute, hal::scope::input, uint32_t(0));
        if (status == hal::status::noError) {
            it = m_mutedInputs.erase(it);
            changed = true;
        } else {
            // A refused write keeps the entry, so a later reload tries again.
            ++it;
        }
    }
    if (changed)
        saveMutedInputs();
}

void DeviceStore::loadMutedInputs()
{
    auto stored = m_defaults.dictionary(mutedInputsKey);
    if (!stored)
        return;
    for (const auto& [uid, value] : *stored) {
        // An entry that is not a dictionary is skipped.
        auto* entry = value.as<base::Dictionary>();
        if (!entry)
            continue;
        // "volume" wins over "mute". A volume that is not a finite number loses the entry. Nothing
        // is written back here.
        if (auto volume = entry->find("volume"); volume != entry->end()) {
            if (auto number = numberValue(volume->second); number && std::isfinite(*number))
                m_mutedInputs[uid] = *number;
        } else if (auto mute = entry->find("mute"); mute != entry->end() && mute->second == base::Value(true)) {
            m_mutedInputs[uid] = std::nullopt;
        }
    }
}

void DeviceStore::saveMutedInputs()
{
    if (m_mutedInputs.empty()) {
        // With nothing silenced the key is removed, so the next launch has nothing to give back.
        m_defaults.remove(mutedInputsKey);
        return;
    }
    base::Dictionary stored;
    for (const auto& [uid, volume] : m_mutedInputs) {
        base::Dictionary entry;
        if (volume)
            entry["volume"] = base::Value(storedFloat(*volume));
        else
            entry["mute"] = base::Value(true);
        stored[uid] = std::move(entry);
    }
    m_defaults.set(mutedInputsKey, std::move(stored));
}

} // namespace irvo
