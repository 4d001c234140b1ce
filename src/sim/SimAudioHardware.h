#pragma once

#include "base/Signal.h"
#include "platform/AudioHardware.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimWorkspace;
class SimAudioRender;
struct RenderTopology;

// A test signal a process plays or an input device hears.
struct TestSignal {
    enum class Kind { silence, sine, square, nanBurst };
    Kind kind = Kind::sine;
    double frequency = 440; // Hz
    float level = 0.5f; // peak, 0...1

    bool operator==(const TestSignal&) const = default;
};

// One control of a device ('vmvc', 'mute', 'vmbc'): its value and whether the
// app may set it.
template <class T> struct SimControl {
    T value {};
    bool settable = true;

    bool operator==(const SimControl&) const = default;
};

// One direction (output or input) of a device.
struct DeviceDirection {
    std::vector<uint32_t> streams; // channels per stream; none: nothing in this direction
    std::optional<SimControl<float>> volume;
    std::optional<SimControl<bool>> mute;
    std::optional<SimControl<float>> balance;
    std::optional<TestSignal> signal; // input: what the device hears

    int channels() const;
    bool operator==(const DeviceDirection&) const = default;
};

// A simulated audio device. An absent UID, name or transport means the device
// lacks that property.
struct DeviceSpec {
    std::optional<std::string> uid;
    std::optional<std::string> name;
    std::optional<uint32_t> transportType;
    DeviceDirection output;
    DeviceDirection input;
    double sampleRate = 48000;
    bool sampleRateSettable = true;
    std::vector<platform::AudioValueRange> sampleRates {{44100, 44100}, {48000, 48000}};
    bool isPrivate = false; // the app's private aggregates: listed, never a default

    DeviceDirection& direction(uint32_t scope);
    const DeviceDirection& direction(uint32_t scope) const;

    // Stereo output with settable volume, mute and balance.
    static DeviceSpec speakers(std::string uid, std::string name, uint32_t transport);
    // Stereo output without any hardware control (HDMI, DisplayPort).
    static DeviceSpec passiveOutput(std::string uid, std::string name, uint32_t transport);
    // A mono microphone with a settable volume and no mute.
    static DeviceSpec microphone(std::string uid, std::string name, uint32_t transport);
    // One of the app's private aggregate devices.
    static DeviceSpec privateAggregate(std::string uid, std::string name);
};

// A simulated audio process object.
struct AudioProcessSpec {
    int32_t pid = 0;
    std::optional<std::string> bundleID; // 'pbid'; absent: the process lacks it
    bool isRunningOutput = false;
    bool isRunningInput = false;
    std::optional<TestSignal> signal; // what it plays while running output
    std::optional<std::string> outputDeviceUID; // where it plays; absent: the default output

    static AudioProcessSpec make(
        int32_t pid, std::optional<std::string> bundleID = std::nullopt, bool isRunningOutput = false,
        bool isRunningInput = false)
    {
        return {pid, std::move(bundleID), isRunningOutput, isRunningInput, std::nullopt, std::nullopt};
    }
    bool operator==(const AudioProcessSpec&) const = default;
};

// Failures a test makes the hardware answer with: every read ('size' and
// 'get'), settable query or write matching object, selector and scope gets
// `status`. A string read may instead succeed with a null reference. The
// render path's steps (creating a tap, an aggregate device or an IOProc,
// starting a device) fail the same way, matched by object alone (the device
// for `startDevice`; creations match any object).
struct AudioFault {
    enum class Operation { read, settable, write, createProcessTap, createAggregateDevice, createIOProc, startDevice };
    std::optional<platform::AudioObjectID> object; // absent: any object
    uint32_t selector = platform::hal::wildcard;
    uint32_t scope = platform::hal::wildcard;
    Operation operation = Operation::read;
    platform::OSStatus status = platform::hal::status::unspecified;
    bool nullString = false;

    static AudioFault read(
        std::optional<platform::AudioObjectID> object, uint32_t selector, uint32_t scope = platform::hal::wildcard,
        platform::OSStatus status = platform::hal::status::unspecified)
    {
        return {object, selector, scope, Operation::read, status, false};
    }
    static AudioFault settableQuery(
        std::optional<platform::AudioObjectID> object, uint32_t selector, uint32_t scope = platform::hal::wildcard,
        platform::OSStatus status = platform::hal::status::unspecified)
    {
        return {object, selector, scope, Operation::settable, status, false};
    }
    static AudioFault write(
        std::optional<platform::AudioObjectID> object, uint32_t selector, uint32_t scope = platform::hal::wildcard,
        platform::OSStatus status = platform::hal::status::unspecified)
    {
        return {object, selector, scope, Operation::write, status, false};
    }
    // One step of the render path fails with `status`.
    static AudioFault
    step(Operation operation, platform::OSStatus status, std::optional<platform::AudioObjectID> object = std::nullopt)
    {
        return {object, platform::hal::wildcard, platform::hal::wildcard, operation, status, false};
    }
    // A string read of `selector` that succeeds with a null reference.
    static AudioFault nullReference(std::optional<platform::AudioObjectID> object, uint32_t selector)
    {
        return {object, selector, platform::hal::wildcard, Operation::read, platform::hal::status::noError, true};
    }
};

