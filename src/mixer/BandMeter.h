#pragma once

#include "mixer/Biquad.h"
#include "mixer/UnfairLock.h"
#include "platform/AudioHardware.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace irvo {

// Measures the root-mean-square level of a few frequency bands, once per
// audio cycle, with one band-pass section per band. `configure` runs on the
// main loop before the callback exists; `process` on the audio queue; `levels`
// anywhere. The published levels sit behind a spin lock held only to copy them.
class BandMeter {
public:
    // The level tap's bands, in Hz.
    static constexpr std::array<double, 5> bandFrequencies {90, 300, 1000, 3200, 9000};

    // The band-pass of quality 1.1 with 0 dB at its centre, the centre capped
    // at 0.45 of the sample rate.
    static Biquad bandPass(double frequency, double sampleRate);

    explicit BandMeter(int count);
    BandMeter(const BandMeter&) = delete;
    BandMeter& operator=(const BandMeter&) = delete;

    int count() const { return m_count; }
    void configure(std::span<const double> frequencies, double sampleRate);
    // One cycle: the last input buffer, channels 0 and 1 averaged. Allocates nothing.
    void process(std::span<const platform::AudioBuffer> input);
    void process(const platform::AudioBufferList* input);
    // The levels of the last completed cycle (all 0 before the first).
    std::vector<float> levels() const;
    // Main loop, before the callback exists (tests).
    std::span<const Biquad> coefficients() const { return {m_coefficients.get(), size_t(m_count)}; }

private:
    int m_count;
    std::unique_ptr<Biquad[]> m_coefficients;
    std::unique_ptr<float[]> m_state;
    std::unique_ptr<float[]> m_sums;
    mutable UnfairLock m_lock;
    std::unique_ptr<float[]> m_shared;
};

} // namespace irvo
