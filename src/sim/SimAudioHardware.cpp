/*
 * Simulates the platform's audio hardware layer, where devices, processes and taps are numbered
 * objects whose properties are read and written as raw bytes. valueLocked decides for every object
 * and selector whether a property exists and what it holds. Size queries, reads, settability and
 * writes all build on it, with injected faults checked after existence. State changes go through
 * notify, which posts to matching listener blocks on their run loops. Plugging and unplugging keep
 * the defaults, a replug catalogue and per-UID volume and mute. Methods ending in Locked expect
 * m_mutex held; listeners have their own mutex.
 */
#include "sim/SimAudioHardware.h"

#include "base/RunLoop.h"
#include "sim/SimAudioRender.h"
#include "sim/SimWorkspace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace irvo::sim {

using platform::AudioObjectID;
using platform::OSStatus;
using platform::PropertyAddress;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;

namespace {
    // Selectors whose value differs between a device's input and output sides.
    bool isScoped(uint32_t selector)
    {
        return selector == sel::streamConfiguration || selector == sel::streams || selector == sel::volume
            || selector == sel::mute || selector == sel::balance;
    }

    bool isDirection(uint32_t scope) { return scope == hal::scope::output || scope == hal::scope::input; }

    // A wildcard in the registered or faulted field matches any value.
    bool matches(uint32_t wanted, uint32_t actual) { return wanted == hal::wildcard || wanted == actual; }

    bool addressMatches(const PropertyAddress& registered, const PropertyAddress& changed)
    {
        // The element must match exactly unless the registration used the element wildcard.
        return matches(registered.selector, changed.selector) && matches(registered.scope, changed.scope)
            && (registered.element == hal::wildcardElement || registered.element == changed.element);
    }

    template <class T> std::optional<T> decode(uint32_t size, const void* data)
    {
        // Only an exact size decodes; memcpy reads from a caller buffer that may be unaligned.
        if (size != sizeof(T) || data == nullptr)
            return std::nullopt;
        T value;
        std::memcpy(&value, data, sizeof(T));
        return value;
    }
}

int DeviceDirection::channels() const
{
    // Counts channels across all streams in this direction. For example, streams {2, 2} give 4,
    // and no streams give 0, which rules the direction out as a default.
    int total = 0;
    for (auto count : streams)
        total += int(count);
    return total;
}

// Any scope but input selects output, global included.
DeviceDirection& DeviceSpec::direction(uint32_t scope) { return scope == hal::scope::input ? input : output; }
const DeviceDirection& DeviceSpec::direction(uint32_t scope) const
{
    return scope == hal::scope::input ? input : output;
}

DeviceSpec DeviceSpec::speakers(std::string uid, std::string name, uint32_t transport)
{
    DeviceSpec params;
    params.uid = std::move(uid);
    params.name = std::move(name);
    params.transportType = transport;
    // One stereo output stream, with settable volume at 0.5, mute off and balance at 0.5.
    params.output.streams = {2};
    params.output.volume = SimControl<float> {0.5f, true};
    params.output.mute = SimControl<bool> {false, true};
    params.output.balance = SimControl<float> {0.5f, true};
    return params;
}

DeviceSpec DeviceSpec::passiveOutput(std::string uid, std::string name, uint32_t transport)
{
    DeviceSpec params;
    params.uid = std::move(uid);
    params.name = std::move(name);
    params.transportType = transport;
    // Output only, with no volume, mute or balance control and one fixed rate of 48000.
    params.output.streams = {2};
    params.sampleRates = {{48000, 48000}};
    return params;
}

DeviceSpec DeviceSpec::microphone(std::string uid, std::string name, uint32_t transport)
{
    DeviceSpec params;
    params.uid = std::move(uid);
    params.name = std::move(name);
    params.transportType = transport;
    // One mono input stream with settable volume at 0.75 and no mute or balance.
    params.input.streams = {1};
    params.input.volume = SimControl<float> {0.75f, true};
    return params;
}

DeviceSpec DeviceSpec::privateAggregate(std::string uid, std::string name)
{
    DeviceSpec params;
    params.uid = std::move(uid);
    params.name = std::move(name);
    params.transportType = hal::transport::aggregate;
    params.output.streams = {2};
    params.input.streams = {2};
    // Private devices can never become a default and are not catalogued when unplugged.
    params.isPrivate = true;
    return params;
}

// The value of one property, laid out in the caller's buffer only on a read.
struct SimAudioHardware::Value {
    // Strings and tap descriptions are handed out as newly allocated references the caller owns;
    // buffer lists are laid out only at copy time.
    enum class Kind { fixed, array, string, bufferList, tapDescription };
    Kind kind = Kind::fixed;
    std::vector<std::byte> bytes; // fixed and array values
    size_t elementSize = 0; // arrays
    std::optional<std::string> string; // absent: a null reference
    std::vector<uint32_t> channels; // buffer lists: channels per buffer
    std::optional<platform::TapDescription> tap;

