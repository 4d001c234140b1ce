#pragma once

#include "siri/RealFFT.h"
#include "siri/SiriGlassLevels.h"

#include <array>
#include <span>

namespace irvo {

// Turns one block of mono samples into `SiriGlassLevels`: the loudness from
// the block's RMS against a slowly falling recent peak, and three band levels
// from a 1024-point Hann-windowed FFT. Every buffer is allocated with the
// analyser; `measure` allocates nothing. One caller at a time.
class VoiceAnalyzer {
public:
    static constexpr size_t blockSize = 1024;
    static constexpr float peakFloor = -32; // dB

    VoiceAnalyzer();

    // Levels of the first (at most) 1024 samples. `elapsed` is the time the
    // block covers, in seconds: the reference peak falls 6 dB per second of it.
    SiriGlassLevels measure(std::span<const float> samples, double sampleRate, double elapsed);

    // The squared magnitudes of the last measured block, bins 0…511.
    std::span<const float> power() const { return m_power; }
    float peak() const { return m_peak; }

    // The band (f1, f2) Hz as the first and last power bin it sums, both
    // included; none when it is empty at this rate.
    struct BinRange {
        size_t lo = 0, hi = 0;
        bool operator==(const BinRange&) const = default;
    };
    static std::optional<BinRange> bandBins(double f1, double f2, double sampleRate);

private:
    float bandSum(double f1, double f2, double sampleRate) const;

    RealFFT m_fft {blockSize};
    std::array<float, blockSize> m_window;
    std::array<float, blockSize> m_windowed {};
    std::array<float, blockSize / 2> m_real {}, m_imag {};
    std::array<float, blockSize / 2> m_outReal {}, m_outImag {};
    std::array<float, blockSize / 2> m_power {};
    float m_peak = peakFloor;
};

} // namespace irvo
