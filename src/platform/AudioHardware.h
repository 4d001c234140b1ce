#pragma once

#include "base/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace irvo::base {
class RunLoop;
class SerialQueue;
}

namespace irvo::platform {

using AudioObjectID = uint32_t;
using OSStatus = int32_t;

// A four-character code as the Mac packs it: the first character in the high byte.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8)
        | uint32_t(uint8_t(code[3]));
}
// "'dev#'" for a printable code, else the decimal number (for logs and test messages).
std::string fourCCString(uint32_t code);

// One property of an audio object.
struct PropertyAddress {
    uint32_t selector = 0;
    uint32_t scope = 0;
    uint32_t element = 0;

    bool operator==(const PropertyAddress&) const = default;
};

// One (minimum, maximum) range, as in 'nsr#'.
struct AudioValueRange {
    double minimum = 0;
    double maximum = 0;
};

// One buffer of a buffer list: its channel count, and for audio data its bytes.
struct AudioBuffer {
    uint32_t numberChannels = 0;
    uint32_t dataByteSize = 0;
    void* data = nullptr;
};

// A buffer list as the Mac lays it out in memory: the buffer count, then that
// many `AudioBuffer` records. It is only ever handled through a byte block of
// `sizeFor(n)` bytes; 'slay' answers with one (the buffers carry no data).
struct AudioBufferList {
    uint32_t numberBuffers = 0;

    static constexpr size_t bufferOffset
        = alignof(AudioBuffer) > sizeof(uint32_t) ? alignof(AudioBuffer) : sizeof(uint32_t);
    static constexpr size_t sizeFor(uint32_t buffers) { return bufferOffset + size_t(buffers) * sizeof(AudioBuffer); }
    AudioBuffer* buffers() { return reinterpret_cast<AudioBuffer*>(reinterpret_cast<std::byte*>(this) + bufferOffset); }
    const AudioBuffer* buffers() const
    {
        return reinterpret_cast<const AudioBuffer*>(reinterpret_cast<const std::byte*>(this) + bufferOffset);
    }
};

// A string property ('uid ', 'lnam', 'pbid') holds one pointer-size reference.
// A successful read stores a newly made string, or null, in the caller's
// buffer, and the caller owns it: adopt it at once.
using StringRef = const std::string*;
inline std::unique_ptr<const std::string> adoptString(StringRef ref) { return std::unique_ptr<const std::string>(ref); }

// The codes of the hardware abstraction layer, as the Mac names them.
namespace hal {
    inline constexpr AudioObjectID unknownObject = 0;
    inline constexpr AudioObjectID systemObject = 1;
    inline constexpr uint32_t mainElement = 0;
    inline constexpr uint32_t wildcard = 0x2A2A2A2A; // '****': any selector or scope
    inline constexpr uint32_t wildcardElement = 0xFFFFFFFF;

    namespace scope {
        inline constexpr uint32_t global = fourCC("glob");
        inline constexpr uint32_t output = fourCC("outp");
        inline constexpr uint32_t input = fourCC("inpt");
    }

    namespace selector {
        // System object.
        inline constexpr uint32_t devices = fourCC("dev#");
        inline constexpr uint32_t defaultOutputDevice = fourCC("dOut");
        inline constexpr uint32_t defaultInputDevice = fourCC("dIn ");
        inline constexpr uint32_t defaultSystemOutputDevice = fourCC("sOut");
        inline constexpr uint32_t processes = fourCC("prs#");
        inline constexpr uint32_t translatePIDToProcessObject = fourCC("id2p"); // qualifier: the pid (signed 32-bit)
        // Devices.
        inline constexpr uint32_t deviceUID = fourCC("uid ");
        inline constexpr uint32_t name = fourCC("lnam");
        inline constexpr uint32_t transportType = fourCC("tran");
        inline constexpr uint32_t streamConfiguration = fourCC("slay");
        inline constexpr uint32_t streams = fourCC("stm#"); // the stream objects of a direction
        inline constexpr uint32_t volume = fourCC("vmvc");
        inline constexpr uint32_t mute = fourCC("mute");
        inline constexpr uint32_t balance = fourCC("vmbc");
        inline constexpr uint32_t nominalSampleRate = fourCC("nsrt");
        inline constexpr uint32_t availableNominalSampleRates = fourCC("nsr#");
        inline constexpr uint32_t bufferFrameSize = fourCC("fsiz");
        // Processes.
        inline constexpr uint32_t processPID = fourCC("ppid");
        inline constexpr uint32_t processBundleID = fourCC("pbid");
        inline constexpr uint32_t processIsRunningOutput = fourCC("piro");
        inline constexpr uint32_t processIsRunningInput = fourCC("piri");
        // Taps.
        inline constexpr uint32_t tapDescription = fourCC("tdsc");
    }