    template <class T> static Value of(T value)
    {
        Value v;
        v.bytes.resize(sizeof(T));
        std::memcpy(v.bytes.data(), &value, sizeof(T));
        return v;
    }
    template <class T> static Value array(const std::vector<T>& values)
    {
        Value v;
        v.kind = Kind::array;
        v.elementSize = sizeof(T);
        v.bytes.resize(values.size() * sizeof(T));
        if (!values.empty())
            std::memcpy(v.bytes.data(), values.data(), v.bytes.size());
        return v;
    }
    static Value text(std::optional<std::string> s)
    {
        Value v;
        v.kind = Kind::string;
        v.string = std::move(s);
        return v;
    }
    static Value buffers(std::vector<uint32_t> channels)
    {
        Value v;
        v.kind = Kind::bufferList;
        v.channels = std::move(channels);
        return v;
    }

    static Value description(platform::TapDescription d)
    {
        Value v;
        v.kind = Kind::tapDescription;
        v.tap = std::move(d);
        return v;
    }

    uint32_t size() const
    {
        // Reference kinds report the size of one pointer, not of the text. A buffer list reports
        // what sizeFor gives for its number of buffers.
        switch (kind) {
        case Kind::tapDescription:
            return uint32_t(sizeof(platform::TapDescriptionRef));
        case Kind::fixed:
        case Kind::array:
            return uint32_t(bytes.size());
        case Kind::string:
            return uint32_t(sizeof(platform::StringRef));
        case Kind::bufferList:
            return uint32_t(platform::AudioBufferList::sizeFor(uint32_t(channels.size())));
        }
        return 0;
    }

    OSStatus copyOut(uint32_t& ioSize, void* out, bool nullString) const
    {
        // A null destination is refused before any kind-specific check.
        if (out == nullptr)
            return status::illegalOperation;
        switch (kind) {
        case Kind::fixed:
            if (ioSize < bytes.size())
                return status::badPropertySize;
            std::memcpy(out, bytes.data(), bytes.size());
            ioSize = uint32_t(bytes.size());
            return status::noError;
        case Kind::array: {
            // Arrays are truncated to the whole elements that fit rather than refused. For
            // example, ioSize 10 with 4-byte IDs copies 2 and sets ioSize to 8, and ioSize 0
            // copies none.
            size_t count = std::min<size_t>(ioSize / elementSize, bytes.size() / elementSize);
            if (count > 0)
                std::memcpy(out, bytes.data(), count * elementSize);
            ioSize = uint32_t(count * elementSize);
            return status::noError;
        }
        case Kind::string: {
            if (ioSize < sizeof(platform::StringRef))
                return status::badPropertySize;
            platform::StringRef ref = nullptr;
            // A nullString fault or an absent string yields a null reference; otherwise the caller
            // gets a new copy.
            if (string && !nullString)
                ref = new std::string(*string);
            std::memcpy(out, &ref, sizeof ref);
            ioSize = uint32_t(sizeof ref);
            return status::noError;
        }
        case Kind::bufferList: {
            auto needed = size();
            if (ioSize < needed)
                return status::badPropertySize;
            // Built in aligned storage, then copied, so the caller's buffer
            // needs no particular alignment.
            std::vector<uint64_t> storage((needed + 7) / 8, 0);
            auto* list = reinterpret_cast<platform::AudioBufferList*>(storage.data());
            list->numberBuffers = uint32_t(channels.size());
            // Each buffer carries only its channel count; its data size is 0 and its data pointer
            // is null.
            for (size_t i = 0; i < channels.size(); ++i)
                list->buffers()[i] = platform::AudioBuffer {channels[i], 0, nullptr};
            std::memcpy(out, storage.data(), needed);
            ioSize = needed;
            return status::noError;
        }
        case Kind::tapDescription: {
            if (ioSize < sizeof(platform::TapDescriptionRef))
                return status::badPropertySize;
            // The caller gets a new copy of the description.
            platform::TapDescriptionRef ref = new platform::TapDescription(*tap);
            std::memcpy(out, &ref, sizeof ref);
            ioSize = uint32_t(sizeof ref);
            return status::noError;
        }
        }
        return status::unspecified;
    }
};

SimAudioHardware::SimAudioHardware(base::RunLoop& mainLoop, SimWorkspace& workspace)
    : m_loop(mainLoop)
    , m_workspace(workspace)
{
    // The renderer shares m_mutex and reads the topology through this callback.
    m_render = std::make_unique<SimAudioRender>(m_mutex, [this] { return topologyLocked(); });
    AudioProcessSpec own;
    own.pid = workspace.ownPID();
    own.bundleID = "app.irvo";
    // The app's own process is registered first, and removeProcessLocked refuses to remove it.
    m_ownProcess = addProcessLocked(std::move(own));
    m_processExited = workspace.processExited().connect([this](int32_t pid) {
        std::lock_guard lock(m_mutex);
        // IDs are collected first because removal erases from m_processes, which would break the
        // loop's iteration.
        std::vector<AudioObjectID> gone;
        for (const auto& process : m_processes) {
            if (process.params.pid == pid)
                gone.push_back(process.id);
        }
        for (auto id : gone)
            removeProcessLocked(id);
    });
}

SimAudioHardware::~SimAudioHardware()
{
    m_render->stopClock();
    // Emptying the registrations makes any block already posted find no live registration, so it
    // returns without being called.
    std::lock_guard lock(m_listeners->mutex);
    m_listeners->registrations.clear();
}

// MARK: Lookup

SimAudioHardware::Device* SimAudioHardware::deviceLocked(AudioObjectID id)
{
    // Linear search over the devices in plug order.
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [id](const Device& d) { return d.id == id; });
    return it == m_devices.end() ? nullptr : &*it;
}

