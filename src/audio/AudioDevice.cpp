/*
 * Reads audio devices and their controls through the hardware abstraction and maps them to display
 * names, symbols and labels. all lists the system object's devices, dropping those with no
 * readable UID or a private aggregate UID, and records each device's name, transport and channel
 * counts. controls reads volume, mute, balance and sample rates for one scope, together with
 * whether each can be set. symbolName and transportLabel derive display strings from the name and
 * transport type, and the hash covers every stored field.
 */
#include "audio/AudioDevice.h"

#include "app/Localization.h"
#include "audio/AudioObject.h"
#include "audio/Hashing.h"
#include "base/Text.h"

#include <array>
#include <set>

namespace irvo {

namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace transport = platform::hal::transport;

std::vector<AudioDevice> AudioDevice::all(platform::AudioHardware& hardware)
{
    std::vector<AudioDevice> devices;
    auto ids
        = AudioObject(hardware, hal::systemObject).readArray<platform::AudioObjectID>(propertyAddress(sel::devices));
    for (auto id : ids) {
        AudioObject object(hardware, id);
        auto uid = object.readString(propertyAddress(sel::deviceUID));
        // A device whose UID cannot be read is skipped, since the UID identifies it.
        if (!uid)
            continue;
        if (uid->starts_with(privateAggregateUIDPrefix))
            continue;
        AudioDevice device;
        device.id = id;
        device.uid = std::move(*uid);
        // An unreadable name becomes a localised placeholder, and an unreadable transport type
        // becomes 0.
        device.name = object.readString(propertyAddress(sel::name)).value_or(L("Adsız Aygıt"));
        device.transportType = object.read<uint32_t>(propertyAddress(sel::transportType), 0).value_or(0);
        device.outputChannels = object.channelCount(hal::scope::output);
        device.inputChannels = object.channelCount(hal::scope::input);
        devices.push_back(std::move(device));
    }
    return devices;
}

DeviceControls
AudioDevice::controls(platform::AudioHardware& hardware, platform::AudioObjectID device, AudioScope scope)
{
    // The unknown object yields the empty controls without reading any property.
    if (device == hal::unknownObject)
        return DeviceControls::empty;
    AudioObject object(hardware, device);
    // Every control property is read in the requested scope's code, so input and output are read
    // apart.
    auto code = coreAudioScope(scope);
    auto volume = propertyAddress(sel::volume, code);
    auto mute = propertyAddress(sel::mute, code);
    auto balance = propertyAddress(sel::balance, code);

    DeviceControls controls;
    controls.volume = object.read<float>(volume, 0.0f);
    controls.canSetVolume = object.isSettable(volume);
    // Any nonzero mute value counts as muted, and an unreadable one as not muted.
    controls.muted = object.read<uint32_t>(mute, 0).value_or(0) != 0;
    controls.canMute = object.isSettable(mute);
    controls.balance = object.read<float>(balance, 0.5f);
    controls.canSetBalance = object.isSettable(balance);
    controls.sampleRate = object.read<double>(propertyAddress(sel::nominalSampleRate), 0.0).value_or(0);

    // A continuous range is expanded only to these common rates, since it has no list of its own.
    static constexpr std::array standardRates {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    std::set<double> rates;
    for (const auto& range :
         object.readArray<platform::AudioValueRange>(propertyAddress(sel::availableNominalSampleRates))) {
        // A range with equal ends is one discrete rate and is kept as reported, even if not
        // standard.
        if (range.minimum == range.maximum) {
            rates.insert(range.minimum);
            continue;
        }
        // Both ends are inclusive. Ranges {44100, 44100} and {8000, 96000} give 44100, 48000,
        // 88200 and 96000, the repeat of 44100 collapsing in the set.
        for (auto rate : standardRates) {
            if (rate >= range.minimum && rate <= range.maximum)
                rates.insert(rate);
        }
    }
    // The set leaves the rates unique and ascending.
    controls.sampleRates.assign(rates.begin(), rates.end());
    return controls;
}

std::string AudioDevice::symbolName(AudioScope scope) const
{
    // Needles are tried in table order, so the longer "airpods max" and "airpods pro" must come
    // before plain "airpods", which they also contain.
    static constexpr std::array<std::pair<const char*, const char*>, 6> byName {{
        {"airpods max", "airpodsmax"},
        {"airpods pro", "airpodspro"},
        {"airpods", "airpods"},
        {"beats", "headphones"},
        {"headphone", "headphones"},
        {"kulaklık", "headphones"},
    }};
    // The name match ignores case, and it is tried before the transport type, so a named headset
    // wins over its transport.
    auto lowered = base::lowercased(name);
    for (auto [needle, symbol] : byName) {
        if (lowered.find(needle) != std::string::npos)
            return symbol;
    }
    bool output = scope == AudioScope::output;
    switch (transportType) {
    case transport::builtIn:
        // Built-in and unknown transports pick different symbols for output and input. The other
        // transports ignore the scope.
        return output ? "laptopcomputer" : "mic";
    case transport::bluetooth:
    case transport::bluetoothLE:
        return "headphones";
    case transport::continuityWired:
    case transport::continuityWireless:
        return "iphone";
    case transport::airPlay:
        return "airplay.audio";
    case transport::hdmi:
    case transport::displayPort:
        return "display";
    case transport::aggregate:
    case transport::virtualDevice:
        return "waveform";
    default:
        return output ? "hifispeaker" : "mic";
    }
}

std::string AudioDevice::transportLabel() const
{
    // Both aggregate kinds share one label. Any transport not listed, including an unreadable 0,
    // is labelled external.
    switch (transportType) {
    case transport::builtIn:
        return L("Dahili");
    case transport::aggregate:
    case transport::autoAggregate:
        return L("Birleşik");
    case transport::continuityWired:
    case transport::continuityWireless:
        return L("Süreklilik");
    case transport::virtualDevice:
        return L("Sanal");
    case transport::bluetooth:
    case transport::bluetoothLE:
        return L("Bluetooth");
    case transport::usb:
        return L("USB");
    case transport::hdmi:
        return L("HDMI");
    case transport::displayPort:
        return L("DisplayPort");
    case transport::airPlay:
        return L("AirPlay");
    case transport::thunderbolt:
        return L("Thunderbolt");
    default:
        return L("Harici");
    }
}

} // namespace irvo

size_t std::hash<irvo::AudioDevice>::operator()(const irvo::AudioDevice& device) const noexcept
{
    // Combines all six stored fields in a fixed order, so two devices with equal fields hash
    // equal.
    size_t h = 0;
    irvo::hashCombine(h, device.id);
    irvo::hashCombine(h, device.uid);
    irvo::hashCombine(h, device.name);
    irvo::hashCombine(h, device.transportType);
    irvo::hashCombine(h, device.outputChannels);
    irvo::hashCombine(h, device.inputChannels);
    return h;
}
