/*
 * Exercises InputMeter against the simulated audio platform from test::AudioFixture. A microphone
 * is plugged with a chosen test signal and the meter is started. Buffers are then delivered on the
 * engine's thread, and runUntilIdle drains the main loop, where the meter publishes level, peak,
 * isRunning and error. The tests cover the decibel mapping, the decay of level and peak, pacing by
 * the simulated clock, permission prompts, start failures and engine ownership.
 * AudioEngineContractTest checks the engine behaviours the meter depends on: no delivery before
 * start, delivery off the main thread, frame-counted sample times, and teardown when the tap and
 * engine go away.
 */
#include "audio/InputMeter.h"
#include "AudioFixture.h"
#include "app/AppContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace irvo;
namespace hal = platform::hal;
namespace transport = platform::hal::transport;
using platform::CaptureAuthorization;

namespace {

// Expected error text when access is denied, restricted or refused at the prompt; it is compared
// verbatim, so it must match the meter's message exactly.
const std::string noPermission
    = "Mikrofon izni yok. Sistem Ayarları › Gizlilik ve Güvenlik › Mikrofon bölümünden izin verin.";

// A microphone at full input volume hearing `signal`, access granted.
class InputMeterTest : public test::AudioFixture {
protected:
    // Authorizing up front lets start() open the engine without a prompt; the access tests set the
    // status back to notDetermined themselves.
    InputMeterTest() { mac->privacy().setMicrophone(CaptureAuthorization::authorized); }

    platform::AudioObjectID plugMicrophone(sim::TestSignal signal)
    {
        auto params = sim::DeviceSpec::microphone("mic", "Microphone", transport::builtIn);
        // Full input volume passes the signal's amplitude through unchanged, so the expectations
        // depend only on the signal; setting this volume to 0 later silences the input.
        params.input.volume->value = 1.0f;
        params.input.signal = signal;
        return audio().plug(params);
    }
    void advance(double seconds) { mac->advance(base::seconds(seconds)); }
    // Delivers buffers and hands their levels to the meter.
    void deliver(int buffers = 1)
    {
        // The meter's tap runs off the main thread and posts its levels to the main loop, so
        // runUntilIdle is needed before level and peak can be read.
        mac->microphone().deliver(buffers);
        runUntilIdle();
    }

