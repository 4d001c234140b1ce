/*
 * Tests DropEngine, which animates the glass drop below the notch. apply moves the engine between
 * idle, listening and thinking, records summon, dismissal and listening times on the caller's
 * clock, and aims a think ramp. advance produces end-of-speech verdicts while auto-listening, and
 * render turns the state at a given clock into a DropFrame whose fields become the shader
 * arguments. The audio source can be a level feed, a prepared file track or the microphone. The
 * fixture authorises the microphone, and settle drains the loop together with the background work
 * of the mic and the file tracks.
 */
#include "siri/DropEngine.h"

#include "siri/MicListener.h"
#include "siri/SiriGlassTake.h"
#include "ui/Shader.h"

#include "sim/Wav.h"

#include "Signals.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace irvo;
using State = SiriGlassState;

namespace {

class DropEngineTest : public test::MacFixture {
protected:
    DropEngineTest() { mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized); }

    // The feed runs on the sim clock, and audio wraps it so that apply can listen to it.
    std::shared_ptr<SiriGlassAudio::Feed> feed = std::make_shared<SiriGlassAudio::Feed>(mac->clock());
    SiriGlassAudio audio = SiriGlassAudio::feed(feed);
    FileVoice::Tracks tracks {mac->platform()};
    // tracks must be declared before engine, because engine receives it at construction and
    // members are initialised in declaration order.
    std::shared_ptr<DropEngine> engine = std::make_shared<DropEngine>(mac->platform(), tracks);

    double now() { return base::toSeconds(mac->clock().uptime()); }
    // Four rounds give work posted back to the loop the chance to start and finish further
    // background work. The final runUntilIdle delivers the last results.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            mac->runUntilIdle();
            if (engine->mic())
                engine->mic()->waitForBackgroundWork();
            tracks.waitForBackgroundWork();
        }
        mac->runUntilIdle();
    }
};

