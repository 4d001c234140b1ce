/*
 * Runs a bank of band-pass filters over a mono mix of each audio cycle and publishes each band's
 * root-mean-square level. `bandPass` builds the coefficients and `configure` installs them.
 * `process` filters the cycle into per-band sums of squares, then copies only the final square
 * roots into the shared array, under the same lock that `levels` takes.
 */
#include "mixer/BandMeter.h"

#include "mixer/Denormals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace irvo {

Biquad BandMeter::bandPass(double frequency, double sampleRate)
{
    // The centre is capped below Nyquist: 9000 Hz at a 16000 Hz rate becomes 7200 Hz. alpha is
    // sin(w) / (2 * 1.1), which gives quality 1.1. Every coefficient is divided by a0, so a0
    // becomes 1.
    const double f = std::min(frequency, 0.45 * sampleRate);
    const double w = 2 * M_PI * f / sampleRate;
    const double s = std::sin(w);
    const double c = std::cos(w);
    const double alpha = s / 2.2;
    const double a0 = 1 + alpha;
    return Biquad {float(alpha / a0), 0.0f, float(-alpha / a0), float(-2 * c / a0), float((1 - alpha) / a0)};
}

BandMeter::BandMeter(int count)
    : m_count(std::max(count, 0))
    , m_coefficients(new Biquad[size_t(m_count)])
    , m_state(new float[2 * size_t(m_count)]())
    , m_sums(new float[size_t(m_count)]())
    , m_shared(new float[size_t(m_count)]())
{
}

void BandMeter::configure(std::span<const double> frequencies, double sampleRate)
{
    // Bands beyond the shorter of the two lengths keep their previous coefficients.
    const size_t bands = std::min(size_t(m_count), frequencies.size());
    for (size_t k = 0; k < bands; ++k)
        m_coefficients[k] = bandPass(frequencies[k], sampleRate);
}

void BandMeter::process(const platform::AudioBufferList* input)
{
    if (!input)
        return;
    process(std::span<const platform::AudioBuffer>(input->buffers(), input->numberBuffers));
}

void BandMeter::process(std::span<const platform::AudioBuffer> input)
{
    if (input.empty())
        return;
    const auto& buffer = input.back();
    const uint32_t channels = buffer.numberChannels;
    // Samples are read as interleaved 4-byte floats, and a buffer too small for one frame is
    // skipped. For example, 4096 bytes over 2 channels give 512 frames.
    if (channels == 0 || !buffer.data || buffer.dataByteSize < 4 * channels)
        return;
    const size_t frames = buffer.dataByteSize / (4 * size_t(channels));
    const float* samples = static_cast<const float*>(buffer.data);

    ScopedFlushDenormals flush;
    std::fill_n(m_sums.get(), m_count, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        const float* frame = samples + i * channels;
        const float x = channels >= 2 ? (frame[0] + frame[1]) * 0.5f : frame[0];
        for (int k = 0; k < m_count; ++k) {
            const Biquad& q = m_coefficients[k];
            float& s1 = m_state[2 * k];
            float& s2 = m_state[2 * k + 1];
            // Transposed direct form II: s1 and s2 carry each band's memory from frame to frame
            // and across cycles.
            const float y = q.b0 * x + s1;
            s1 = s2 + (q.b1 * x - q.a1 * y);
            s2 = q.b2 * x - q.a2 * y;
            m_sums[k] += y * y;
        }
    }
    // Only band 0's memory is tested. When it is no longer finite, every band's memory is cleared.
    if (m_count > 0 && !std::isfinite(m_state[0]))
        std::fill_n(m_state.get(), 2 * m_count, 0.0f);

    // The lock covers only the copy of finished results, so levels never waits on the filtering.
    std::lock_guard guard(m_lock);
    for (int k = 0; k < m_count; ++k)
        m_shared[k] = std::sqrt(m_sums[k] / float(frames));
}

std::vector<float> BandMeter::levels() const
{
    std::vector<float> out(static_cast<size_t>(m_count));
    std::lock_guard guard(m_lock);
    std::copy_n(m_shared.get(), m_count, out.begin());
    return out;
}

} // namespace irvo
