/*
 * Tests the smoothing and phase turning of VoiceDrive, the end-of-speech verdicts of SpeechEnd,
 * and VoiceTrack, which holds one VoiceDrive frame per 1/120 s of a recording and interpolates
 * between frames. VoiceDrive levels move toward a target by a fraction of 1 - exp(-dt / tau), with
 * a shorter tau for rising than for falling. Each phase turns at a rest speed plus a voice speed
 * scaled by loudness.
 */
#include "siri/VoiceDrive.h"
#include "siri/VoiceTrack.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace irvo;

namespace {

TEST(VoiceDriveTest, RisesQuicklyAndFallsSlowly)
{
    const double dt = 0.02;
    VoiceDrive drive;
    drive.advance(SiriGlassLevels(1, 1, 1, 1), dt);
    // From zero toward 1, each level rises by 1 - exp(-dt / tau): at dt 0.02 and tau 0.035,
    // loudness reaches about 0.435.
    EXPECT_FLOAT_EQ(drive.levels.loudness, float(1 - std::exp(-dt / 0.035)));
    EXPECT_FLOAT_EQ(drive.levels.low, float(1 - std::exp(-dt / 0.05)));
    EXPECT_FLOAT_EQ(drive.levels.mid, float(1 - std::exp(-dt / 0.04)));
    EXPECT_FLOAT_EQ(drive.levels.high, float(1 - std::exp(-dt / 0.03)));
    // The phases turn with the loudness after this step's smoothing, not with the target.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(
            drive.phases[k],
            VoiceDrive::startPhases[k]
                + (VoiceDrive::restSpeed[k] + VoiceDrive::voiceSpeed[k] * drive.levels.loudness) * dt);

    VoiceDrive falling;
    falling.levels = SiriGlassLevels(1, 1, 1, 1);
    falling.advance(SiriGlassLevels(), dt);
    // Falling from 1 to 0 leaves exp(-dt / tau), with longer taus than rising, so at tau 0.16
    // loudness keeps about 0.88 after one step.
    EXPECT_FLOAT_EQ(falling.levels.loudness, float(std::exp(-dt / 0.16)));
    EXPECT_FLOAT_EQ(falling.levels.low, float(std::exp(-dt / 0.22)));
    EXPECT_FLOAT_EQ(falling.levels.mid, float(std::exp(-dt / 0.18)));
    EXPECT_FLOAT_EQ(falling.levels.high, float(std::exp(-dt / 0.14)));

    VoiceDrive still;
    // A zero or a negative step leaves the drive as it was, levels and phases alike.
    still.advance(SiriGlassLevels(1), 0);
    still.advance(SiriGlassLevels(1), -1);
    EXPECT_EQ(still, VoiceDrive());
}

TEST(VoiceDriveTest, RestingTurnsAtRestSpeed)
{
    auto drive = VoiceDrive::resting(2);
    EXPECT_EQ(drive.levels, SiriGlassLevels());
    EXPECT_EQ(drive.phases, (VoiceDrive::Phases {0.6 + 3.2, 2.1 - 4.6, 4.0 + 5.8, 2.0}));
}

// Feeds `speech` seconds of speech, then silence, at 60 steps a second;
// returns the verdict and the listening time it came at.
std::pair<std::optional<SpeechEnd::Verdict>, double> listen(double speech, double limit = 60)
{
    SpeechEnd end;
    const double dt = 1.0 / 60;
    // Steps start at i = 1, so the first heard time is one step in, and they stop before reaching
    // the limit.
    for (int i = 1; i * dt < limit; ++i) {
        const double listening = i * dt;
        // The level is 0.5 while speaking and 0.1 after.
        if (auto verdict = end.hear(listening <= speech ? 0.5f : 0.1f, dt, listening))
            return {verdict, listening};
    }
    return {std::nullopt, limit};
}

