/*
 * Turns one block of mono audio into loudness and three band levels for the drop. The block's RMS
 * level in dB is compared with a reference peak that falls 6 dB per second of `elapsed` and never
 * goes below −32 dB, which gives a gate. Loudness is a smoothstep of the absolute level,
 * multiplied by that gate. The block is then Hann-windowed and zero-padded, and the power of the
 * FFT is summed over 80–400, 400–2000 and 2000–6000 Hz. Each band's share of the total, scaled by
 * loudness, becomes that band's level. Every buffer is a member and is reused on each call.
 */
#include "siri/VoiceAnalyzer.h"

#include "mixer/Denormals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace irvo {

namespace analyzerdetail {
    // A cubic ease, 3x² − 2x³, that is 0 at 0, 1 at 1 and flat at both ends; callers clamp x to
    // [0, 1] before calling it.
    float smoothstep(float x) { return x * x * (3 - 2 * x); }
}

VoiceAnalyzer::VoiceAnalyzer()
{
    // The Hann window with a peak of 1, periodic over the block.
    for (size_t i = 0; i < blockSize; ++i)
        m_window[i] = float(0.5 * (1 - std::cos(2 * std::numbers::pi * double(i) / double(blockSize))));
}

std::optional<VoiceAnalyzer::BinRange> VoiceAnalyzer::bandBins(double f1, double f2, double sampleRate)
{
    const double binWidth = sampleRate / double(blockSize);
    // Bin 0 (DC) is never part of a band. Example at 48 kHz: the bin width is 46.875 Hz, so 80–400
    // Hz gives lo 1 and hi 8, and 2000–6000 Hz gives 42 and 128.
    const size_t lo = std::max<size_t>(1, size_t(f1 / binWidth));
    const size_t hi = std::min<size_t>(blockSize / 2 - 1, size_t(f2 / binWidth));
    // A band that covers a single bin counts as empty too. Example at 400 kHz: the bin width is
    // 390.6 Hz, so 80–400 Hz gives lo 1 and hi 1, and the band returns none.
    if (lo >= hi)
        return std::nullopt;
    return BinRange {lo, hi};
}

float VoiceAnalyzer::bandSum(double f1, double f2, double sampleRate) const
{
    auto bins = bandBins(f1, f2, sampleRate);
    if (!bins)
        return 0;
    float sum = 0;
    for (size_t k = bins->lo; k <= bins->hi; ++k)
        sum += m_power[k];
    return sum;
}

SiriGlassLevels VoiceAnalyzer::measure(std::span<const float> samples, double sampleRate, double elapsed)
{
    ScopedFlushDenormals flushDenormals;
    const size_t n = std::min(samples.size(), blockSize);
    // An empty span, or a rate that is not positive (NaN included), returns default levels and
    // leaves the peak untouched.
    if (n < 1 || !(sampleRate > 0))
        return {};

    double sumSquares = 0;
    for (size_t i = 0; i < n; ++i)
        sumSquares += double(samples[i]) * double(samples[i]);
    const float rms = float(std::sqrt(sumSquares / double(n)));
    // NaN or infinite samples make the RMS non-finite; returning here keeps them out of the peak.
    if (!std::isfinite(rms))
        return {};

    // The floor of 1e-7 (−140 dB) keeps log10 of silence finite.
    const float level = 20 * std::log10(std::max(rms, 1e-7f));
    // The peak jumps up to a louder level at once and otherwise decays. Example: at −10 dB with
    // elapsed 1024/48000 s, it decays to about −10.13 dB.
    m_peak = std::max(std::max(level, m_peak - 6 * float(elapsed)), peakFloor);
    // The gate is 0 at 22 dB or more below the peak and 1 at the peak. Example: with the peak at
    // −10 dB and the level at −21 dB, (−21 + 32) / 22 = 0.5, and 0.5^1.15 ≈ 0.45.
    const float gate = std::pow(std::clamp((level - (m_peak - 22)) / 22, 0.0f, 1.0f), 1.15f);
    // Loudness ramps between −54 and −42 dB of absolute level; −48 dB gives smoothstep(0.5) = 0.5
    // before the gate is applied.
    const float loudness = analyzerdetail::smoothstep(std::clamp((level + 54) / 12, 0.0f, 1.0f)) * gate;

    for (size_t i = 0; i < n; ++i)
        m_windowed[i] = samples[i] * m_window[i];
    // The zero padding keeps samples of an earlier, longer block out of a short one.
    std::fill(m_windowed.begin() + std::ptrdiff_t(n), m_windowed.end(), 0.0f);
    for (size_t i = 0; i < blockSize / 2; ++i) {
        m_real[i] = m_windowed[2 * i];
        m_imag[i] = m_windowed[2 * i + 1];
    }
    m_fft.forward(m_real.data(), m_imag.data(), m_outReal.data(), m_outImag.data());
    m_outImag[0] = 0; // the packed Nyquist bin is not a band's
    for (size_t k = 0; k < blockSize / 2; ++k)
        m_power[k] = m_outReal[k] * m_outReal[k] + m_outImag[k] * m_outImag[k];

    const float low = bandSum(80, 400, sampleRate);
    const float mid = bandSum(400, 2000, sampleRate);
    const float high = bandSum(2000, 6000, sampleRate);
    // The tiny term keeps the division defined in silence; each band is then min(1, 0.45 ×
    // loudness).
    const float total = low + mid + high + 1e-12f;
    // Example: a band with a 0.6 share and loudness 0.8 gives (0.99 + 0.45) × 0.8 = 1.152, capped
    // to 1.
    auto band = [&](float sum) { return std::min(1.0f, (sum / total * 1.65f + 0.45f) * loudness); };
    return SiriGlassLevels(loudness, band(low), band(mid), band(high));
}

} // namespace irvo