// The simulated Core Audio hardware: the system object, devices, process
// objects and listeners, with drivers that change the world as the user,
// other apps and the system would. Every change notifies the listeners of the
// changed property once; equal values notify nobody.
//
// Defaults: removing a default device makes the system choose another (a
// built-in device with channels in that direction, else the first such
// device); 'sOut' follows 'dOut' until it is set to another device.
// Hot-plug: a device added again gets a new object ID and, by UID, the volume
// and mute it had when it was removed.
class SimAudioHardware final : public platform::AudioHardware {
public:
    SimAudioHardware(base::RunLoop& mainLoop, SimWorkspace& workspace);
    ~SimAudioHardware() override;
    SimAudioHardware(const SimAudioHardware&) = delete;
    SimAudioHardware& operator=(const SimAudioHardware&) = delete;

    bool hasProperty(platform::AudioObjectID object, const platform::PropertyAddress& address) override;
    platform::OSStatus getPropertyDataSize(
        platform::AudioObjectID object, const platform::PropertyAddress& address, std::span<const std::byte> qualifier,
        uint32_t& outSize) override;
    platform::OSStatus getPropertyData(
        platform::AudioObjectID object, const platform::PropertyAddress& address, std::span<const std::byte> qualifier,
        uint32_t& ioSize, void* outData) override;
    platform::OSStatus isPropertySettable(
        platform::AudioObjectID object, const platform::PropertyAddress& address, bool& outSettable) override;
    platform::OSStatus setPropertyData(
        platform::AudioObjectID object, const platform::PropertyAddress& address, std::span<const std::byte> qualifier,
        uint32_t size, const void* data) override;
    platform::OSStatus addPropertyListener(
        platform::AudioObjectID object, const platform::PropertyAddress& address, base::RunLoop& queue,
        platform::PropertyListenerBlockRef block) override;
    platform::OSStatus removePropertyListener(
        platform::AudioObjectID object, const platform::PropertyAddress& address, base::RunLoop& queue,
        const platform::PropertyListenerBlockRef& block) override;
    platform::OSStatus
    createProcessTap(const platform::TapDescription& description, platform::AudioObjectID& outTap) override;
    platform::OSStatus destroyProcessTap(platform::AudioObjectID tap) override;
    platform::OSStatus
    createAggregateDevice(const base::Dictionary& description, platform::AudioObjectID& outDevice) override;
    platform::OSStatus destroyAggregateDevice(platform::AudioObjectID device) override;
    platform::OSStatus createIOProcIDWithBlock(
        platform::AudioObjectID device, base::SerialQueue& queue, platform::AudioDeviceIOBlock block,
        platform::AudioDeviceIOProcID& outProc) override;
    platform::OSStatus destroyIOProcID(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc) override;
    platform::OSStatus deviceStart(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc) override;
    platform::OSStatus deviceStop(platform::AudioObjectID device, platform::AudioDeviceIOProcID proc) override;

    // The render path: taps, aggregate devices, IOProcs, the audio clock and
    // the output sinks (see SimAudioRender).
    SimAudioRender& render() { return *m_render; }
    // Whether the user has refused the app audio capture: tap creation then
    // fails with 'nope'. Unset: capture is allowed.
    void setCaptureDenied(std::function<bool()> denied);

    // Devices. `plug` returns the new object ID; with `becomeDefault` the
    // device takes over the defaults of its directions, as headphones do.
    platform::AudioObjectID plug(DeviceSpec params, bool becomeDefault = false);
    // Plugs a device seen before (unplugged, or from the scenario's catalogue) again.
    std::optional<platform::AudioObjectID> replug(const std::string& uid, bool becomeDefault = false);
    bool unplug(platform::AudioObjectID device);
    bool unplug(const std::string& uid);
    // Makes a device known without plugging it in (for `replug` and scripts).
    void addToCatalogue(DeviceSpec params);
    std::optional<platform::AudioObjectID> deviceID(const std::string& uid) const;
    std::vector<platform::AudioObjectID> deviceIDs() const;
    std::optional<DeviceSpec> device(platform::AudioObjectID device) const;
    // Another app, or the keyboard, changes a control. Controls the device
    // lacks are refused; values are clamped to 0...1.
    bool changeVolume(platform::AudioObjectID device, uint32_t scope, float volume);
    bool changeMute(platform::AudioObjectID device, uint32_t scope, bool muted);
    bool changeBalance(platform::AudioObjectID device, uint32_t scope, float balance);
    bool changeSampleRate(platform::AudioObjectID device, double rate);

    // Defaults: 'dOut', 'dIn ' or 'sOut'.
    platform::AudioObjectID defaultDevice(uint32_t selector) const;
    // The user picks a default in the system's sound controls.
    bool userSetDefault(uint32_t selector, platform::AudioObjectID device);

