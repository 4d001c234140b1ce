// The render path's calls of the simulated hardware: process taps, aggregate
// devices and IOProcs. The state itself lives in SimAudioRender.

#include "sim/SimAudioHardware.h"

#include "sim/SimAudioRender.h"

#include <algorithm>

namespace irvo::sim {

using platform::AudioObjectID;
using platform::OSStatus;
namespace hal = platform::hal;
namespace status = platform::hal::status;

namespace {
    // Returns the string stored under `key`. A missing key, or a value of another type, gives
    // nothing. An empty string is returned as it is, so callers that need text check for emptiness
    // themselves.
    std::optional<std::string> stringValue(const base::Dictionary& d, const std::string& key)
    {
        auto it = d.find(key);
        if (it == d.end() || !it->second.is<std::string>())
            return std::nullopt;
        return *it->second.as<std::string>();
    }

    // A flag may be stored as a bool or as an integer, where any nonzero value means true. A
    // missing key or any other type gives `fallback`.
    bool flagValue(const base::Dictionary& d, const std::string& key, bool fallback)
    {
        auto it = d.find(key);
        if (it == d.end())
            return fallback;
        if (auto* b = it->second.as<bool>())
            return *b;
        if (auto* i = it->second.as<int64_t>())
            return *i != 0;
        return fallback;
    }

    // The "uid" of every dictionary in the array under `key`.
    std::vector<std::string> uidList(const base::Dictionary& d, const std::string& key)
    {
        // Entries that are not dictionaries, or that lack a string "uid", are skipped without a
        // sign. The result therefore may be shorter than the array, but it keeps the array's
        // order.
        std::vector<std::string> uids;
        auto it = d.find(key);
        if (it == d.end())
            return uids;
        if (auto* array = it->second.as<base::Array>()) {
            for (const auto& entry : *array) {
                if (auto* dictionary = entry.as<base::Dictionary>()) {
                    if (auto uid = stringValue(*dictionary, "uid"))
                        uids.push_back(*uid);
                }
            }
        }
        return uids;
    }

    // Wildcard selector and scope, so render-path faults passed through `faultLocked` match by
    // object and operation alone.
    constexpr platform::PropertyAddress anyAddress {hal::wildcard, hal::wildcard, hal::mainElement};
}

// The predicate is stored under the hardware lock and called, with that lock held, on every tap
// creation. Its answer can therefore change between one creation and the next.
void SimAudioHardware::setCaptureDenied(std::function<bool()> denied)
{
    std::lock_guard lock(m_mutex);
    m_captureDenied = std::move(denied);
}

// Builds the snapshot that SimAudioRender compiles its graph from, with m_mutex held. Only
// processes that are running output and also have a signal become players; a running process
// without a signal stays silent.
RenderTopology SimAudioHardware::topologyLocked() const
{
    RenderTopology topology;
    topology.ownProcess = m_ownProcess;
    for (const auto& device : m_devices) {
        topology.devices.push_back(
            {device.id, device.params.uid, device.params.output.streams, device.params.input.streams,
             device.params.input.signal, device.params.sampleRate});
    }
    for (const auto& process : m_processes) {
        if (!process.params.isRunningOutput || !process.params.signal)
            continue;
        // A process with no device UID plays on the default output. A UID that names no device
        // with output channels falls back to the default too. If several devices match, the last
        // one in plug order wins.
        AudioObjectID device = m_defaultOutput;
        if (process.params.outputDeviceUID) {
            for (const auto& candidate : m_devices) {
                if (candidate.params.uid == process.params.outputDeviceUID && candidate.params.output.channels() > 0)
                    device = candidate.id;
            }
        }
        topology.players.push_back({process.id, device, *process.params.signal});
    }
    return topology;
}

OSStatus SimAudioHardware::createProcessTap(const platform::TapDescription& description, AudioObjectID& outTap)
{
    std::lock_guard lock(m_mutex);
    // The injected fault is checked before capture denial and the UUID check, so it wins over
    // every other answer.
    if (auto* fault = faultLocked(hal::unknownObject, anyAddress, AudioFault::Operation::createProcessTap))
        return fault->status;
    // Denied capture answers illegalOperation, which is the 'nope' the setter describes.
    if (m_captureDenied && m_captureDenied())
        return status::illegalOperation;
    // Aggregates find their taps by UUID, so two taps may not share a non-empty UUID. Empty UUIDs
    // are never compared, and any number of them may exist.
    if (!description.uuid.empty() && m_render->hasTapUUID(description.uuid))
        return status::unspecified;
    // The ID is handed to the render side before the caller sees it, so the tap is already part of
    // the next compile.
    auto id = m_nextID++;
    m_render->addTap(id, description);
    outTap = id;
    return status::noError;
}

OSStatus SimAudioHardware::destroyProcessTap(AudioObjectID tap)
{
    std::lock_guard lock(m_mutex);
    // An ID that is not a live tap gives badObject.
    return m_render->removeTap(tap) ? status::noError : status::badObject;
}

OSStatus SimAudioHardware::createAggregateDevice(const base::Dictionary& description, AudioObjectID& outDevice)
{
    std::lock_guard lock(m_mutex);
    if (auto* fault = faultLocked(hal::unknownObject, anyAddress, AudioFault::Operation::createAggregateDevice))
        return fault->status;
    auto uid = stringValue(description, "uid");
    // An aggregate needs a non-empty "uid" that no plugged device, aggregates included, already
    // uses. Both failures answer unspecified.
    if (!uid || uid->empty())
        return status::unspecified;
    if (std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) { return d.params.uid == uid; }))
        return status::unspecified;

    SimAudioRender::Aggregate aggregate;
    aggregate.description = description;
    // The main device is "master" when it is given, else the first subdevice. With neither, the
    // aggregate has no main device and so no hardware streams.
    aggregate.mainUID = stringValue(description, "master");
    auto subdevices = uidList(description, "subdevices");
    if (!aggregate.mainUID && !subdevices.empty())
        aggregate.mainUID = subdevices.front();
    aggregate.tapUUIDs = uidList(description, "taps");

    const Device* main = nullptr;
    // Only a plugged device that is not an aggregate can be the main; if several match, the last
    // in plug order wins. Without a main, the streams are tap streams only and the rate is 48000.
    for (const auto& device : m_devices) {
        if (aggregate.mainUID && device.params.uid == aggregate.mainUID && !m_render->isAggregate(device.id))
            main = &device;
    }
    auto params = DeviceSpec::privateAggregate(*uid, stringValue(description, "name").value_or(*uid));
    params.isPrivate = flagValue(description, "private", false);
    params.output.streams = main ? main->params.output.streams : std::vector<uint32_t> {};
    params.input.streams = main ? main->params.input.streams : std::vector<uint32_t> {};
    // Each listed tap UUID adds one 2-channel input stream after the main device's inputs, whether
    // or not a tap with that UUID exists. For example, a mono microphone main with two taps gives
    // input streams [1, 2, 2].
    for (size_t i = 0; i < aggregate.tapUUIDs.size(); ++i)
        params.input.streams.push_back(2);
    params.sampleRate = main ? main->params.sampleRate : 48000;
    // The aggregate offers only its own rate and refuses rate changes.
    params.sampleRates = {{params.sampleRate, params.sampleRate}};
    params.sampleRateSettable = false;

    // The device is plugged without taking over any default. The render side learns of the
    // aggregate only afterwards, because the Aggregate record needs the ID that plugLocked hands
    // out.
    aggregate.id = plugLocked(std::move(params), false);
    outDevice = aggregate.id;
    m_render->addAggregate(std::move(aggregate));
    return status::noError;
}

