#pragma once

#include "audio/AudioDevice.h"
#include "audio/AudioScope.h"
#include "audio/DeviceControls.h"
#include "audio/DeviceRules.h"
#include "audio/PropertyListener.h"
#include "base/Observation.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The app's one model of the audio hardware: the device lists, the default
// output, input and alert devices, the controls of the two defaults, the
// per-device volume ceilings and the all-microphones-muted switch. It follows
// Core Audio through property listeners (re-registered on the new device when
// a default changes), applies the preferred-device rules after every reload
// and enforces the ceilings.
//
// Setters update the model at once; a write the device refuses is corrected
// by reading the controls back straight away. Main thread only.
class DeviceStore {
public:
    static constexpr const char* volumeLimitsKey = "volumeLimits";
    static constexpr float minimumVolumeLimit = 0.05f;
    // The inputs silenced by the microphone switch, kept while they are silenced
    // so that a run that ends without its quit path can give them back at the
    // next launch: UID → {"mute": true} or {"volume": <the volume before>}.
    static constexpr const char* mutedInputsKey = "mutedInputs";

    explicit DeviceStore(platform::Platform& platform);
    ~DeviceStore();
    DeviceStore(const DeviceStore&) = delete;
    DeviceStore& operator=(const DeviceStore&) = delete;

    base::Property<std::vector<AudioDevice>> outputDevices; // system order
    base::Property<std::vector<AudioDevice>> inputDevices; // system order
    base::Property<platform::AudioObjectID> defaultOutputID {0}; // 'dOut'; 0 = none
    base::Property<platform::AudioObjectID> defaultInputID {0}; // 'dIn '
    base::Property<platform::AudioObjectID> systemOutputID {0}; // 'sOut': alert sounds
    base::Property<DeviceControls> output; // the default output's, output scope
    base::Property<DeviceControls> input; // the default input's, input scope
    base::Property<std::map<std::string, float>> volumeLimits; // UID → ceiling in 0.05...1
    base::Property<bool> microphoneMuted {false}; // starts off at every launch
    DeviceRules rules;

    // Called after every reload and after a ceiling change.
    std::function<void()> onRoutingChange;
    // Called with the new state after the microphone switch changes.
    std::function<void(bool)> onMicrophoneMuteChange;

    // Re-reads devices, defaults and controls, then applies the rules.
    void reload();

    // The output device with that UID (input devices are not searched).
    std::optional<AudioDevice> device(const std::string& uid) const;
    // The output device whose identifier is `defaultOutputID`.
    std::optional<AudioDevice> defaultOutputDevice() const;

    // Records the choice as the direction's manual selection, then asks the
    // system; the model follows through the listener.
    void setDefault(const AudioDevice& device, AudioScope scope);
    // Output volumes are capped by the default output's ceiling.
    void setVolume(float volume, AudioScope scope);
    void setMuted(bool muted, AudioScope scope);
    void setBalance(float balance); // output scope
    // The model follows through the listener.
    void setSampleRate(double rate, AudioScope scope);

    std::optional<float> volumeLimit(const std::string& uid) const;
    // Clamps to 0.05...1 (none removes the ceiling), saves, applies it to the
    // current volume at once and calls `onRoutingChange`. A non-finite value is ignored.
    void setVolumeLimit(std::optional<float> limit, const std::string& uid);

    // Silences every input device (through mute, else volume 0) or gives
    // each back what it had.
    void setMicrophoneMuted(bool muted);

    // The inputs the switch silenced, by UID: no value = silenced through mute,
    // a value = the volume before. Entries of devices absent at the restore
    // stay until the device returns.
    const std::map<std::string, std::optional<float>>& mutedInputs() const { return m_mutedInputs; }

private:
    std::vector<PropertyListener> observe(platform::AudioObjectID device, AudioScope scope);
    void refreshControls();
    void muteInputs();
    void restoreInputs();
    void applyRules();
    void loadVolumeLimits();
    void loadMutedInputs();
    void saveMutedInputs();
    platform::AudioObjectID defaultDeviceID(AudioScope scope) const;
    template <class T>
    platform::OSStatus write(platform::AudioObjectID object, uint32_t selector, uint32_t scope, T value);

    platform::AudioHardware& m_hardware;
    base::Defaults& m_defaults;
    std::map<std::string, std::optional<float>> m_mutedInputs;
    // Last, so that no listener outlives the state its handler touches.
    std::vector<PropertyListener> m_systemListeners;
    std::vector<PropertyListener> m_outputListeners;
    std::vector<PropertyListener> m_inputListeners;
};

} // namespace irvo
