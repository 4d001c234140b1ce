/*
 * Queues voice levels stamped with due times and hands the readers the newest one that is due.
 * `analyze` reads channel 0 of a PCM buffer as floats, cuts it into blocks aligned to its end,
 * measures each block under `m_analysisLock`, and then appends the results under `m_pendingLock`.
 * `levels` takes the newest due window and discards it and every older one. It holds that value
 * until 0.3 s pass with nothing queued. `clear` empties the queue and resets the held level.
 */
#include "siri/VoiceStream.h"

#include "platform/AudioEngine.h"

#include <algorithm>

namespace irvo {

// With the doubled reserve, an append that keeps the vector within 128 entries before trimming
// does not reallocate.
VoiceStream::VoiceStream() { m_windows.reserve(2 * capacity); }

void VoiceStream::appendLocked(std::span<const Window> windows)
{
    m_windows.insert(m_windows.end(), windows.begin(), windows.end());
    // Only the newest 64 windows are kept; the oldest are dropped first.
    if (m_windows.size() > capacity)
        m_windows.erase(m_windows.begin(), m_windows.end() - std::ptrdiff_t(capacity));
}

void VoiceStream::push(const SiriGlassLevels& levels, double now)
{
    Window window {now, levels};
    std::lock_guard lock(m_pendingLock);
    appendLocked({&window, 1});
}

void VoiceStream::analyze(const platform::AudioPCMBuffer& buffer, double now)
{
    const size_t frames = buffer.frameLength;
    const double rate = buffer.format.sampleRate;
    if (frames == 0 || !(rate > 0) || buffer.channelCount == 0)
        return;
    // A stride of 0 is read as 1. Otherwise every stride-th value is taken, which picks channel 0
    // out of interleaved data.
    const size_t stride = std::max<uint32_t>(buffer.stride, 1);
    std::vector<float> samples(frames);
    if (buffer.floatChannelData) {
        const float* channel = buffer.floatChannelData[0];
        for (size_t i = 0; i < frames; ++i)
            samples[i] = channel[i * stride];
    } else if (buffer.int16ChannelData) {
        const int16_t* channel = buffer.int16ChannelData[0];
        for (size_t i = 0; i < frames; ++i)
            samples[i] = float(channel[i * stride]) * 0x1p-15f;
    } else if (buffer.int32ChannelData) {
        const int32_t* channel = buffer.int32ChannelData[0];
        for (size_t i = 0; i < frames; ++i)
            samples[i] = float(channel[i * stride]) * 0x1p-31f;
    } else {
        return;
    }
    analyze(samples, rate, now);
}

void VoiceStream::analyze(std::span<const float> samples, double sampleRate, double now)
{
    const size_t count = samples.size();
    if (count == 0)
        return;
    const size_t block = VoiceAnalyzer::blockSize;
    // Block starts, aligned to the end of the buffer, oldest first.
    const size_t blocks = count < block ? 1 : count / block;
    // Example: 2500 samples give 2 blocks starting at 452 and 1476, so samples 0–451 are not
    // analysed. 600 samples give one short block starting at 0.
    const size_t first = count < block ? 0 : count - blocks * block;
    const double blockDuration = double(block) / sampleRate;

    std::vector<Window> results;
    results.reserve(blocks);
    {
        // The analyser lock is released before the queue lock is taken, so the two locks are never
        // held at once.
        std::lock_guard lock(m_analysisLock);
        for (size_t k = 0; k < blocks; ++k) {
            const size_t start = first + k * block;
            auto levels
                = m_analyzer.measure(samples.subspan(start, std::min(count - start, block)), sampleRate, blockDuration);
            // Example at 48 kHz with 2 blocks: the last block falls due at now + 0.11 s and the
            // first at about now + 0.0887 s.
            results.push_back({now + latency - blockDuration * double(blocks - k - 1), levels});
        }
    }
    std::lock_guard lock(m_pendingLock);
    appendLocked(results);
}

SiriGlassLevels VoiceStream::levels(double now)
{
    std::lock_guard lock(m_pendingLock);
    // The search runs from the newest window back to the latest one already due.
    auto due = std::find_if(m_windows.rbegin(), m_windows.rend(), [now](const Window& w) { return w.due <= now; });
    if (due != m_windows.rend()) {
        m_current = due->levels;
        // Erasing up to due.base() removes that window and all older ones. Example: with windows
        // due at 1.00, 1.02 and 1.04 and now at 1.03, the reader gets the 1.02 levels and only
        // 1.04 stays queued.
        m_windows.erase(m_windows.begin(), due.base());
        m_lastHeard = now;
        return m_current;
    }
    // A window due far in the future means the clock jumped back.
    if (!m_windows.empty() && m_windows.front().due > now + 1)
        m_windows.clear();
    // The held level lasts until the queue is empty and 0.3 s have passed since a window was last
    // taken.
    if (m_windows.empty() && now - m_lastHeard > silenceAfter)
        m_current = {};
    return m_current;
}

void VoiceStream::clear()
{
    std::lock_guard lock(m_pendingLock);
    m_windows.clear();
    m_current = {};
    // Minus infinity makes the silence test pass on the very next read.
    m_lastHeard = -std::numeric_limits<double>::infinity();
}

size_t VoiceStream::pendingCount() const
{
    std::lock_guard lock(m_pendingLock);
    return m_windows.size();
}

} // namespace irvo
