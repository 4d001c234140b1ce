#pragma once

#include "base/Observation.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace irvo::platform {
struct Platform;
class AudioEngine;
}

namespace irvo {

// The level of the default microphone, for display: an audio-engine input tap
// turns each buffer into one value on a 60 dB scale (0 = -60 dBFS or below,
// 1 = 0 dBFS); the level rises at once and falls gradually, and the peak falls
// slowly. Start failures land in `error`, localised; nothing is thrown.
//
// Main thread; the tap runs on the engine's thread and only posts one number
// per buffer to the main loop. One engine at most: a new start releases the
// engine it replaces, and destroying the meter stops it.
class InputMeter {
public:
    explicit InputMeter(platform::Platform& platform);
    ~InputMeter();
    InputMeter(const InputMeter&) = delete;
    InputMeter& operator=(const InputMeter&) = delete;

    base::Property<bool> isRunning {false};
    base::Property<float> level {0};
    base::Property<float> peak {0};
    base::Property<std::optional<std::string>> error;

    // Begins metering, asking for microphone access first when the user has
    // not decided yet.
    void start();
    // Ends metering and resets the level and peak; `error` stays.
    void stop();
    // Expires when the meter is destroyed: a view torn down after the app's
    // services checks it before stopping the meter.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // The value of one buffer's first channel on the meter's scale, 0...1;
    // 0 for an empty or non-finite buffer. Real-time safe.
    static float meterValue(std::span<const float> samples);

    static constexpr uint32_t tapBufferSize = 1024;

private:
    struct Link;
    void startEngine();
    void push(float value);
    void releaseEngine(std::unique_ptr<platform::AudioEngine> engine);

    platform::Platform& m_platform;
    std::unique_ptr<platform::AudioEngine> m_engine;
    // What the engine's tap and the permission answer reach the meter through:
    // dropped with the meter, so that late arrivals find nothing.
    std::shared_ptr<Link> m_link;
    // Bumped by `stop`, so that an answer to an access request made before
    // the stop does not start the engine after it.
    uint64_t m_startGeneration = 0;
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace irvo