const SimAudioHardware::Device* SimAudioHardware::deviceLocked(AudioObjectID id) const
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [id](const Device& d) { return d.id == id; });
    return it == m_devices.end() ? nullptr : &*it;
}

SimAudioHardware::Process* SimAudioHardware::processLocked(AudioObjectID id)
{
    auto it = std::find_if(m_processes.begin(), m_processes.end(), [id](const Process& p) { return p.id == id; });
    return it == m_processes.end() ? nullptr : &*it;
}

SimAudioHardware::Process* SimAudioHardware::processForPIDLocked(int32_t pid)
{
    auto it
        = std::find_if(m_processes.begin(), m_processes.end(), [pid](const Process& p) { return p.params.pid == pid; });
    return it == m_processes.end() ? nullptr : &*it;
}

const AudioFault* SimAudioHardware::faultLocked(
    AudioObjectID object, const PropertyAddress& address, AudioFault::Operation operation) const
{
    // The first matching fault in m_faults order wins. A fault without an object matches every
    // object, and the address element is not compared.
    for (const auto& [id, fault] : m_faults) {
        if (fault.operation == operation && (!fault.object || *fault.object == object)
            && matches(fault.selector, address.selector) && matches(fault.scope, address.scope))
            return &fault;
    }
    return nullptr;
}

// The current value of a property, or the status that says why there is none.
std::optional<SimAudioHardware::Value> SimAudioHardware::valueLocked(
    AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, OSStatus& result)
{
    result = status::noError;
    auto unknown = [&]() -> std::optional<Value> {
        result = status::unknownProperty;
        return std::nullopt;
    };
    // Only the main element exists; any other element is unknownProperty for every object.
    if (address.element != hal::mainElement)
        return unknown();

    if (object == hal::systemObject) {
        switch (address.selector) {
        case sel::devices: {
            std::vector<AudioObjectID> ids;
            for (const auto& device : m_devices)
                ids.push_back(device.id);
            return Value::array(ids);
        }
        case sel::processes: {
            std::vector<AudioObjectID> ids;
            for (const auto& process : m_processes)
                ids.push_back(process.id);
            return Value::array(ids);
        }
        case sel::defaultOutputDevice:
            return Value::of(m_defaultOutput);
        case sel::defaultInputDevice:
            return Value::of(m_defaultInput);
        case sel::defaultSystemOutputDevice:
            return Value::of(m_systemOutput);
        case sel::translatePIDToProcessObject: {
            // An empty qualifier finds no process instead of failing, and a PID with no audio
            // object also yields unknownObject.
            if (qualifier.empty())
                return Value::of(hal::unknownObject);
            if (qualifier.size() != sizeof(int32_t)) {
                result = status::badPropertySize;
                return std::nullopt;
            }
            int32_t pid = 0;
            std::memcpy(&pid, qualifier.data(), sizeof pid);
            auto* process = processForPIDLocked(pid);
            return Value::of(process ? process->id : hal::unknownObject);
        }
        default:
            return unknown();
        }
    }

    if (auto* device = deviceLocked(object)) {
        const auto& params = device->params;
        if (isScoped(address.selector)) {
            // Scoped selectors need the input or output scope; global is unknownProperty for them.
            if (!isDirection(address.scope))
                return unknown();
            const auto& direction = params.direction(address.scope);
            switch (address.selector) {
            case sel::streamConfiguration:
                return Value::buffers(direction.streams);
            case sel::streams: {
                // Streams are no objects of their own here: their IDs only
                // count them, in a range no other object uses.
                std::vector<AudioObjectID> ids;
                // For example, the second stream of device 5 gets 0x40000502.
                for (size_t i = 0; i < direction.streams.size(); ++i)
                    ids.push_back(0x40000000u | (object << 8) | uint32_t(i + 1));
                return Value::array(ids);
            }
            case sel::volume:
                // A control the device lacks is unknownProperty, not zero.
                return direction.volume ? std::optional(Value::of(direction.volume->value)) : unknown();
            case sel::mute:
                // Mute reads as a 32-bit 1 or 0.
                return direction.mute ? std::optional(Value::of(uint32_t(direction.mute->value ? 1 : 0))) : unknown();
            case sel::balance:
                return direction.balance ? std::optional(Value::of(direction.balance->value)) : unknown();
            }
            return unknown();
        }
        switch (address.selector) {
        case sel::deviceUID:
            return params.uid ? std::optional(Value::text(params.uid)) : unknown();
        case sel::name:
            return params.name ? std::optional(Value::text(params.name)) : unknown();
        case sel::transportType:
            return params.transportType ? std::optional(Value::of(*params.transportType)) : unknown();
        case sel::nominalSampleRate:
            return Value::of(params.sampleRate);
        case sel::availableNominalSampleRates:
            return Value::array(params.sampleRates);
        case sel::bufferFrameSize:
            // A device without its own buffer size reports the renderer's cycle frames.
            return Value::of(m_render->bufferFrameSize(object).value_or(uint32_t(m_render->m_cycleFrames)));
        default:
            return unknown();
        }
    }

    // Taps are looked up after devices and before processes; an ID that is none of these is
    // badObject.
    if (m_render->hasTap(object)) {
        if (address.selector == sel::tapDescription)
            return Value::description(*m_render->tapDescription(object));
        return unknown();
    }

    if (auto* process = processLocked(object)) {
        const auto& params = process->params;
        switch (address.selector) {
        case sel::processPID:
            return Value::of(params.pid);
        case sel::processBundleID:
            return params.bundleID ? std::optional(Value::text(params.bundleID)) : unknown();
        case sel::processIsRunningOutput:
            return Value::of(uint32_t(params.isRunningOutput ? 1 : 0));
        case sel::processIsRunningInput:
            return Value::of(uint32_t(params.isRunningInput ? 1 : 0));
        default:
            return unknown();
        }
    }

    result = status::badObject;
    return std::nullopt;
}

