#pragma once

#include "mixer/Biquad.h"
#include "platform/AudioHardware.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace irvo::base {
class RunLoop;
}

namespace irvo {

// The real-time processor inside a process tap: per frame a smoothed gain, up
// to ten biquad sections per channel, a peak limiter at 0.95 and a guard
// against non-finite samples.
//
// Threads: `render` runs on the tap's audio queue; everything else on the main
// loop. The render path allocates nothing, takes no lock and makes no system
// call; all memory is allocated here. The state it shares with the main loop
// is atomic: the gain target, and one word holding the active bank, the
// section count, a reset generation and the callback's claim on a bank.
// `setFilters` writes only a bank the callback is not reading; when the
// callback still reads the bank it would need, the set waits for the next
// main-loop turn, so every cycle sees one whole set.
class TapDSP {
public:
    static constexpr int maxSections = 10;
    static constexpr int maxFrames = 8192;
    static constexpr int stateFloats = 4 * maxSections;
    static constexpr float rampCoefficient = 0.0015f;
    static constexpr float limiterCeiling = 0.95f;
    static constexpr float limiterRelease = 0.0002f;

    // `loop` is the main loop, where a deferred filter set is retried.
    TapDSP(float target, float current, base::RunLoop& loop);
    ~TapDSP();
    TapDSP(const TapDSP&) = delete;
    TapDSP& operator=(const TapDSP&) = delete;

    // The gain the ramp moves towards; written by the main loop at any time,
    // read once per cycle. A non-finite value counts as 0.
    std::atomic<float> target;

    // Installs the first ten sections of `filters` for the next cycle; an
    // empty set stops filtering. A set equal to the installed one is ignored.
    void setFilters(std::span<const Biquad> filters);

    // One IOProc cycle: reads the last input buffer (interleaved 32-bit
    // floats) and fills every output buffer.
    void render(std::span<const platform::AudioBuffer> input, std::span<const platform::AudioBuffer> output);
    void render(const platform::AudioBufferList* input, platform::AudioBufferList* output);

    // Inspection, from any thread.
    float current() const { return m_current.load(std::memory_order_relaxed); }
    float envelope() const { return m_envelope.load(std::memory_order_relaxed); }
    int activeBank() const;
    int bandCount() const;
    // Whether a set is waiting for the callback to leave the bank it needs.
    bool hasPendingFilters() const { return m_hasPending; }
    // Main loop, while no cycle runs (tests): the sections of a bank and the
    // filter memory in its documented layout (channel 0 at 2k, 2k+1; channel 1
    // at 20 + 2k, 21 + 2k).
    std::span<const Biquad> bank(int index) const { return {m_coefficients.get() + index * maxSections, maxSections}; }
    std::span<const float> filterState() const { return {m_state.get(), stateFloats}; }

private:
    void installPending();
    void scheduleRetry();
    int processFrames(const float* input, int channels, int frames, float target, uint64_t selection);

    base::RunLoop& m_loop;
    std::atomic<float> m_current;
    std::atomic<float> m_envelope {0};
    std::unique_ptr<Biquad[]> m_coefficients; // two banks of ten sections
    std::atomic<uint64_t> m_selection {0};
    std::unique_ptr<float[]> m_state; // filter memory, shared by both banks
    std::unique_ptr<float[]> m_scratch; // left plane, then right plane

    // Callback only.
    uint32_t m_resetSeen = 0;

    // Main loop only.
    std::array<Biquad, maxSections> m_pending {};
    int m_pendingCount = 0;
    bool m_hasPending = false;
    bool m_retryPosted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