    // Processes. `setRunningOutput` and `setRunningInput` make the process
    // object of a running process when it has none yet.
    platform::AudioObjectID addProcess(AudioProcessSpec params);
    bool removeProcess(platform::AudioObjectID process);
    std::optional<platform::AudioObjectID>
    setRunningOutput(int32_t pid, bool running, std::optional<TestSignal> signal = std::nullopt);
    std::optional<platform::AudioObjectID> setRunningInput(int32_t pid, bool running);
    std::optional<platform::AudioObjectID> processObject(int32_t pid) const;
    std::optional<AudioProcessSpec> process(platform::AudioObjectID process) const;
    std::vector<platform::AudioObjectID> processObjects() const;
    platform::AudioObjectID ownProcessObject() const { return m_ownProcess; }

    // Failure injection; `injectFault` returns an id for `clearFault`.
    int injectFault(AudioFault fault);
    void clearFault(int id);
    void clearFaults();
    // The pid → process object translation ('id2p') fails with `status`.
    int failProcessLookup(platform::OSStatus status = platform::hal::status::unspecified);

    // Registered listeners, for tests that check a registration's lifetime.
    size_t listenerCount() const;
    size_t listenerCount(platform::AudioObjectID object, const platform::PropertyAddress& address) const;

private:
    struct Device {
        platform::AudioObjectID id;
        DeviceSpec params;
    };
    struct Process {
        platform::AudioObjectID id;
        AudioProcessSpec params;
    };
    struct Registration {
        platform::AudioObjectID object;
        platform::PropertyAddress address;
        base::RunLoop* queue;
        platform::PropertyListenerBlockRef block;
    };
    struct Listeners {
        mutable std::mutex mutex;
        std::vector<Registration> registrations;
    };
    // The value of a property, before it is laid out in the caller's buffer.
    struct Value;
    struct Kept {
        std::optional<float> outputVolume, inputVolume;
        std::optional<bool> outputMute, inputMute;
    };

    std::optional<Value> valueLocked(
        platform::AudioObjectID object, const platform::PropertyAddress& address, std::span<const std::byte> qualifier,
        platform::OSStatus& status);
    std::optional<bool> settableLocked(platform::AudioObjectID object, const platform::PropertyAddress& address);
    const AudioFault* faultLocked(
        platform::AudioObjectID object, const platform::PropertyAddress& address,
        AudioFault::Operation operation) const;
    platform::OSStatus writeLocked(
        platform::AudioObjectID object, const platform::PropertyAddress& address, std::span<const std::byte> qualifier,
        uint32_t size, const void* data);
    Device* deviceLocked(platform::AudioObjectID id);
    const Device* deviceLocked(platform::AudioObjectID id) const;
    Process* processLocked(platform::AudioObjectID id);
    Process* processForPIDLocked(int32_t pid);
    platform::AudioObjectID plugLocked(DeviceSpec params, bool becomeDefault);
    bool unplugLocked(platform::AudioObjectID device);
    bool setControlLocked(Device& device, uint32_t selector, uint32_t scope, float value);
    bool setSampleRateLocked(Device& device, double rate);
    bool setDefaultLocked(uint32_t selector, platform::AudioObjectID device);
    bool canBeDefaultLocked(uint32_t selector, const Device& device) const;
    platform::AudioObjectID chooseDefaultLocked(uint32_t selector) const;
    std::optional<platform::AudioObjectID>
    setProcessFlagLocked(int32_t pid, uint32_t selector, bool running, std::optional<TestSignal> signal);
    platform::AudioObjectID addProcessLocked(AudioProcessSpec params);
    bool removeProcessLocked(platform::AudioObjectID process);
    void notify(platform::AudioObjectID object, platform::PropertyAddress changed);
    RenderTopology topologyLocked() const;

    base::RunLoop& m_loop;
    SimWorkspace& m_workspace;
    mutable std::recursive_mutex m_mutex;
    std::vector<Device> m_devices; // the system's order: plug order
    std::vector<Process> m_processes;
    std::map<std::string, Kept> m_kept; // by UID: the controls a removed device had
    std::map<std::string, DeviceSpec> m_catalogue; // by UID: devices known but not plugged in
    platform::AudioObjectID m_nextID = 50;
    platform::AudioObjectID m_defaultOutput = platform::hal::unknownObject;
    platform::AudioObjectID m_defaultInput = platform::hal::unknownObject;
    platform::AudioObjectID m_systemOutput = platform::hal::unknownObject;
    bool m_systemFollowsDefault = true;
    platform::AudioObjectID m_ownProcess = platform::hal::unknownObject;
    std::map<int, AudioFault> m_faults;
    int m_nextFault = 1;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
    base::Subscription m_processExited;
    std::function<bool()> m_captureDenied;
    std::unique_ptr<SimAudioRender> m_render; // made first in the constructor, stopped first in the destructor
};

} // namespace irvo::sim
