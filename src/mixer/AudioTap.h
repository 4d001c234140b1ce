#pragma once

#include "audio/CoreAudioError.h"
#include "mixer/TapDSP.h"
#include "platform/AudioHardware.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class SerialQueue;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Takes over the sound of a set of processes and plays it again, through a
// `TapDSP`, on one output device. It owns three Core Audio objects that live
// and die together: a process tap that captures the processes and mutes them
// on their own device while it runs, a private aggregate device whose only
// sub-device is the output and whose only tap is that process tap, and an
// IOProc on the aggregate that runs the DSP once per cycle on a serial queue
// of the tap's own ("app.irvo.tap", user-interactive).
//
// Main thread, except the IOProc block, which touches only the DSP. A tap
// that fails to start releases what it made; a torn-down tap is never
// restarted: the owner builds a new one.
class AudioTap {
public:
    // What a tap captures.
    struct Source {
        enum class Kind {
            processes, // exactly these processes, as a stereo mix-down
            device, // everything on stream 0 of the output device except these processes
        };
        Kind kind = Kind::processes;
        std::vector<platform::AudioObjectID> objects;

        static Source processes(std::vector<platform::AudioObjectID> objects)
        {
            return {Kind::processes, std::move(objects)};
        }
        static Source device(std::vector<platform::AudioObjectID> excluding)
        {
            return {Kind::device, std::move(excluding)};
        }
        bool operator==(const Source&) const = default;
    };

    static constexpr double fallbackSampleRate = 48000;

    // Builds and starts the tap with its DSP at `current` (unity for a first
    // tap), gliding to `gain`. On the first failing step the error carries
    // that step's status and context, and everything already made is destroyed.
    static std::expected<std::unique_ptr<AudioTap>, CoreAudioError> make(
        platform::Platform& platform, Source source, std::string outputUID, float gain, const std::string& name,
        float current = 1.0f);
    ~AudioTap();
    AudioTap(const AudioTap&) = delete;
    AudioTap& operator=(const AudioTap&) = delete;

    const Source& source() const { return m_source; }
    const std::string& outputUID() const { return m_outputUID; }
    TapDSP& dsp() { return *m_dsp; }
    const TapDSP& dsp() const { return *m_dsp; }
    double sampleRate() const { return m_sampleRate; }
    const std::optional<platform::TapDescription>& description() const { return m_description; }
    platform::AudioObjectID tapID() const { return m_tapID; }
    platform::AudioObjectID aggregateID() const { return m_aggregateID; }
    std::optional<platform::AudioDeviceIOProcID> ioProcID() const { return m_ioProcID; }
    const base::SerialQueue& queue() const { return *m_queue; }

    // Makes the running tap capture `source` by rewriting its description in
    // place. False when that cannot be done (another kind of source, a tap
    // that never started, a refused write): the caller then rebuilds the tap.
    bool update(Source source);
    // Stops and destroys whatever of the three objects exists; safe to repeat.
    void invalidate();

private:
    AudioTap(platform::Platform& platform, Source source, std::string outputUID, float gain, float current);
    std::expected<void, CoreAudioError> start(const std::string& name);

    platform::AudioHardware& m_hardware;
    Source m_source;
    std::string m_outputUID;
    std::shared_ptr<TapDSP> m_dsp; // shared with the IOProc block
    double m_sampleRate = fallbackSampleRate;
    std::optional<platform::TapDescription> m_description;
    platform::AudioObjectID m_tapID = platform::hal::unknownObject;
    platform::AudioObjectID m_aggregateID = platform::hal::unknownObject;
    std::optional<platform::AudioDeviceIOProcID> m_ioProcID;
    std::unique_ptr<base::SerialQueue> m_queue;
};

// What an audio tap and a level tap share.
namespace tap {
    // "Irvo – " and the display name: the name of the app's taps and aggregate devices.
    std::string objectName(const std::string& name);
    // A new aggregate device UID: "app.irvo.aggregate." and a random UUID.
    std::string newAggregateUID();
    // Stops and destroys the IOProc, then the aggregate device, then the
    // process tap, each only when it exists, and clears the fields. Statuses
    // are ignored: there is nothing left to do about a failed teardown.
    void release(
        platform::AudioHardware& hardware, platform::AudioObjectID& tapID, platform::AudioObjectID& aggregateID,
        std::optional<platform::AudioDeviceIOProcID>& ioProcID);
}

} // namespace irvo
