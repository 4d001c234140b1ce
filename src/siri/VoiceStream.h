#pragma once

#include "siri/SiriGlassLevels.h"
#include "siri/VoiceAnalyzer.h"

#include <limits>
#include <mutex>
#include <span>
#include <vector>

namespace irvo::platform {
struct AudioPCMBuffer;
}

namespace irvo {

// Voice levels queued by the time they are due, for the drop to read. Audio is
// cut into 1024-sample blocks aligned to the end of each buffer; each block's
// levels fall due 0.11 s after its buffer arrived, older blocks one block
// length earlier each, so that they play out evenly until the next buffer.
// Ready-made levels can be pushed too. A level is held until the next one is
// due; 0.3 s after the last one, the stream reads silence.
//
// Producers (an audio thread or the main thread) and readers (the main thread)
// may call at the same time: the analysis and the queue have a lock each, and
// the two are never held together. Times are host seconds.
class VoiceStream {
public:
    static constexpr size_t capacity = 64;
    static constexpr double latency = 0.11;
    static constexpr double silenceAfter = 0.3;

    VoiceStream();

    void push(const SiriGlassLevels& levels, double now);
    // Channel 0 of a float, 16-bit or 32-bit integer buffer; any other buffer,
    // one without frames or without a positive rate, is ignored.
    void analyze(const platform::AudioPCMBuffer& buffer, double now);
    void analyze(std::span<const float> samples, double sampleRate, double now);
    SiriGlassLevels levels(double now);
    void clear();

    // How many levels are queued.
    size_t pendingCount() const;

private:
    struct Window {
        double due;
        SiriGlassLevels levels;
    };
    void appendLocked(std::span<const Window> windows);

    mutable std::mutex m_pendingLock;
    std::vector<Window> m_windows;
    SiriGlassLevels m_current;
    double m_lastHeard = -std::numeric_limits<double>::infinity();

    std::mutex m_analysisLock;
    VoiceAnalyzer m_analyzer;
};

} // namespace irvo