    AppContext::Installation installation {mac->platform()};
    sim::SimMicrophone& microphone = mac->microphone();
    // Held in a unique_ptr so tests can destroy the meter mid-flight and check that its engine and
    // any pending permission answer are released.
    std::unique_ptr<InputMeter> meter = std::make_unique<InputMeter>(mac->platform());
};

TEST_F(InputMeterTest, MeasuresTheDefaultInputOnASixtyDecibelScale)
{
    struct Case {
        const char* name;
        sim::TestSignal signal;
        float expected;
    };
    // The expected values fit a 60 dB scale of the RMS level: (dBFS + 60) / 60, clamped to 0..1. A
    // sine of amplitude 0.1 has RMS 0.0707, or -23.01 dBFS, giving 36.99 / 60 = 0.6165. A square
    // of 0.0005 is -66 dBFS and clamps to 0, and a full-scale square is 0 dBFS and gives 1.
    for (const auto& c : std::vector<Case> {
             {"silence", {sim::TestSignal::Kind::silence, 440, 0.5f}, 0.0f},
             {"full-scale square", {sim::TestSignal::Kind::square, 375, 1.0f}, 1.0f},
             {"sine of amplitude 0.1 (-23 dBFS)", {sim::TestSignal::Kind::sine, 375, 0.1f}, 0.6165f},
             {"-60 dBFS and below", {sim::TestSignal::Kind::square, 375, 0.0005f}, 0.0f},
             {"non-finite samples", {sim::TestSignal::Kind::nanBurst, 375, 0.5f}, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        auto id = plugMicrophone(c.signal);
        meter->start();
        ASSERT_TRUE(meter->isRunning.peek());
        deliver();
        EXPECT_NEAR(meter->level.peek(), c.expected, 0.001f);
        EXPECT_NEAR(meter->peak.peek(), c.expected, 0.001f);
        // Stopping and unplugging after each case leaves no engine or device behind, so the next
        // start picks up that case's microphone as the default input.
        meter->stop();
        audio().unplug(id);
    }
}

TEST_F(InputMeterTest, LevelRisesAtOnceFallsGraduallyAndThePeakFallsSlowly)
{
    auto id = plugMicrophone({sim::TestSignal::Kind::square, 375, 1.0f});
    meter->start();
    deliver();
    EXPECT_EQ(meter->level.peek(), 1.0f);

    audio().changeVolume(id, hal::scope::input, 0); // silence from now on
    std::vector<float> levels, peaks;
    for (int i = 0; i < 4; ++i) {
        deliver();
        levels.push_back(meter->level.peek());
        peaks.push_back(meter->peak.peek());
    }
    // With silence, the level is multiplied by 0.8 per buffer (1 → 0.8 → 0.64 → 0.512 → 0.4096),
    // while the peak drops by a fixed 0.01 per buffer from 1.
    const std::vector<float> expectedLevels {0.8f, 0.64f, 0.512f, 0.4096f};
    const std::vector<float> expectedPeaks {0.99f, 0.98f, 0.97f, 0.96f};
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_NEAR(levels[i], expectedLevels[i], 1e-5f) << i;
        EXPECT_NEAR(peaks[i], expectedPeaks[i], 1e-5f) << i;
    }

    // Once the level's decay catches the peak, the peak follows the level.
    deliver(120);
    // After 124 silent buffers, a linear peak fall would be far below zero while the level is
    // 0.8^124. The peak ending equal to the level shows that it is never let fall below the level.
    EXPECT_NEAR(meter->peak.peek(), meter->level.peek(), 1e-6f);
    EXPECT_LT(meter->level.peek(), 0.01f);
}

TEST_F(InputMeterTest, BuffersArriveOnTheEnginesOwnThreadPacedByTheClock)
{
    plugMicrophone({sim::TestSignal::Kind::square, 375, 1.0f});
    meter->start();
    // 1024 frames at 48 kHz: about 47 buffers a second.
    advance(1.0);
    EXPECT_EQ(meter->level.peek(), 1.0f);
    EXPECT_EQ(microphone.tapCount(), 1u);

    // Levels already posted when the meter stops are ignored.
    microphone.deliver(3);
    meter->stop();
    runUntilIdle();
    EXPECT_FALSE(meter->isRunning.peek());
    EXPECT_EQ(meter->level.peek(), 0.0f);
    EXPECT_EQ(meter->peak.peek(), 0.0f);
    EXPECT_EQ(microphone.engineCount(), 0u);
    advance(1.0);
    EXPECT_EQ(meter->level.peek(), 0.0f);
}

TEST_F(InputMeterTest, AskingForAccessStartsOnlyWhenGrantedAndStillWanted)
{
    plugMicrophone({sim::TestSignal::Kind::square, 375, 1.0f});
    mac->privacy().setMicrophone(CaptureAuthorization::notDetermined);

    meter->start();
    // With the status notDetermined, start() asks for access and waits instead of starting the
    // engine.
    EXPECT_TRUE(mac->privacy().hasPendingPrompt(sim::SimPrivacy::Kind::microphone));
    EXPECT_FALSE(meter->isRunning.peek());
    mac->privacy().answer(sim::SimPrivacy::Kind::microphone, true);
    EXPECT_FALSE(meter->isRunning.peek()); // the answer is handled on the main loop
    runUntilIdle();
    EXPECT_TRUE(meter->isRunning.peek());
    EXPECT_EQ(meter->error.peek(), std::nullopt);
    meter->stop();

    // Stopped while the prompt was open: the grant does not start it.
    mac->privacy().setMicrophone(CaptureAuthorization::notDetermined);
    // Here start() is followed by stop() before the answer, so the grant must see that the meter
    // is no longer wanted and leave it stopped.
    meter->start();
    meter->stop();
    mac->privacy().answer(sim::SimPrivacy::Kind::microphone, true);
    runUntilIdle();
    EXPECT_FALSE(meter->isRunning.peek());
    EXPECT_EQ(microphone.engineCount(), 0u);

    mac->privacy().setMicrophone(CaptureAuthorization::notDetermined);
    meter->start();
    mac->privacy().answer(sim::SimPrivacy::Kind::microphone, false);
    runUntilIdle();
    EXPECT_FALSE(meter->isRunning.peek());
    EXPECT_EQ(meter->error.peek(), noPermission);

    // An answer that arrives after the meter is gone does nothing.
    mac->privacy().setMicrophone(CaptureAuthorization::notDetermined);
    meter->start();
    // The meter is destroyed while the prompt is open, so the later grant must neither reach it
    // nor create an engine.
    meter.reset();
    mac->privacy().answer(sim::SimPrivacy::Kind::microphone, true);
    runUntilIdle();
    EXPECT_EQ(microphone.engineCount(), 0u);
}

TEST_F(InputMeterTest, StartFailuresAreShownAndCleared)
{
    for (auto status : {CaptureAuthorization::denied, CaptureAuthorization::restricted}) {
        mac->privacy().setMicrophone(status);
        meter->error.set(std::nullopt);
        meter->start();
        EXPECT_EQ(meter->error.peek(), noPermission);
        EXPECT_FALSE(meter->isRunning.peek());
    }
    // Denied and restricted report the error without ever opening a prompt.
    EXPECT_TRUE(mac->privacy().prompts().empty());
    mac->privacy().setMicrophone(CaptureAuthorization::authorized);

    // No input device at all, then one whose format has no channels.
    meter->start();
    EXPECT_EQ(meter->error.peek(), "Giriş aygıtı kullanılamıyor.");
    plugMicrophone({sim::TestSignal::Kind::square, 375, 1.0f});
    // A device whose format has zero channels is reported the same way as having no device, and no
    // engine is kept.
    microphone.setFormatWithoutChannels(true);
    meter->error.set(std::nullopt);
    meter->start();
    EXPECT_EQ(meter->error.peek(), "Giriş aygıtı kullanılamıyor.");
    EXPECT_EQ(microphone.engineCount(), 0u);
    microphone.setFormatWithoutChannels(false);

    microphone.setStartFailure("The device is in use.");
    meter->start();
    EXPECT_EQ(meter->error.peek(), "Mikrofon başlatılamadı: The device is in use.");
    EXPECT_FALSE(meter->isRunning.peek());
    EXPECT_EQ(microphone.engineCount(), 0u);
    microphone.setStartFailure(std::nullopt);

    meter->start();
    EXPECT_TRUE(meter->isRunning.peek());
    EXPECT_EQ(meter->error.peek(), std::nullopt);

    // A failing restart leaves the running engine as it was.
    microphone.setStartFailure("Busy");
    // A second start that fails still reports its error but keeps the engine that was already
    // running.
    meter->start();
    EXPECT_TRUE(meter->isRunning.peek());
    EXPECT_EQ(microphone.runningEngineCount(), 1u);
    EXPECT_EQ(meter->error.peek(), "Mikrofon başlatılamadı: Busy");

    // Stop keeps the error for the view.
    meter->stop();
    EXPECT_EQ(meter->error.peek(), "Mikrofon başlatılamadı: Busy");
}

TEST_F(InputMeterTest, ASecondStartReplacesTheEngineAndItsTap)
{
    plugMicrophone({sim::TestSignal::Kind::square, 375, 1.0f});
    meter->start();
    // The second start replaces the first engine and its tap rather than adding another.
    meter->start();
    EXPECT_EQ(microphone.engineCount(), 1u);
    EXPECT_EQ(microphone.tapCount(), 1u);
    EXPECT_EQ(microphone.runningEngineCount(), 1u);

    meter->stop();
    EXPECT_EQ(microphone.engineCount(), 0u);
    // Stopping a stopped meter only resets the values.
    meter->error.set("kept");
    meter->stop();
    EXPECT_FALSE(meter->isRunning.peek());
    EXPECT_EQ(meter->level.peek(), 0.0f);
    EXPECT_EQ(meter->error.peek(), "kept");

    // A meter that goes away releases its engine.
    meter->start();
    meter.reset();
    EXPECT_EQ(microphone.engineCount(), 0u);
}

} // namespace

// The simulated engine keeps the platform's promises the meter relies on.
class AudioEngineContractTest : public InputMeterTest { };

TEST_F(AudioEngineContractTest, DeliversOnItsOwnThreadUntilTheTapIsRemoved)
{
    auto id = plugMicrophone({sim::TestSignal::Kind::sine, 375, 0.5f});
    // Builds an engine straight from the platform, without the meter, to check the engine's own
    // behaviour.
    auto engine = mac->platform().microphone.makeEngine();
    EXPECT_EQ(engine->inputDevice(), id);
    auto format = engine->inputNode().outputFormat(0);
    EXPECT_EQ(format, (platform::AudioFormat {48000, 1}));

    std::atomic<int> calls = 0;
    std::atomic<bool> onMain = false;
    std::vector<int64_t> times;
    engine->inputNode().installTap(0, 1024, format, [&](const platform::AudioPCMBuffer& buffer, int64_t sampleTime) {
        ++calls;
        onMain = onMain || base::RunLoop::isMainThread();
        EXPECT_EQ(buffer.frameLength, 1024u);
        EXPECT_EQ(buffer.channelCount, 1u);
        times.push_back(sampleTime);
    });
    // Buffers delivered before start() are dropped, not queued for later.
    microphone.deliver(2);
    EXPECT_EQ(calls, 0); // not started
    ASSERT_TRUE(engine->start());
    microphone.deliver(2);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(onMain);
    // Sample times count frames, so consecutive 1024-frame buffers start at 0 and 1024.
    EXPECT_EQ(times, (std::vector<int64_t> {0, 1024}));

    // Once the tap is removed, neither direct delivery nor clock time calls the block again.
    engine->inputNode().removeTap(0);
    microphone.deliver(2);
    advance(1.0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(microphone.tapCount(), 0u);
    engine.reset();
    EXPECT_EQ(microphone.engineCount(), 0u);
}