    namespace transport {
        inline constexpr uint32_t builtIn = fourCC("bltn");
        inline constexpr uint32_t aggregate = fourCC("grup");
        inline constexpr uint32_t autoAggregate = fourCC("fgrp");
        inline constexpr uint32_t virtualDevice = fourCC("virt");
        inline constexpr uint32_t pci = fourCC("pci ");
        inline constexpr uint32_t usb = fourCC("usb ");
        inline constexpr uint32_t fireWire = fourCC("1394");
        inline constexpr uint32_t bluetooth = fourCC("blue");
        inline constexpr uint32_t bluetoothLE = fourCC("blea");
        inline constexpr uint32_t hdmi = fourCC("hdmi");
        inline constexpr uint32_t displayPort = fourCC("dprt");
        inline constexpr uint32_t airPlay = fourCC("airp");
        inline constexpr uint32_t avb = fourCC("eavb");
        inline constexpr uint32_t thunderbolt = fourCC("thun");
        inline constexpr uint32_t continuityWired = fourCC("ccwd");
        inline constexpr uint32_t continuityWireless = fourCC("ccwl");
    }

    namespace status {
        inline constexpr OSStatus noError = 0;
        inline constexpr OSStatus notRunning = OSStatus(fourCC("stop"));
        inline constexpr OSStatus unspecified = OSStatus(fourCC("what"));
        inline constexpr OSStatus unknownProperty = OSStatus(fourCC("who?"));
        inline constexpr OSStatus badPropertySize = OSStatus(fourCC("!siz"));
        inline constexpr OSStatus illegalOperation = OSStatus(fourCC("nope"));
        inline constexpr OSStatus badObject = OSStatus(fourCC("!obj"));
        inline constexpr OSStatus badDevice = OSStatus(fourCC("!dev"));
        inline constexpr OSStatus unsupportedOperation = OSStatus(fourCC("unop"));
        inline constexpr OSStatus unsupportedFormat = OSStatus(fourCC("!dat"));
        inline constexpr OSStatus permissions = OSStatus(fourCC("!hog"));
    }
}

// What a process tap captures, how, and what becomes of the captured sound.
// The description is a reference object on the Mac: the 'tdsc' property of a
// tap holds one reference (8 bytes). A write passes a `TapDescriptionRef` to
// the caller's description, which the hardware copies; a read stores a newly
// made copy, which the caller owns (adopt it at once).
struct TapDescription {
    enum class MuteBehavior : uint32_t {
        unmuted = 0, // the captured processes stay audible on their device
        muted = 1, // muted on their device while the tap exists
        mutedWhenTapped = 2, // muted on their device while the tap is read
    };

    // Without `isExclusive`: exactly these processes. With it: everything
    // except these.
    std::vector<AudioObjectID> processes;
    bool isExclusive = false;
    bool isMixdown = true; // mixed down to the channels of the tap stream
    bool isMono = false; // one channel; otherwise stereo
    // Where an exclusive tap listens: one stream of one device. Absent: the
    // process lists alone decide.
    std::optional<std::string> deviceUID;
    std::optional<int> stream;
    std::string uuid; // upper-case text form; aggregate devices name their taps by it
    std::string name;
    MuteBehavior muteBehavior = MuteBehavior::unmuted;
    bool isPrivate = false;

    // A stereo mix-down of exactly `processes`.
    static TapDescription stereoMixdown(std::vector<AudioObjectID> processes);
    // Everything that plays on `stream` of the device `deviceUID`, except `processes`.
    static TapDescription excluding(std::vector<AudioObjectID> processes, std::string deviceUID, int stream);

    bool operator==(const TapDescription&) const = default;
};
using TapDescriptionRef = const TapDescription*;
inline std::unique_ptr<const TapDescription> adoptTapDescription(TapDescriptionRef ref)
{
    return std::unique_ptr<const TapDescription>(ref);
}

// The time of one audio cycle: its first frame on the device's sample clock,
// and the host time (nanoseconds of uptime) it stands for.
struct AudioTimeStamp {
    double sampleTime = 0;
    uint64_t hostTime = 0;
};

