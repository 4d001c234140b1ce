/*
 * Smooths voice levels and turns the drop's oscillator phases, and judges from successive loudness
 * values when speech is over. Each level moves exponentially toward its target, with a rise and a
 * fall time constant of its own. Each phase grows at rest speed plus voice speed times the
 * smoothed loudness.
 */
#include "siri/VoiceDrive.h"

#include <cmath>

namespace irvo {

namespace drivedetail {
    // One level's step toward its target, with its time constants in seconds.
    void approach(float& level, float target, double dt, double riseTau, double fallTau)
    {
        const double tau = level < target ? riseTau : fallTau;
        // Each step closes the fraction 1 − e^(−dt/τ) of the gap. Example: dt 0.01 s with τ 0.035
        // s closes about 0.25 of it.
        level = float(double(level) + (double(target) - double(level)) * (1 - std::exp(-dt / tau)));
    }
}

void VoiceDrive::advance(const SiriGlassLevels& target, double dt)
{
    if (!(dt > 0))
        return;
    drivedetail::approach(levels.loudness, target.loudness, dt, 0.035, 0.16);
    drivedetail::approach(levels.low, target.low, dt, 0.05, 0.22);
    drivedetail::approach(levels.mid, target.mid, dt, 0.04, 0.18);
    drivedetail::approach(levels.high, target.high, dt, 0.03, 0.14);
    // The phases read the loudness after smoothing, so they speed up and slow down gradually.
    const double loudness = levels.loudness;
    for (size_t i = 0; i < phases.size(); ++i)
        phases[i] += (restSpeed[i] + voiceSpeed[i] * loudness) * dt;
}

VoiceDrive VoiceDrive::resting(double t)
{
    VoiceDrive drive;
    for (size_t i = 0; i < drive.phases.size(); ++i)
        drive.phases[i] = startPhases[i] + restSpeed[i] * t;
    return drive;
}

std::optional<SpeechEnd::Verdict> SpeechEnd::hear(float level, double dt, double listening)
{
    // Speech above 0.22 resets the quiet time. "finished" needs more than 0.5 s of speech followed
    // by more than 1.4 s of quiet.
    if (level > 0.22f) {
        spokenFor += dt;
        quietFor = 0;
    } else {
        quietFor += dt;
        if (spokenFor > 0.5 && quietFor > 1.4)
            return Verdict::finished;
    }
    // The 30 s limit is checked before the 14 s abandon test, so past 30 s the verdict is always
    // "finished".
    if (listening > 30)
        return Verdict::finished;
    if (spokenFor < 0.5 && listening > 14)
        return Verdict::abandoned;
    return std::nullopt;
}

} // namespace irvo