// Whether an existing property may be written; absent when it does not exist.
std::optional<bool> SimAudioHardware::settableLocked(AudioObjectID object, const PropertyAddress& address)
{
    OSStatus result = status::noError;
    // Settability is asked only of properties that exist, which also guarantees the optional
    // control dereferenced below is present.
    if (!valueLocked(object, address, {}, result))
        return std::nullopt;
    // On the system object, only the three default-device selectors can be written.
    if (object == hal::systemObject)
        return address.selector == sel::defaultOutputDevice || address.selector == sel::defaultInputDevice
            || address.selector == sel::defaultSystemOutputDevice;
    if (auto* device = deviceLocked(object)) {
        const auto& direction = device->params.direction(address.scope);
        switch (address.selector) {
        case sel::volume:
            return direction.volume->settable;
        case sel::mute:
            return direction.mute->settable;
        case sel::balance:
            return direction.balance->settable;
        case sel::nominalSampleRate:
            return device->params.sampleRateSettable;
        case sel::bufferFrameSize:
            // The buffer size is writable only on devices the renderer treats as aggregates.
            return m_render->isAggregate(object);
        default:
            return false;
        }
    }
    if (m_render->hasTap(object))
        return address.selector == sel::tapDescription;
    return false;
}

// MARK: The hardware interface

bool SimAudioHardware::hasProperty(AudioObjectID object, const PropertyAddress& address)
{
    std::lock_guard lock(m_mutex);
    OSStatus result = status::noError;
    // The qualifier is ignored here, so translatePIDToProcessObject always exists.
    return valueLocked(object, address, {}, result).has_value();
}

OSStatus SimAudioHardware::getPropertyDataSize(
    AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t& outSize)
{
    std::lock_guard lock(m_mutex);
    OSStatus result = status::noError;
    auto value = valueLocked(object, address, qualifier, result);
    if (!value)
        return result;
    // A nullString fault leaves the reported size alone; any other read fault fails the size query
    // as it fails the read.
    if (auto* fault = faultLocked(object, address, AudioFault::Operation::read); fault && !fault->nullString)
        return fault->status;
    outSize = value->size();
    return status::noError;
}

OSStatus SimAudioHardware::getPropertyData(
    AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t& ioSize,
    void* outData)
{
    std::lock_guard lock(m_mutex);
    OSStatus result = status::noError;
    auto value = valueLocked(object, address, qualifier, result);
    if (!value)
        return result;
    bool nullString = false;
    // A nullString fault on a string hands out a null reference with noError; on any other kind it
    // fails with its status.
    if (auto* fault = faultLocked(object, address, AudioFault::Operation::read)) {
        if (!fault->nullString || value->kind != Value::Kind::string)
            return fault->status;
        nullString = true;
    }
    return value->copyOut(ioSize, outData, nullString);
}

OSStatus SimAudioHardware::isPropertySettable(AudioObjectID object, const PropertyAddress& address, bool& outSettable)
{
    std::lock_guard lock(m_mutex);
    OSStatus result = status::noError;
    if (!valueLocked(object, address, {}, result))
        return result;
    if (auto* fault = faultLocked(object, address, AudioFault::Operation::settable))
        return fault->status;
    outSettable = settableLocked(object, address).value_or(false);
    return status::noError;
}

OSStatus SimAudioHardware::setPropertyData(
    AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t size,
    const void* data)
{
    std::lock_guard lock(m_mutex);
    return writeLocked(object, address, qualifier, size, data);
}