TEST(SpeechEndTest, Verdicts)
{
    struct Case {
        const char* name;
        double speech;
        SpeechEnd::Verdict verdict;
        double from, to; // the listening time the verdict comes in
    };
    // Two seconds of speech end as finished about 1.4 s after the silence begins. Speech that goes
    // on is cut off as finished at 30 s. A 0.4 s sound counts the same as nothing, and both are
    // abandoned at 14 s.
    const Case cases[] {
        {"speaks, then a pause", 2, SpeechEnd::Verdict::finished, 3.4, 3.45},
        {"speaks on and on", 31, SpeechEnd::Verdict::finished, 30, 30.02},
        {"a short sound, then nothing", 0.4, SpeechEnd::Verdict::abandoned, 14, 14.02},
        {"nothing at all", 0, SpeechEnd::Verdict::abandoned, 14, 14.02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [verdict, at] = listen(c.speech);
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_GT(at, c.from);
        EXPECT_LE(at, c.to);
    }
}

TEST(VoiceTrackTest, HoldsOneFramePer120thOfASecondAndOneMore)
{
    struct Case {
        size_t samples;
        double rate;
        size_t frames;
    };
    // One second holds 121 frames, one per 1/120 s from 0 to 1 s inclusive; an empty recording
    // still holds the single frame at time 0.
    for (auto c :
         {Case {48000, 48000, 121}, Case {44100 * 2, 44100, 241}, Case {16000 * 3 / 2, 16000, 181},
          Case {0, 48000, 1}}) {
        SCOPED_TRACE(c.samples);
        VoiceTrack track(test::tone(-20, 300, c.rate, c.samples), c.rate);
        EXPECT_EQ(track.drives().size(), c.frames);
        EXPECT_DOUBLE_EQ(track.duration(), double(c.samples) / c.rate);
    }
}

TEST(VoiceTrackTest, FramesFollowTheVoice)
{
    // Half a second of silence, then half a second of voice.
    auto samples = std::vector<float>(24000, 0.0f);
    auto voice = test::tone(-20, 300, 48000, 24000);
    samples.insert(samples.end(), voice.begin(), voice.end());
    VoiceTrack track(samples, 48000);
    // Frame 60 falls at 0.5 s, the last instant of silence, so nothing has risen yet.
    EXPECT_EQ(track.drives()[60].levels.loudness, 0);
    EXPECT_GT(track.drives()[119].levels.loudness, 0.9f);
    // A 300 Hz voice falls in the low band, so it drives low above high.
    EXPECT_GT(track.drives()[119].levels.low, track.drives()[119].levels.high);
}

TEST(VoiceTrackTest, DriveAtATime)
{
    VoiceTrack track(test::tone(-20, 300, 48000, 48000), 48000);
    const auto& drives = track.drives();
    const auto& last = drives.back();

    // At exactly the last frame's time, the result equals that frame, with no interpolation past
    // the end.
    EXPECT_EQ(track.drive(120.0 / 120), last) << "exactly at the last frame";

    // 10.25/120 s is a quarter of the way from frame 10 to frame 11, so levels and phases are
    // mixed 3:1.
    auto between = track.drive(10.25 / 120);
    EXPECT_FLOAT_EQ(
        between.levels.loudness,
        drives[10].levels.loudness + 0.25f * (drives[11].levels.loudness - drives[10].levels.loudness));
    EXPECT_NEAR(between.phases[0], drives[10].phases[0] + 0.25 * (drives[11].phases[0] - drives[10].phases[0]), 1e-9);

    // Before the start, levels are zero and phases run back from frame 0 at rest speed.
    auto before = track.drive(-0.5);
    EXPECT_EQ(before.levels, SiriGlassLevels());
    EXPECT_DOUBLE_EQ(before.phases[1], drives[0].phases[1] - 0.5 * VoiceDrive::restSpeed[1]);

    // Past the 1 s end, the last levels hold and the phases go on at rest speed, here for 2 s.
    auto after = track.drive(3);
    EXPECT_EQ(after.levels, last.levels);
    EXPECT_DOUBLE_EQ(after.phases[2], last.phases[2] + 2 * VoiceDrive::restSpeed[2]);
}

} // namespace
