#pragma once

#include "platform/AudioEngine.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
// The buffers come in the layout a test chooses (float, 16- or 32-bit
// integers, with a stride), and the input can be fed from samples (a WAV file)
// instead of the device's signal.
//
// Engines may be made, used and destroyed on any thread; they must be
// destroyed before the simulated Mac that made them.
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
    // While held, making an engine waits (a slow audio system) until released.
    void holdEngineCreation(bool held);
    // Every start fails with this description until it is cleared.
    void setStartFailure(std::optional<std::string> description);
    // The sample layout and stride of the buffers of engines made from now on.
    enum class SampleLayout { float32, int16, int32 };
    void setSampleLayout(SampleLayout layout, uint32_t stride = 1);
    // The input hears these samples, once from the start (each engine from its
    // own start), then silence, instead of the device's signal; none: the
    // device's signal again. The device's volume and mute still apply.
    void setInputSamples(std::optional<std::vector<float>> samples);
    // As `setInputSamples` with the first channel of a WAV file.
    base::Result<void> setInputFile(const std::filesystem::path& path);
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