OSStatus SimAudioHardware::writeLocked(
    AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t size,
    const void* data)
{
    OSStatus result = status::noError;
    // Checks run in a fixed order: existence, then an injected write fault, then settability, and
    // only then the data's size.
    if (!valueLocked(object, address, qualifier, result))
        return result;
    if (auto* fault = faultLocked(object, address, AudioFault::Operation::write))
        return fault->status;
    if (!settableLocked(object, address).value_or(false))
        return status::illegalOperation;

    if (object == hal::systemObject) {
        // The new default must be an existing, non-private device with channels on that side;
        // otherwise the write fails with badDevice.
        auto id = decode<AudioObjectID>(size, data);
        if (!id)
            return status::badPropertySize;
        auto* device = deviceLocked(*id);
        if (!device || !canBeDefaultLocked(address.selector, *device))
            return status::badDevice;
        // Writing the current default output to the system output makes it follow later default
        // changes; any other device pins it. With default output 7, writing 7 follows and writing
        // 9 stays at 9.
        if (address.selector == sel::defaultSystemOutputDevice)
            m_systemFollowsDefault = *id == m_defaultOutput;
        setDefaultLocked(address.selector, *id);
        return status::noError;
    }

    if (m_render->hasTap(object)) {
        auto ref = decode<platform::TapDescriptionRef>(size, data);
        if (!ref)
            return status::badPropertySize;
        // A null description reference is refused.
        if (!*ref)
            return status::illegalOperation;
        m_render->setTapDescription(object, **ref);
        return status::noError;
    }

    auto* device = deviceLocked(object);
    if (!device)
        return status::badObject;
    switch (address.selector) {
    case sel::volume:
    case sel::balance: {
        auto value = decode<float>(size, data);
        if (!value)
            return status::badPropertySize;
        // NaN and infinities are refused here; finite values are clamped to 0–1 in
        // setControlLocked.
        if (!std::isfinite(*value))
            return status::illegalOperation;
        setControlLocked(*device, address.selector, address.scope, *value);
        return status::noError;
    }
    case sel::mute: {
        auto value = decode<uint32_t>(size, data);
        if (!value)
            return status::badPropertySize;
        // Any nonzero value mutes.
        setControlLocked(*device, address.selector, address.scope, *value != 0 ? 1.0f : 0.0f);
        return status::noError;
    }
    case sel::nominalSampleRate: {
        auto value = decode<double>(size, data);
        if (!value)
            return status::badPropertySize;
        // A rate outside every available range is unsupportedFormat.
        return setSampleRateLocked(*device, *value) ? status::noError : status::unsupportedFormat;
    }
    case sel::bufferFrameSize: {
        auto value = decode<uint32_t>(size, data);
        if (!value)
            return status::badPropertySize;
        return m_render->setBufferFrameSize(object, *value) ? status::noError : status::unsupportedFormat;
    }
    default:
        return status::illegalOperation;
    }
}

// MARK: Listeners

OSStatus SimAudioHardware::addPropertyListener(
    AudioObjectID object, const PropertyAddress& address, base::RunLoop& queue,
    platform::PropertyListenerBlockRef block)
{
    // A null block is refused. The object must exist now, but the address is not checked, so a
    // listener can wait for a property the object lacks.
    if (!block)
        return status::illegalOperation;
    {
        std::lock_guard lock(m_mutex);
        if (object != hal::systemObject && !deviceLocked(object) && !processLocked(object) && !m_render->hasTap(object))
            return status::badObject;
    }
    // m_mutex is released before this lock is taken, so the two locks don't nest here.
    std::lock_guard lock(m_listeners->mutex);
    // Duplicates are kept, and each is called on a matching change.
    m_listeners->registrations.push_back({object, address, &queue, std::move(block)});
    return status::noError;
}

OSStatus SimAudioHardware::removePropertyListener(
    AudioObjectID object, const PropertyAddress& address, base::RunLoop& queue,
    const platform::PropertyListenerBlockRef& block)
{
    std::lock_guard lock(m_listeners->mutex);
    auto& list = m_listeners->registrations;
    // Matches the block by identity and removes only the first match.
    auto it = std::find_if(list.begin(), list.end(), [&](const Registration& r) {
        return r.object == object && r.address == address && r.queue == &queue && r.block == block;
    });
    if (it == list.end())
        return status::illegalOperation;
    list.erase(it);
    return status::noError;
}

size_t SimAudioHardware::listenerCount() const
{
    std::lock_guard lock(m_listeners->mutex);
    return m_listeners->registrations.size();
}

size_t SimAudioHardware::listenerCount(AudioObjectID object, const PropertyAddress& address) const
{
    std::lock_guard lock(m_listeners->mutex);
    // Counts registrations with exactly this address; wildcard registrations that would match it
    // are not counted.
    return size_t(
        std::count_if(m_listeners->registrations.begin(), m_listeners->registrations.end(), [&](const Registration& r) {
            return r.object == object && r.address == address;
        }));
}

// Posts one call to every matching registration. At delivery the registration
// must still exist: a block removed in between is not called.
void SimAudioHardware::notify(AudioObjectID object, PropertyAddress changed)
{
    // Every notified change also marks the renderer dirty.
    if (m_render)
        m_render->markDirty();
    // Targets are copied out under the listener lock and posted after releasing it, so no run loop
    // is touched while it is held.
    std::vector<Registration> targets;
    {
        std::lock_guard lock(m_listeners->mutex);
        for (const auto& r : m_listeners->registrations) {
            if (r.object == object && addressMatches(r.address, changed))
                targets.push_back(r);
        }
    }
    for (auto& target : targets) {
        std::weak_ptr<Listeners> weakListeners = m_listeners;
        std::weak_ptr<const platform::PropertyListenerBlock> weakBlock = target.block;
        // The closure keeps only weak references, so a pending call keeps neither the listener
        // list nor the block alive. The block receives the changed address, not the registered
        // one, which may hold wildcards.
        target.queue->post([weakListeners, weakBlock, object, registered = target.address, changed] {
            auto listeners = weakListeners.lock();
            auto block = weakBlock.lock();
            if (!listeners || !block)
                return;
            {
                std::lock_guard lock(listeners->mutex);
                auto& list = listeners->registrations;
                // A registration removed before delivery stops the call; it is matched by object,
                // registered address and block.
                bool live = std::any_of(list.begin(), list.end(), [&](const Registration& r) {
                    return r.object == object && r.address == registered && r.block == block;
                });
                if (!live)
                    return;
            }
            (*block)(1, &changed);
        });
    }
}