TEST_F(DropEngineTest, StateTable)
{
    struct Case {
        const char* name;
        std::vector<State> before; // applied at clock 0
        State requested; // applied at clock 2
        bool summons;
        double thinkTarget;
        bool listens;
    };
    // thinkTarget is where the think ramp heads. It is 1 for thinking and also for thinking →
    // idle, and 0 otherwise.
    const Case cases[] = {
        {"idle → listening", {}, State::listening, true, 0, true},
        {"idle → thinking", {}, State::thinking, true, 1, false},
        {"listening → thinking", {State::listening}, State::thinking, false, 1, false},
        {"listening → idle", {State::listening}, State::idle, false, 0, false},
        {"thinking → listening", {State::thinking}, State::listening, false, 0, true},
        {"thinking → idle", {State::thinking}, State::idle, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case keeps earlier cases' times out of its checks.
        DropEngine e(mac->platform(), tracks);
        for (State s : c.before)
            e.apply(s, 0, audio);
        e.apply(c.requested, 2, audio);
        EXPECT_EQ(e.mode, c.requested);
        if (c.requested == State::idle) {
            EXPECT_EQ(e.dismissedAt, 2.0);
            EXPECT_EQ(e.summonedAt, 0.0) << "the exit animates from the entry";
        } else {
            EXPECT_EQ(e.summonedAt, c.summons ? 2.0 : 0.0);
            EXPECT_FALSE(e.dismissedAt);
        }
        EXPECT_EQ(e.think.to, c.thinkTarget);
        EXPECT_EQ(e.listeningTo.has_value(), c.listens);
        if (c.listens) {
            EXPECT_EQ(e.listeningSince, 2.0);
        }
    }
}

TEST_F(DropEngineTest, ApplyingTheCurrentStateChangesNothing)
{
    // Applying listening again at a later clock keeps the first listening start, the think ramp
    // and the feed.
    engine->apply(State::listening, 1, audio);
    feed->send(SiriGlassLevels(0.8f));
    const Ramp think = engine->think;
    engine->apply(State::listening, 1.5, audio);
    // The level sent between the two applies is still pending, so the feed was not drained or
    // restarted.
    EXPECT_EQ(feed->stream().pendingCount(), 1u) << "the feed was not restarted";
    EXPECT_EQ(engine->listeningSince, 1.0);
    EXPECT_EQ(engine->think, think);
}

TEST_F(DropEngineTest, SummonResumesARunningExitFromTheShrunkenSize)
{
    engine->apply(State::listening, 0, audio);
    engine->apply(State::idle, 1.0, audio);
    // Summoning at 1.1, 0.1 s into the exit, moves summonedAt back so that the entry curve resumes
    // from the shrunken size. entry(offset) is the first value to reach entry(1.1) × leave(0.1),
    // within a 5 ms step.
    engine->apply(State::listening, 1.1, audio);
    ASSERT_TRUE(engine->summonedAt);
    const double offset = 1.1 - *engine->summonedAt;
    const double target = dropcurve::entry(1.1) * DropEngine::leave(0.1);
    EXPECT_GT(offset, 0.1);
    EXPECT_GE(dropcurve::entry(offset), target);
    EXPECT_LT(dropcurve::entry(offset - 0.005), target);
    EXPECT_FALSE(engine->dismissedAt);

    // Once the exit is over, the entry starts from nothing.
    engine->apply(State::idle, 5.0, audio);
    engine->apply(State::listening, 5.36, audio);
    EXPECT_EQ(engine->summonedAt, 5.36);
}

TEST_F(DropEngineTest, ThinkingBackToListeningTurnsTheRampFromWhereItStands)
{
    engine->apply(State::listening, 0, audio);
    engine->apply(State::thinking, 1.0, audio);
    // At 1.175 the ramp toward 1 stands at 0.5, so the new ramp runs from 0.5 to 0 over 0.35 s,
    // reading 0.25 halfway. summonedAt stays at 0 because moving between active states does not
    // summon again.
    engine->apply(State::listening, 1.175, audio);
    EXPECT_EQ(engine->summonedAt, 0.0);
    EXPECT_DOUBLE_EQ(engine->think.from, 0.5);
    EXPECT_EQ(engine->think.to, 0.0);
    EXPECT_DOUBLE_EQ(engine->think.value(1.175 + 0.35), 0.0);
    EXPECT_DOUBLE_EQ(engine->think.value(1.175 + 0.175), 0.25);
}

TEST_F(DropEngineTest, SpeechEndVerdictsOnlyWhenAutoListening)
{
    engine->apply(State::listening, 0, audio);
    // With auto-listening off, advance never returns a change, even after 20 s of silence.
    for (double c = 0.1; c < 20; c += 0.1)
        ASSERT_FALSE(engine->advance(c, 0.1, false));
    EXPECT_EQ(engine->mode, State::listening);

    // Nobody speaks: abandoned after 14 s.
    auto other = std::make_shared<DropEngine>(mac->platform(), tracks);
    other->apply(State::listening, 0, audio);
    std::optional<DropEngine::Change> request;
    double c = 0;
    // The engine is stepped 0.1 s at a time with auto-listening on and no speech; the verdict
    // arrives on the step near 14 s.
    while (!request && c < 20) {
        c += 0.1;
        request = other->advance(c, 0.1, true);
    }
    ASSERT_TRUE(request);
    EXPECT_NEAR(c, 14.05, 0.06);
    EXPECT_EQ(*request, DropEngine::Change(State::listening, State::idle));
    // By the time the request is returned, the engine has already gone idle and stopped listening,
    // and it keeps the request in awaiting.
    EXPECT_EQ(other->awaiting, request);
    EXPECT_EQ(other->mode, State::idle);
    EXPECT_FALSE(other->listeningTo);
}

TEST_F(DropEngineTest, ASpeakerWhoStopsIsFinishedAndTheLevelsFollowTheFeed)
{
    engine->apply(State::listening, 0, audio);
    std::optional<DropEngine::Change> request;
    double c = 0;
    // Levels of 0.9 are sent only during the first second. Advancing the sim clock delivers them,
    // and once they stop, the engine asks to move to thinking.
    for (; c < 5 && !request; c += 0.1) {
        if (c < 1)
            feed->send(SiriGlassLevels(0.9f));
        advance(0.1);
        request = engine->advance(c, 0.1, true);
    }
    ASSERT_TRUE(request);
    EXPECT_EQ(*request, DropEngine::Change(State::listening, State::thinking));
    EXPECT_EQ(engine->mode, State::thinking);
    // Loudness stays above zero after the change, which shows the drive took up the fed levels.
    EXPECT_GT(engine->drive.levels.loudness, 0.0f);
}

TEST_F(DropEngineTest, AFileIsHeardFromOneTenthOfASecondAfterItsStart)
{
    auto path = home.path() / "ses.wav";
    // A tone file written as int16 at 48 kHz. It is prepared and settled into tracks before the
    // engine is asked to play it.
    ASSERT_TRUE(sim::writeWav(path, {48000, {test::tone(-20, 300, 48000, 48000)}}, sim::WavEncoding::int16));
    tracks.prepare(path);
    settle();
    engine->apply(State::listening, 2.0, SiriGlassAudio::file(path, true));
    ASSERT_TRUE(engine->file());
    // The track starts 0.1 s after the apply clock, at 2.1, so clock 2.6 reads the track's levels
    // at 0.5 s.
    EXPECT_DOUBLE_EQ(engine->trackStart(), 2.1);
    auto track = tracks.track(path);
    ASSERT_TRUE(track);
    EXPECT_EQ(engine->levels(2.6), track->drive(0.5).levels);
    EXPECT_GT(engine->levels(2.6).loudness, 0.5f);

    // Leaving listening drops the file source, and the levels fall back to their defaults.
    engine->apply(State::thinking, 3, audio);
    EXPECT_FALSE(engine->file());
    EXPECT_EQ(engine->levels(3.0), SiriGlassLevels());
}

TEST_F(DropEngineTest, AMicrophoneStartThatLandsAfterThinkingStopsAtOnce)
{
    engine->apply(State::listening, 0, SiriGlassAudio::microphone);
    ASSERT_TRUE(engine->mic());
    // Thinking is applied before the asynchronous mic start completes. When the start lands, the
    // engine stops it, and no capture engine is left.
    engine->apply(State::thinking, 0.5, audio);
    settle();
    EXPECT_FALSE(engine->mic()->isRunning());
    EXPECT_EQ(mac->microphone().engineCount(), 0u);

    // While still listening, the capture stays.
    engine->apply(State::listening, 1, SiriGlassAudio::microphone);
    settle();
    EXPECT_TRUE(engine->mic()->isRunning());
}

TEST_F(DropEngineTest, StopReturnsToRestButKeepsTheEpoch)
{
    // The caller sets epoch here, and stop resets the rest of the state while keeping it.
    engine->epoch = mac->clock().now();
    engine->apply(State::thinking, 0, audio);
    engine->advance(1, 0.1, false);
    engine->stop();
    EXPECT_EQ(engine->mode, State::idle);
    EXPECT_FALSE(engine->summonedAt);
    EXPECT_EQ(engine->think, Ramp());
    EXPECT_EQ(engine->drive, VoiceDrive());
    EXPECT_TRUE(engine->epoch);
    // swirl grew while thinking during advance, and stop does not reset it.
    EXPECT_GT(engine->swirl, 0) << "the swirl keeps its value";
}

TEST_F(DropEngineTest, FollowingATakeTakesItsCues)
{
    auto take = std::make_shared<SiriGlassTake>(1, 0);
    take->showsOnlyGlass = true;
    // From the checks, the cues {1, 3, 6} act as summon, thinking and dismissal times. At clock 4
    // the engine is thinking, uses the take's glass-only setting and has a resting drive at 4.
    engine->follow(TakeContext {take, {1.0, 3.0, 6.0}}, 4.0);
    EXPECT_EQ(engine->summonedAt, 1.0);
    EXPECT_EQ(engine->dismissedAt, 6.0);
    EXPECT_EQ(engine->mode, State::thinking);
    EXPECT_DOUBLE_EQ(engine->swirl, 0.825);
    EXPECT_TRUE(engine->glassOnly);
    EXPECT_EQ(engine->drive, VoiceDrive::resting(4.0));
    // Without a summon cue, the summon falls back to the thinking cue, 3. At clock 1, before that
    // cue, swirl is 0 while the think ramp still ends at 1.
    engine->follow(TakeContext {take, {std::nullopt, 3.0, std::nullopt}}, 1.0);
    EXPECT_EQ(engine->summonedAt, 3.0);
    EXPECT_EQ(engine->swirl, 0.0);
    EXPECT_EQ(engine->think.value(100), 1.0);
}

// ---- Frames -------------------------------------------------------------------

class DropFrameTest : public DropEngineTest {
protected:
    // The frame tests read the notch as the rect 100,0 200×32, a scale of 0.5 (island x = 200 −
    // 100 / 0.5) and an anchor line at y 20.
    const DropEngine::Notch notch {{100, 0, 200, 32}, 0.5, 20};
    // The breathing factor is a 0.6% sine at 0.38 cycles per unit of clock, and resting sizes are
    // multiplied by it.
    static double breath(double c) { return 1 + 0.006 * std::sin(2 * std::numbers::pi * 0.38 * c); }
};

TEST_F(DropFrameTest, HiddenBeforeTheSummon)
{
    // Before any summon, the frame is neutral: the island is the notch itself, the drop is
    // unit-sized at the origin and nothing is present.
    DropFrame f = engine->render(12.5, notch, 0);
    EXPECT_EQ(f.island, notch.rect);
    EXPECT_EQ(f.drop, (Float4 {0, 0, 1, 1}));
    EXPECT_EQ(f.exponent, 3);
    EXPECT_EQ(f.presence, 0);
    EXPECT_EQ(f.extra, (Float4 {0, 0, 1, 0}));
    EXPECT_EQ(f.time, 12.5f);
    // With no summon, an orb target gives an empty island. time at clock 1001 reads 1.0, so it
    // wraps instead of growing with the clock.
    EXPECT_EQ(engine->render(1001, DropEngine::Orb {{50, 50}, 0.1}, 1).island, platform::Rect());
    EXPECT_EQ(engine->render(1001, notch, 0).time, 1.0f);
}

TEST_F(DropFrameTest, AtTheSummonTheDropIsASeedBelowTheNotch)
{
    engine->apply(State::listening, 2, audio);
    // At the summon clock the drop is a 16 × 13 seed centred at x 200, the notch's centre, and y
    // 19.
    DropFrame f = engine->render(2, notch, 0);
    EXPECT_FLOAT_EQ(f.drop[0], 200);
    EXPECT_FLOAT_EQ(f.drop[1], 19) << "3 points below the notch's middle";
    EXPECT_FLOAT_EQ(f.drop[2], 16);
    EXPECT_FLOAT_EQ(f.drop[3], 13);
    EXPECT_EQ(f.presence, 0);
    EXPECT_EQ(f.light[0], 0) << "no glow yet";
    EXPECT_FLOAT_EQ(f.neck, 18);
    EXPECT_FLOAT_EQ(f.exponent, 2);
    // The notch in drop units about the drop centre.
    EXPECT_DOUBLE_EQ(f.island.x, 200 - 100 / 0.5);
    EXPECT_DOUBLE_EQ(f.island.y, 19 - 19 / 0.5);
    EXPECT_DOUBLE_EQ(f.island.width, 400);
    EXPECT_DOUBLE_EQ(f.island.height, 64);
}

TEST_F(DropFrameTest, AtRestListening)
{
    engine->apply(State::listening, 0, audio);
    // At clock 20 the entry is long over, so the frame shows resting values.
    const double c = 20;
    DropFrame f = engine->render(c, notch, 0);
    EXPECT_NEAR(f.drop[2], 85 * breath(c), 1e-3);
    EXPECT_NEAR(f.drop[3], 63 * breath(c), 1e-3);
    EXPECT_NEAR(f.drop[1], 20 + 0.5 * 63 * breath(c), 1e-3) << "its top touches the anchor line";
    EXPECT_NEAR(f.exponent, 2.4, 1e-6);
    EXPECT_NEAR(f.neck, 6, 1e-6);
    EXPECT_NEAR(f.presence, 1, 1e-6);
    EXPECT_NEAR(f.light[0], 1, 1e-6);
    EXPECT_NEAR(f.amps[0], 3.6, 1e-5);
    EXPECT_NEAR(f.amps[1], 2.2, 1e-5);
    EXPECT_NEAR(f.amps[2], 1.4, 1e-5);
    EXPECT_EQ(f.amps[3], 0);
    EXPECT_EQ(f.extra, (Float4 {1, 0, 0.5, 0}));
    EXPECT_EQ(f.clock, c);

    // The voice widens it, and a stretch adds to the width and height.
    engine->drive.levels = SiriGlassLevels(1, 1, 1, 1);
    engine->stretch = 10;
    DropFrame loud = engine->render(c, notch, 0);
    EXPECT_NEAR(loud.drop[2], 1.034 * (85 + 0.3 * 20) * breath(c), 1e-3);
    EXPECT_NEAR(loud.drop[3], 1.028 * (126 + 20) / 2 * breath(c), 1e-3);
    EXPECT_NEAR(loud.amps[0], 3.6 + 17, 1e-4);
    EXPECT_NEAR(loud.amps[3], 1, 1e-6);
}

TEST_F(DropFrameTest, FullyThinking)
{
    engine->apply(State::thinking, 0, audio);
    engine->drive.levels = SiriGlassLevels(1, 1, 1, 1);
    const double c = 20;
    // For an orb of radius 1 at (85, 63) in full thinking, the island becomes the 2 × 2 square
    // around the orb centre.
    DropFrame f = engine->render(c, DropEngine::Orb {{85, 63}, 1}, 1);
    EXPECT_NEAR(f.amps[0], 9, 1e-5);
    EXPECT_NEAR(f.amps[1], 3.8, 1e-5);
    EXPECT_NEAR(f.amps[2], 2.3, 1e-5);
    EXPECT_EQ(f.amps[3], 0);
    // Thinking shrinks the loud resting width by the factor 0.93.
    EXPECT_NEAR(f.drop[2], 1.034 * 85 * breath(c) * 0.93, 1e-3);
    EXPECT_EQ(f.light[1], 1);
    EXPECT_EQ(f.neck, 1);
    EXPECT_EQ(f.island, platform::Rect(84, 62, 2, 2));
    EXPECT_EQ(f.extra[3], 1);
    // The swirl turns the phases 1.6 times their rest speed faster.
    engine->swirl = 1;
    DropFrame turned = engine->render(c, DropEngine::Orb {{85, 63}, 1}, 1);
    // The expected phases wrap into [0, 2π) with fmod, and the second phase turns in the opposite
    // direction.
    EXPECT_NEAR(turned.phases[0], std::fmod(0.6 + 1.6 * 1.6, 2 * std::numbers::pi), 1e-5);
    EXPECT_NEAR(turned.phases[1], std::fmod(2.1 - 1.6 * 2.3, 2 * std::numbers::pi), 1e-5);
}

TEST_F(DropFrameTest, AfterTheExitTheSeedReturns)
{
    engine->apply(State::listening, 0, audio);
    engine->apply(State::idle, 5, audio);
    // 0.05 s into the exit the drop is wider than at rest. By 0.36 s it is back to the 16 × 13
    // seed with no presence, light or extra.
    DropFrame swelling = engine->render(5.05, notch, 0);
    EXPECT_GT(swelling.drop[2], 85 * breath(5.05)) << "the exit first swells";
    DropFrame f = engine->render(5.36, notch, 0);
    EXPECT_FLOAT_EQ(f.drop[2], 16);
    EXPECT_FLOAT_EQ(f.drop[3], 13);
    EXPECT_EQ(f.presence, 0);
    EXPECT_EQ(f.light[0], 0);
    EXPECT_EQ(f.extra[0], 0);
}

TEST_F(DropFrameTest, TheSevenShaderArgumentsInOrder)
{
    engine->apply(State::listening, 0, audio);
    DropFrame f = engine->render(0.4, notch, 0);
    // shader() packs the frame into seven float vectors for siriGlassDrop in a fixed order, and
    // the island's double fields are narrowed to float.
    auto shader = f.shader();
    EXPECT_EQ(shader.function, "siriGlassDrop");
    const std::vector<std::vector<float>> expected {
        {float(f.island.x), float(f.island.y), float(f.island.width), float(f.island.height)},
        {f.drop.begin(), f.drop.end()},
        {f.exponent, f.presence, f.neck, f.time},
        {f.amps.begin(), f.amps.end()},
        {f.phases.begin(), f.phases.end()},
        {f.light.begin(), f.light.end()},
        {f.extra.begin(), f.extra.end()},
    };
    EXPECT_EQ(shader.arguments, expected);
}

} // namespace
