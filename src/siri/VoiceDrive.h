#pragma once

#include "siri/SiriGlassLevels.h"

#include <array>
#include <optional>

namespace irvo {

// What the drop shows of a voice: smoothed levels (quick to rise, slow to
// fall) and four oscillator phases in radians, not reduced, that turn at rest
// speed plus a voice speed scaled by the loudness.
struct VoiceDrive {
    using Phases = std::array<double, 4>;
    static constexpr Phases restSpeed {1.6, -2.3, 2.9, 1.0};
    static constexpr Phases voiceSpeed {4.6, -5.6, 6.8, 2.6};
    static constexpr Phases startPhases {0.6, 2.1, 4.0, 0};

    SiriGlassLevels levels;
    Phases phases = startPhases;

    // One smoothing step of `dt` seconds toward `target`; nothing for dt ≤ 0.
    void advance(const SiriGlassLevels& target, double dt);
    // The drive of a silent drop at time `t`.
    static VoiceDrive resting(double t);

    bool operator==(const VoiceDrive&) const = default;
};

// Decides, level by level, when a speaker has finished.
struct SpeechEnd {
    enum class Verdict {
        finished, // the speaker is done
        abandoned, // nobody spoke
    };

    double spokenFor = 0;
    double quietFor = 0;

    // One step: `level` is the loudness, `dt` the step, `listening` the time
    // since listening began (all seconds). Past 30 s an utterance is finished.
    std::optional<Verdict> hear(float level, double dt, double listening);
};

} // namespace irvo