// MARK: Devices

platform::AudioObjectID SimAudioHardware::plug(DeviceSpec params, bool becomeDefault)
{
    std::lock_guard lock(m_mutex);
    return plugLocked(std::move(params), becomeDefault);
}

platform::AudioObjectID SimAudioHardware::plugLocked(DeviceSpec params, bool becomeDefault)
{
    if (params.uid) {
        // A connected device leaves the catalogue, so replug finds nothing for its UID until it is
        // unplugged.
        m_catalogue.erase(*params.uid);
        if (auto kept = m_kept.find(*params.uid); kept != m_kept.end()) {
            // Volume and mute remembered from this UID's last unplug override the spec's, but only
            // for controls the new spec has.
            auto restore = [](DeviceDirection& direction, std::optional<float> volume, std::optional<bool> mute) {
                if (direction.volume && volume)
                    direction.volume->value = *volume;
                if (direction.mute && mute)
                    direction.mute->value = *mute;
            };
            restore(params.output, kept->second.outputVolume, kept->second.outputMute);
            restore(params.input, kept->second.inputVolume, kept->second.inputMute);
        }
    }
    // Devices and processes draw IDs from one counter, so an ID names a single object.
    auto id = m_nextID++;
    m_devices.push_back({id, std::move(params)});
    notify(hal::systemObject, {sel::devices, hal::scope::global, hal::mainElement});

    const auto& device = m_devices.back();
    for (auto selector : {sel::defaultOutputDevice, sel::defaultInputDevice}) {
        if (!canBeDefaultLocked(selector, device))
            continue;
        // A new device becomes default output or input when asked or when that default is unset.
        if (becomeDefault || defaultDevice(selector) == hal::unknownObject)
            setDefaultLocked(selector, id);
    }
    // The system output is set directly only when unset; otherwise it moves only by following the
    // default output.
    if (m_systemOutput == hal::unknownObject && canBeDefaultLocked(sel::defaultSystemOutputDevice, device))
        setDefaultLocked(sel::defaultSystemOutputDevice, id);
    return id;
}

std::optional<platform::AudioObjectID> SimAudioHardware::replug(const std::string& uid, bool becomeDefault)
{
    std::lock_guard lock(m_mutex);
    auto it = m_catalogue.find(uid);
    if (it == m_catalogue.end())
        return std::nullopt;
    // Copied because plugLocked erases this catalogue entry, which would destroy the spec it
    // reads.
    auto params = it->second;
    return plugLocked(std::move(params), becomeDefault);
}

void SimAudioHardware::addToCatalogue(DeviceSpec params)
{
    std::lock_guard lock(m_mutex);
    // Specs without a UID are dropped, and a UID already catalogued is replaced.
    if (params.uid)
        m_catalogue[*params.uid] = std::move(params);
}

bool SimAudioHardware::unplug(AudioObjectID device)
{
    std::lock_guard lock(m_mutex);
    return unplugLocked(device);
}

bool SimAudioHardware::unplug(const std::string& uid)
{
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        // Returns at once because unplugLocked erases from the vector being iterated.
        if (device.params.uid == uid)
            return unplugLocked(device.id);
    }
    return false;
}

bool SimAudioHardware::unplugLocked(AudioObjectID id)
{
    auto it = std::find_if(m_devices.begin(), m_devices.end(), [id](const Device& d) { return d.id == id; });
    if (it == m_devices.end())
        return false;
    // Moved out before the erase, which would destroy it.
    auto params = std::move(it->params);
    m_devices.erase(it);
    m_render->removeDevice(id);
    if (params.uid) {
        Kept kept;
        if (params.output.volume)
            kept.outputVolume = params.output.volume->value;
        if (params.output.mute)
            kept.outputMute = params.output.mute->value;
        if (params.input.volume)
            kept.inputVolume = params.input.volume->value;
        if (params.input.mute)
            kept.inputMute = params.input.mute->value;
        // Each unplug overwrites the remembered controls for the UID; a control the device lacked
        // is remembered as absent.
        m_kept[*params.uid] = kept;
        // Non-private devices return to the catalogue so replug can bring them back.
        if (!params.isPrivate)
            m_catalogue[*params.uid] = params;
    }
    notify(hal::systemObject, {sel::devices, hal::scope::global, hal::mainElement});

    // The default output is replaced before the system output check, so a following system output
    // has already moved with it. With built-in 3 and USB 5, and both defaults on 5, unplugging 5
    // moves both to 3.
    if (m_defaultOutput == id)
        setDefaultLocked(sel::defaultOutputDevice, chooseDefaultLocked(sel::defaultOutputDevice));
    if (m_defaultInput == id)
        setDefaultLocked(sel::defaultInputDevice, chooseDefaultLocked(sel::defaultInputDevice));
    // A system output pinned to the unplugged device falls back to following the default output.
    if (m_systemOutput == id) {
        m_systemFollowsDefault = true;
        setDefaultLocked(sel::defaultSystemOutputDevice, m_defaultOutput);
    }
    return true;
}

