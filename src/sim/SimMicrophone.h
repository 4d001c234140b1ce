#pragma once

#include "platform/AudioEngine.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo::base {
class RunLoop;
}

namespace irvo::sim {

class SimAudioHardware;

// Simulated microphone capture. Each engine binds to the default input device
// when it is made and, while it runs with a tap, delivers buffers of that
// device's test signal on a thread of its own: paced by a main-loop timer (one
// buffer per buffer duration, so virtual time drives it in tests) and on
// demand through `deliver`. The signal is scaled by the device's input volume;
// a muted or missing device, or one without a signal, gives silence.
//
// Engines must be destroyed before the simulated Mac that made them.
class SimMicrophone final : public platform::Microphone {
public:
    SimMicrophone(base::RunLoop& mainLoop, SimAudioHardware& audio);
    ~SimMicrophone() override;
    SimMicrophone(const SimMicrophone&) = delete;
    SimMicrophone& operator=(const SimMicrophone&) = delete;

    std::unique_ptr<platform::AudioEngine> makeEngine() override;

    // Drivers. Engines made from now on report an input format without
    // channels, as with an input device that cannot be used.
    void setFormatWithoutChannels(bool on);
    // Every start fails with this description until it is cleared.
    void setStartFailure(std::optional<std::string> description);
    // Every running engine with a tap delivers `count` buffers now, on its own
    // thread; returns once they are all delivered. Main thread.
    void deliver(int count = 1);

    // Accounting, for tests that show engines and taps are released.
    size_t engineCount() const; // engines alive
    size_t runningEngineCount() const;
    size_t tapCount() const;

private:
    class Engine;
    struct Shared;

    base::RunLoop& m_loop;
    SimAudioHardware& m_audio;
    std::shared_ptr<Shared> m_shared;
};

} // namespace irvo::sim
