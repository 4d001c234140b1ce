/*
 * Moves the drop between idle, listening and thinking, and keeps what it needs to animate that.
 * apply records summon and dismiss times and starts or stops the audio source. advance runs each
 * frame: it smooths the voice levels and accumulates the swirl, and when auto-listening it ends a
 * listening turn on a speech verdict and reports that change. follow instead derives the whole
 * state from a recorded take's cues at a given clock. The microphone starts asynchronously, so its
 * coroutine rechecks the engine through a weak pointer.
 */
#include "siri/DropEngine.h"

#include "base/Clock.h"
#include "platform/Platform.h"
#include "siri/MicListener.h"
#include "siri/SiriGlassTake.h"

#include <cmath>
#include <limits>

namespace irvo {

double Ramp::value(double t) const
{
    // Before `at` the value stays at `from`, and after at + 0.35 s it is `to`. For example, with
    // from 0, to 1 and at 2, value(2.175) = smoothstep(0.5) = 0.5.
    return from + (to - from) * dropcurve::smoothstep(dropcurve::clamp01((t - at) / duration));
}

void Ramp::set(double target, double t)
{
    // Setting the current target again would restart the 0.35 s blend from its partial value and
    // stretch it out; ignoring it keeps a running blend on schedule.
    if (target == to)
        return;
    // Starting from the present value rather than the old `from` keeps an interrupted blend
    // continuous.
    from = value(t);
    to = target;
    at = t;
}

DropEngine::DropEngine(platform::Platform& platform, FileVoice::Tracks& tracks)
    : m_platform(platform)
    , m_tracks(tracks)
{
}

DropEngine::~DropEngine()
{
    // Cancels a pending microphone start, then stops a microphone that is already running.
    m_micStart.cancel();
    if (m_mic)
        m_mic->stop();
}

void DropEngine::apply(SiriGlassState state, double clock, const SiriGlassAudio& audio)
{
    // Applying the current state again does nothing, so repeated calls neither re-summon nor
    // restart the audio.
    if (state == mode)
        return;
    const SiriGlassState old = mode;
    mode = state;
    switch (state) {
    case SiriGlassState::listening:
        // Only leaving idle summons the drop; switching between listening and thinking keeps its
        // entry where it is.
        if (old == SiriGlassState::idle)
            summon(clock);
        think.set(0, clock);
        listeningSince = clock;
        // A fresh speech detector for each listening turn, so silence or speech from an earlier
        // turn cannot end this one.
        speech = {};
        startAudio(audio, clock);
        break;
    case SiriGlassState::thinking:
        if (old == SiriGlassState::idle)
            summon(clock);
        think.set(1, clock);
        stopAudio();
        break;
    case SiriGlassState::idle:
        // summonedAt stays: the exit animation starts from it.
        dismissedAt = clock;
        stopAudio();
        break;
    }
}

void DropEngine::summon(double clock)
{
    double offset = 0;
    // The drop is resummoned while its exit still runs, within 0.36 s of the dismissal. The loop
    // finds the first entry time, in 0.005 s steps up to 0.6 s, whose size reaches the drop's
    // present size. summonedAt is then backdated by that offset, so the drop grows on from where
    // it stands instead of from nothing.
    if (dismissedAt && summonedAt && clock - *dismissedAt < exitDuration) {
        // The exit still runs: resume the entry at the size the drop has now.
        const double target = dropcurve::entry(clock - *summonedAt) * leave(clock - *dismissedAt);
        while (offset < 0.6 && dropcurve::entry(offset) < target)
            offset += 0.005;
    }
    summonedAt = clock - offset;
    dismissedAt.reset();
}

std::optional<DropEngine::Change> DropEngine::advance(double clock, double dt, bool autoListen)
{
    std::optional<Change> request;
    SiriGlassLevels target;
    // Levels are read only while listening; in every other state the drive smooths toward empty
    // levels.
    if (mode == SiriGlassState::listening) {
        target = levels(clock);
        if (autoListen) {
            // hear gets this frame's loudness, the frame time and the time since listening began.
            // A finished verdict leads to thinking, and any other verdict leads to idle.
            if (auto verdict = speech.hear(target.loudness, dt, clock - listeningSince)) {
                const SiriGlassState next
                    = *verdict == SpeechEnd::Verdict::finished ? SiriGlassState::thinking : SiriGlassState::idle;
                // Neither state plays audio, so which audio is passed does not matter.
                const SiriGlassAudio audio = listeningTo.value_or(SiriGlassAudio::microphone);
                apply(next, clock, audio);
                awaiting = Change {SiriGlassState::listening, next};
                request = awaiting;
                // apply has just stopped the audio, so the drive smooths toward silence from this
                // frame on.
                target = {};
            }
        }
    }
    drive.advance(target, dt);
    // The swirl accumulates time weighted by the thinking blend: with a blend of 0.5 and dt of
    // 0.016 it gains 0.008, and with no thinking it stands still.
    swirl += dt * think.value(clock);
    return request;
}

SiriGlassLevels DropEngine::levels(double clock) const
{
    if (!listeningTo)
        return {};
    // Live streams are read at the host's uptime. File levels are read at track time on the drop's
    // clock, because startAudio aligned playback to that clock.
    const double now = base::toSeconds(m_platform.clock.uptime());
    return std::visit(
        [&](const auto& source) -> SiriGlassLevels {
            using S = std::decay_t<decltype(source)>;
            if constexpr (std::is_same_v<S, SiriGlassAudio::Microphone>)
                return m_mic ? m_mic->stream().levels(now) : SiriGlassLevels {};
            else if constexpr (std::is_same_v<S, SiriGlassAudio::FeedSource>) {
                auto& feed = listeningTo->feedObject();
                return feed ? feed->stream().levels(now) : SiriGlassLevels {};
            } else
                return m_file ? m_file->levels(clock - m_trackStart) : SiriGlassLevels {};
        },
        listeningTo->source());
}

void DropEngine::startAudio(const SiriGlassAudio& audio, double clock)
{
    listeningTo = audio;
    if (auto* file = std::get_if<SiriGlassAudio::File>(&audio.source())) {
        // The track's time 0 and the sound start together, 0.1 s from now.
        m_file = std::make_unique<FileVoice>(m_platform, m_tracks, file->url, file->muted);
        m_trackStart = clock + 0.1;
        m_file->play(0.1);
    } else if (std::holds_alternative<SiriGlassAudio::Microphone>(audio.source())) {
        // The listener is made once and reused by later listening turns.
        if (!m_mic)
            m_mic = std::make_shared<MicListener>(m_platform);
        // The task gets only a weak pointer, so a pending start does not keep the engine alive.
        m_micStart = base::launch(m_platform.mainLoop, startMicrophone(weak_from_this(), m_mic));
    } else if (auto& feed = audio.feedObject()) {
        // Levels pushed before listening began are never shown.
        feed->stream().clear();
    }
}

base::Task<void> DropEngine::startMicrophone(std::weak_ptr<DropEngine> weak, std::shared_ptr<MicListener> mic)
{
    const bool started = co_await mic->start();
    if (!started)
        co_return;
    auto engine = weak.lock();
    // The start may finish after the state has moved on. The microphone keeps running only if the
    // engine still exists, is still listening and still listens to the microphone; otherwise it is
    // stopped.
    const bool wanted = engine && engine->mode == SiriGlassState::listening && engine->listeningTo
        && std::holds_alternative<SiriGlassAudio::Microphone>(engine->listeningTo->source());
    if (!wanted)
        mic->stop();
}

void DropEngine::stopAudio()
{
    if (m_mic)
        m_mic->stop();
    m_file.reset();
    listeningTo.reset();
}

void DropEngine::follow(const TakeContext& take, double clock)
{
    const SiriGlassCues& cues = take.cues;
    // The drop counts as summoned at the listen cue or, without one, at the think cue.
    summonedAt = cues.listen ? cues.listen : cues.think;
    dismissedAt = cues.idle;
    // Without a think cue, the blend starts at infinity, so value() stays 0 for every clock.
    think = Ramp {0, 1, cues.think.value_or(std::numeric_limits<double>::infinity())};
    mode = cues.state(clock);
    const auto& voice = take.take->voice();
    drive = voice ? voice->drive(clock) : VoiceDrive::resting(clock);
    // 0.175 s is the area under the 0.35 s blend: the swirl then matches the
    // live integral once the blend is complete.
    swirl = 0;
    // With a think cue at 2 s and the clock at 3 s, the swirl is 3 − 2 − 0.175 = 0.825; up to
    // 2.175 s it stays 0.
    if (cues.think && clock - *cues.think - 0.175 > 0)
        swirl = clock - *cues.think - 0.175;
    glassOnly = take.take->showsOnlyGlass;
}

void DropEngine::stop()
{
    stopAudio();
    // Everything but the epoch returns to its initial state, including any pending change.
    mode = SiriGlassState::idle;
    summonedAt.reset();
    dismissedAt.reset();
    think = {};
    awaiting.reset();
    drive = {};
    // The epoch stays, so that the clock keeps counting when the view returns.
}

} // namespace irvo
