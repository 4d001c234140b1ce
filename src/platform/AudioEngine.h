#pragma once

#include "base/Error.h"
#include "platform/AudioHardware.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace irvo::platform {

// The format of a node's bus: 32-bit float, deinterleaved channels.
struct AudioFormat {
    double sampleRate = 0;
    uint32_t channelCount = 0;

    bool operator==(const AudioFormat&) const = default;
};

// One buffer a tap delivers: `channelCount` channels of `frameLength` frames.
// Exactly one of the three channel-data pointers is set, for the buffer's
// sample layout (32-bit float, 16-bit or 32-bit signed integer); the others
// are null. Frame i of a channel is at index i × `stride` (interleaved
// buffers have a stride above 1). Valid only during the tap's call.
struct AudioPCMBuffer {
    const float* const* floatChannelData = nullptr;
    uint32_t channelCount = 0;
    uint32_t frameLength = 0;
    AudioFormat format;
    const int16_t* const* int16ChannelData = nullptr;
    const int32_t* const* int32ChannelData = nullptr;
    uint32_t stride = 1;
};

// Called once per delivered buffer, on a thread of the engine (never the main
// thread), with the buffer and the sample time of its first frame.
using AudioNodeTapBlock = std::function<void(const AudioPCMBuffer& buffer, int64_t sampleTime)>;

// The engine's input node: the capture side of the default input device.
class AudioInputNode {
public:
    virtual ~AudioInputNode() = default;

    // The format the node produces on `bus`; 0 channels when no input device
    // can be used.
    virtual AudioFormat outputFormat(uint32_t bus) const = 0;
    // One tap per bus; installing again replaces the block. `bufferSize` is the
    // requested frames per buffer; `format` is the node's own output format.
    virtual void installTap(uint32_t bus, uint32_t bufferSize, AudioFormat format, AudioNodeTapBlock block) = 0;
    // After this returns the block is never called again (a call in progress
    // on the engine's thread is waited for).
    virtual void removeTap(uint32_t bus) = 0;
};

// An audio engine as the microphone meter uses it: an input node bound to the
// default input device at the engine's creation. An engine may be made, started,
// stopped and destroyed on any thread, by one thread at a time. Destroying an
// engine stops it and removes its taps.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;

    virtual AudioInputNode& inputNode() = 0;
    // The input device the engine captures from; 0 when there was none.
    virtual AudioObjectID inputDevice() const = 0;
    // Starts capture. A failure's message is the system's localised description.
    virtual base::Result<void> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// Makes audio engines for microphone capture. Any thread.
class Microphone {
public:
    virtual ~Microphone() = default;

    virtual std::unique_ptr<AudioEngine> makeEngine() = 0;
};

} // namespace irvo::platform