// An IOProc registered on a device; never 0.
using AudioDeviceIOProcID = uint64_t;

// The block an IOProc runs once per cycle: the time now, the input data (the
// device's input streams, then on an aggregate device one stream per tap, the
// last buffer last; interleaved 32-bit floats) with its time, and the output
// buffers to fill (the main sub-device's output streams, zeroed before the
// call) with their time. It runs on the IOProc's serial queue and is a
// real-time callback: no allocation, no lock, no logging, no call into the
// hardware.
using AudioDeviceIOBlock = std::function<void(
    const AudioTimeStamp* now, const AudioBufferList* inputData, const AudioTimeStamp* inputTime,
    AudioBufferList* outputData, const AudioTimeStamp* outputTime)>;

// The block a property listener registers. It receives the changed addresses
// (count and list). Core Audio matches a registration by the block's identity,
// so the block travels as a shared pointer and removal passes the same one.
using PropertyListenerBlock = std::function<void(uint32_t count, const PropertyAddress* addresses)>;
using PropertyListenerBlockRef = std::shared_ptr<const PropertyListenerBlock>;

// The Core Audio hardware abstraction layer as the app calls it: objects (the
// system object 1, devices, processes) with properties addressed by selector,
// scope and element, read and written as raw bytes with a status result.
//
// Values: fixed-size numbers in host order (u32 identifiers and codes, i32
// pids, f32 volumes, f64 rates); arrays of those; `AudioValueRange` arrays;
// an `AudioBufferList` block for stream configurations; a `StringRef` for
// strings. A read into a buffer too small for a fixed-size value fails with
// '!siz'; an array read copies as many whole elements as fit and reports the
// bytes written in `ioSize`.
//
// Failures are statuses: 'who?' for a property the object lacks, '!obj' for an
// unknown object, 'nope' for a write to a read-only property, and whatever the
// device answers. Nothing throws.
//
// Listeners: a block added for (object, address, queue) is called on that
// queue, asynchronously, after each real change of the property (a write of an
// equal value changes nothing and calls nobody). Removal takes the same object,
// address, queue and block; after it returns the block is never called again.
//
// Threading: callable from any thread; the app calls it on the main thread.
//
// The render path: a process tap is made from a `TapDescription`; a private
// aggregate device from a dictionary ("name", "uid", "master", "private",
// "stacked", "tapautostart", "subdevices" [{"uid"}], "taps" [{"uid", "drift"}])
// and appears in 'dev#' like any device; an IOProc runs a block on a serial
// queue once per cycle between `deviceStart` and `deviceStop`. When
// `deviceStop` returns no cycle of that IOProc is running or will start, so
// the owner may then destroy the IOProc and, after that, its queue; the queue
// must outlive the IOProc. Destroying an aggregate device destroys its
// IOProcs. A tap's 'tdsc' can be rewritten while it runs.
class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    virtual bool hasProperty(AudioObjectID object, const PropertyAddress& address) = 0;
    virtual OSStatus getPropertyDataSize(
        AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t& outSize)
        = 0;
    virtual OSStatus getPropertyData(
        AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t& ioSize,
        void* outData)
        = 0;
    virtual OSStatus isPropertySettable(AudioObjectID object, const PropertyAddress& address, bool& outSettable) = 0;
    virtual OSStatus setPropertyData(
        AudioObjectID object, const PropertyAddress& address, std::span<const std::byte> qualifier, uint32_t size,
        const void* data)
        = 0;

    virtual OSStatus addPropertyListener(
        AudioObjectID object, const PropertyAddress& address, base::RunLoop& queue, PropertyListenerBlockRef block)
        = 0;
    virtual OSStatus removePropertyListener(
        AudioObjectID object, const PropertyAddress& address, base::RunLoop& queue,
        const PropertyListenerBlockRef& block)
        = 0;

    virtual OSStatus createProcessTap(const TapDescription& description, AudioObjectID& outTap) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;
    virtual OSStatus createAggregateDevice(const base::Dictionary& description, AudioObjectID& outDevice) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;
    virtual OSStatus createIOProcIDWithBlock(
        AudioObjectID device, base::SerialQueue& queue, AudioDeviceIOBlock block, AudioDeviceIOProcID& outProc)
        = 0;
    virtual OSStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus deviceStart(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
    virtual OSStatus deviceStop(AudioObjectID device, AudioDeviceIOProcID proc) = 0;
};

} // namespace irvo::platform
