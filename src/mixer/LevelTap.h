#pragma once

#include "audio/CoreAudioError.h"
#include "mixer/BandMeter.h"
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

// Listens to what plays and measures its level in five bands (90, 300, 1000,
// 3200 and 9000 Hz) without changing the sound: a process tap that leaves
// the processes audible, a private aggregate device and an IOProc that feeds
// a `BandMeter` on the queue "app.irvo.level" (user-initiated), in buffers of
// 2,048 frames. It stays bound to the default output as it was at creation.
//
// Main thread, except the IOProc block, which touches only the meter;
// `levels` may be read from any thread.
class LevelTap {
public:
    static constexpr int bandCount = 5;
    static constexpr uint32_t bufferFrames = 2048;
    static constexpr double fallbackSampleRate = 48000;

    // Starts measuring `processes`, or with `excluding` everything on the
    // default output except them. On the first failing step the error
    // carries that step's status and context, and everything already made is
    // destroyed. Excluding without a default output is refused ("Tap
    // oluşturulamadı", '!dev'): a mix-down of the processes to leave out
    // would measure exactly the wrong ones.
    static std::expected<std::unique_ptr<LevelTap>, CoreAudioError>
    make(platform::Platform& platform, std::vector<platform::AudioObjectID> processes, bool excluding);
    ~LevelTap();
    LevelTap(const LevelTap&) = delete;
    LevelTap& operator=(const LevelTap&) = delete;

    // The five band levels (root mean square) of the last completed cycle.
    std::vector<float> levels() const { return m_meter->levels(); }
    // Stops and destroys the IOProc, the aggregate device and the tap; safe to repeat.
    void invalidate();

    const BandMeter& meter() const { return *m_meter; }
    platform::AudioObjectID tapID() const { return m_tapID; }
    platform::AudioObjectID aggregateID() const { return m_aggregateID; }
    std::optional<platform::AudioDeviceIOProcID> ioProcID() const { return m_ioProcID; }
    const base::SerialQueue& queue() const { return *m_queue; }
    const std::vector<platform::AudioObjectID>& processObjects() const { return m_processObjects; }
    bool excluding() const { return m_excluding; }

private:
    LevelTap(platform::Platform& platform, std::vector<platform::AudioObjectID> processes, bool excluding);
    std::expected<void, CoreAudioError> start();
    std::optional<std::string> defaultOutputUID() const;

    platform::AudioHardware& m_hardware;
    std::shared_ptr<BandMeter> m_meter; // shared with the IOProc block
    platform::AudioObjectID m_tapID = platform::hal::unknownObject;
    platform::AudioObjectID m_aggregateID = platform::hal::unknownObject;
    std::optional<platform::AudioDeviceIOProcID> m_ioProcID;
    std::unique_ptr<base::SerialQueue> m_queue;
    std::vector<platform::AudioObjectID> m_processObjects;
    bool m_excluding;
};

} // namespace irvo