std::optional<platform::AudioObjectID> SimAudioHardware::deviceID(const std::string& uid) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& device : m_devices) {
        if (device.params.uid == uid)
            return device.id;
    }
    return std::nullopt;
}

std::vector<platform::AudioObjectID> SimAudioHardware::deviceIDs() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioObjectID> ids;
    for (const auto& device : m_devices)
        ids.push_back(device.id);
    return ids;
}

std::optional<DeviceSpec> SimAudioHardware::device(AudioObjectID id) const
{
    std::lock_guard lock(m_mutex);
    if (auto* device = deviceLocked(id))
        return device->params;
    return std::nullopt;
}

bool SimAudioHardware::setControlLocked(Device& device, uint32_t selector, uint32_t scope, float value)
{
    auto& direction = device.params.direction(scope);
    bool changed = false;
    if (selector == sel::volume && direction.volume) {
        // Volume and balance are clamped to 0–1, so 1.5 becomes 1.0.
        value = std::clamp(value, 0.0f, 1.0f);
        changed = direction.volume->value != value;
        direction.volume->value = value;
    } else if (selector == sel::balance && direction.balance) {
        value = std::clamp(value, 0.0f, 1.0f);
        changed = direction.balance->value != value;
        direction.balance->value = value;
    } else if (selector == sel::mute && direction.mute) {
        bool muted = value != 0;
        changed = direction.mute->value != muted;
        direction.mute->value = muted;
    } else {
        // Returns false only when the device lacks this control; an unchanged value still returns
        // true but notifies nobody.
        return false;
    }
    if (changed)
        notify(device.id, {selector, scope, hal::mainElement});
    return true;
}

bool SimAudioHardware::setSampleRateLocked(Device& device, double rate)
{
    // The rate must fall within one of the available ranges. For example, a range of 44100–48000
    // accepts 46000 and refuses 96000.
    bool available = std::any_of(
        device.params.sampleRates.begin(), device.params.sampleRates.end(),
        [rate](const platform::AudioValueRange& r) { return rate >= r.minimum && rate <= r.maximum; });
    if (!available || !std::isfinite(rate))
        return false;
    if (device.params.sampleRate != rate) {
        device.params.sampleRate = rate;
        notify(device.id, {sel::nominalSampleRate, hal::scope::global, hal::mainElement});
    }
    return true;
}

bool SimAudioHardware::changeVolume(AudioObjectID id, uint32_t scope, float volume)
{
    std::lock_guard lock(m_mutex);
    auto* device = deviceLocked(id);
    // Drivers take only the input or output scope and finite values.
    return device && isDirection(scope) && std::isfinite(volume)
        && setControlLocked(*device, sel::volume, scope, volume);
}

bool SimAudioHardware::changeMute(AudioObjectID id, uint32_t scope, bool muted)
{
    std::lock_guard lock(m_mutex);
    auto* device = deviceLocked(id);
    return device && isDirection(scope) && setControlLocked(*device, sel::mute, scope, muted ? 1.0f : 0.0f);
}

bool SimAudioHardware::changeBalance(AudioObjectID id, uint32_t scope, float balance)
{
    std::lock_guard lock(m_mutex);
    auto* device = deviceLocked(id);
    return device && isDirection(scope) && std::isfinite(balance)
        && setControlLocked(*device, sel::balance, scope, balance);
}

bool SimAudioHardware::changeSampleRate(AudioObjectID id, double rate)
{
    std::lock_guard lock(m_mutex);
    auto* device = deviceLocked(id);
    return device && setSampleRateLocked(*device, rate);
}

// MARK: Defaults

platform::AudioObjectID SimAudioHardware::defaultDevice(uint32_t selector) const
{
    std::lock_guard lock(m_mutex);
    if (selector == sel::defaultOutputDevice)
        return m_defaultOutput;
    if (selector == sel::defaultInputDevice)
        return m_defaultInput;
    if (selector == sel::defaultSystemOutputDevice)
        return m_systemOutput;
    return hal::unknownObject;
}

bool SimAudioHardware::userSetDefault(uint32_t selector, AudioObjectID id)
{
    std::lock_guard lock(m_mutex);
    auto* device = deviceLocked(id);
    if (!device || !canBeDefaultLocked(selector, *device))
        return false;
    // Follows the same rule as a write to the system object: the system output follows the default
    // output only when set to it.
    if (selector == sel::defaultSystemOutputDevice)
        m_systemFollowsDefault = id == m_defaultOutput;
    setDefaultLocked(selector, id);
    return true;
}

bool SimAudioHardware::canBeDefaultLocked(uint32_t selector, const Device& device) const
{
    // Private devices never become defaults, and a device needs channels on the side the selector
    // names.
    if (device.params.isPrivate)
        return false;
    if (selector == sel::defaultInputDevice)
        return device.params.input.channels() > 0;
    if (selector == sel::defaultOutputDevice || selector == sel::defaultSystemOutputDevice)
        return device.params.output.channels() > 0;
    return false;
}

platform::AudioObjectID SimAudioHardware::chooseDefaultLocked(uint32_t selector) const
{
    // Built-in devices are preferred, then the first eligible device in plug order; with none
    // eligible, the result is unknownObject.
    for (const auto& device : m_devices) {
        if (device.params.transportType == hal::transport::builtIn && canBeDefaultLocked(selector, device))
            return device.id;
    }
    for (const auto& device : m_devices) {
        if (canBeDefaultLocked(selector, device))
            return device.id;
    }
    return hal::unknownObject;
}