OSStatus SimAudioHardware::destroyAggregateDevice(AudioObjectID device)
{
    std::lock_guard lock(m_mutex);
    // Only aggregates created here can be destroyed, and a physical device's ID gives badObject.
    // The render record goes first, which also drops the IOProcs made on this device.
    if (!m_render->removeAggregate(device))
        return status::badObject;
    unplugLocked(device);
    return status::noError;
}

OSStatus SimAudioHardware::createIOProcIDWithBlock(
    AudioObjectID device, base::SerialQueue& queue, platform::AudioDeviceIOBlock block,
    platform::AudioDeviceIOProcID& outProc)
{
    std::lock_guard lock(m_mutex);
    if (auto* fault = faultLocked(device, anyAddress, AudioFault::Operation::createIOProc))
        return fault->status;
    // An IOProc may be made on any plugged device, not only an aggregate. An empty block is
    // refused after the device check.
    if (!deviceLocked(device))
        return status::badObject;
    if (!block)
        return status::illegalOperation;
    outProc = m_render->addIOProc(device, queue, std::move(block));
    return status::noError;
}

OSStatus SimAudioHardware::destroyIOProcID(AudioObjectID device, platform::AudioDeviceIOProcID proc)
{
    std::lock_guard lock(m_mutex);
    if (!deviceLocked(device))
        return status::badObject;
    // An unknown device gives badObject. A proc that was not made on this device gives
    // illegalOperation.
    return m_render->removeIOProc(device, proc) ? status::noError : status::illegalOperation;
}

OSStatus SimAudioHardware::deviceStart(AudioObjectID device, platform::AudioDeviceIOProcID proc)
{
    std::lock_guard lock(m_mutex);
    if (auto* fault = faultLocked(device, anyAddress, AudioFault::Operation::startDevice))
        return fault->status;
    if (!deviceLocked(device))
        return status::badObject;
    // Starting goes through `setIOProcStarted`, which also wakes a clock that sleeps for lack of
    // IOProcs. Stopping has no fault hook.
    return m_render->setIOProcStarted(device, proc, true) ? status::noError : status::illegalOperation;
}

OSStatus SimAudioHardware::deviceStop(AudioObjectID device, platform::AudioDeviceIOProcID proc)
{
    std::lock_guard lock(m_mutex);
    if (!deviceLocked(device))
        return status::badObject;
    return m_render->setIOProcStarted(device, proc, false) ? status::noError : status::illegalOperation;
}

} // namespace irvo::sim