bool SimAudioHardware::setDefaultLocked(uint32_t selector, AudioObjectID id)
{
    // Any selector other than output or input writes the system output slot.
    auto& slot = selector == sel::defaultOutputDevice ? m_defaultOutput
        : selector == sel::defaultInputDevice         ? m_defaultInput
                                                      : m_systemOutput;
    // Listeners hear only real changes.
    if (slot != id) {
        slot = id;
        notify(hal::systemObject, {selector, hal::scope::global, hal::mainElement});
    }
    // While the system output follows, every default output write is passed on to it, writes that
    // change nothing included.
    if (selector == sel::defaultOutputDevice && m_systemFollowsDefault)
        setDefaultLocked(sel::defaultSystemOutputDevice, id);
    return true;
}

// MARK: Processes

platform::AudioObjectID SimAudioHardware::addProcess(AudioProcessSpec params)
{
    std::lock_guard lock(m_mutex);
    return addProcessLocked(std::move(params));
}

platform::AudioObjectID SimAudioHardware::addProcessLocked(AudioProcessSpec params)
{
    auto id = m_nextID++;
    m_processes.push_back({id, std::move(params)});
    notify(hal::systemObject, {sel::processes, hal::scope::global, hal::mainElement});
    return id;
}

bool SimAudioHardware::removeProcess(AudioObjectID process)
{
    std::lock_guard lock(m_mutex);
    return removeProcessLocked(process);
}

bool SimAudioHardware::removeProcessLocked(AudioObjectID id)
{
    auto it = std::find_if(m_processes.begin(), m_processes.end(), [id](const Process& p) { return p.id == id; });
    // The app's own process object is never removed.
    if (it == m_processes.end() || id == m_ownProcess)
        return false;
    m_processes.erase(it);
    notify(hal::systemObject, {sel::processes, hal::scope::global, hal::mainElement});
    return true;
}

std::optional<platform::AudioObjectID>
SimAudioHardware::setRunningOutput(int32_t pid, bool running, std::optional<TestSignal> signal)
{
    std::lock_guard lock(m_mutex);
    return setProcessFlagLocked(pid, sel::processIsRunningOutput, running, std::move(signal));
}

std::optional<platform::AudioObjectID> SimAudioHardware::setRunningInput(int32_t pid, bool running)
{
    std::lock_guard lock(m_mutex);
    return setProcessFlagLocked(pid, sel::processIsRunningInput, running, std::nullopt);
}

std::optional<platform::AudioObjectID>
SimAudioHardware::setProcessFlagLocked(int32_t pid, uint32_t selector, bool running, std::optional<TestSignal> signal)
{
    auto* process = processForPIDLocked(pid);
    // Only processes the workspace knows get an object; an unknown PID returns nullopt and changes
    // nothing.
    if (!process) {
        // A running process gets its audio object on its first use of audio.
        auto* info = m_workspace.process(pid);
        if (!info)
            return std::nullopt;
        AudioProcessSpec params;
        params.pid = pid;
        params.bundleID = info->bundleIdentifier;
        auto id = addProcessLocked(std::move(params));
        process = processLocked(id);
    }
    // A new signal replaces the old one and marks the renderer dirty even if the flag stays the
    // same; no signal keeps the old one.
    if (signal) {
        process->params.signal = std::move(signal);
        m_render->markDirty();
    }
    auto& flag
        = selector == sel::processIsRunningOutput ? process->params.isRunningOutput : process->params.isRunningInput;
    // Notifies only when the flag actually flips.
    if (flag != running) {
        flag = running;
        notify(process->id, {selector, hal::scope::global, hal::mainElement});
    }
    return process->id;
}

std::optional<platform::AudioObjectID> SimAudioHardware::processObject(int32_t pid) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& process : m_processes) {
        if (process.params.pid == pid)
            return process.id;
    }
    return std::nullopt;
}

std::optional<AudioProcessSpec> SimAudioHardware::process(AudioObjectID id) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& process : m_processes) {
        if (process.id == id)
            return process.params;
    }
    return std::nullopt;
}

std::vector<platform::AudioObjectID> SimAudioHardware::processObjects() const
{
    std::lock_guard lock(m_mutex);
    std::vector<AudioObjectID> ids;
    for (const auto& process : m_processes)
        ids.push_back(process.id);
    return ids;
}

// MARK: Faults

int SimAudioHardware::injectFault(AudioFault fault)
{
    std::lock_guard lock(m_mutex);
    // Fault IDs come from their own counter, so clearFault removes exactly the fault it was given.
    auto id = m_nextFault++;
    m_faults.emplace(id, std::move(fault));
    return id;
}

void SimAudioHardware::clearFault(int id)
{
    std::lock_guard lock(m_mutex);
    m_faults.erase(id);
}

void SimAudioHardware::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

int SimAudioHardware::failProcessLookup(OSStatus failure)
{
    // Fails every PID-to-process lookup read, for any scope, with the given status; the size query
    // fails the same way.
    return injectFault(
        {hal::systemObject, sel::translatePIDToProcessObject, hal::wildcard, AudioFault::Operation::read, failure,
         false});
}

} // namespace irvo::sim
