/*
 * Tests MicListener on a simulated Mac by running `start()` as a coroutine whose answer lands in a
 * shared optional, then calling `settle`, which alternates between draining the simulated run loop
 * and waiting for the listener's background work. Reading the answer before `settle` has run can
 * find it still empty. The tests check capture into the stream, repeated and overlapping starts,
 * and a stop at each point of a start. They also cover the once-per-process warning for a missing
 * usage description, the failures that log or stay silent, and channel-0 reading across sample
 * layouts and strides.
 */
#include "siri/MicListener.h"

#include "sim/Wav.h"

#include "Signals.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::CaptureAuthorization;
using sim::SimPrivacy;

namespace {

// Runs `start()` to completion and writes its answer through the raw pointer, so the pointed-to
// optional must outlive the coroutine.
base::Task<void> startInto(MicListener* listener, std::optional<bool>* result) { *result = co_await listener->start(); }

class MicListenerTest : public test::MacFixture {
protected:
    // Every test begins with microphone permission granted; the permission and failure tests
    // override it before starting.
    MicListenerTest() { mac->privacy().setMicrophone(CaptureAuthorization::authorized); }

    // Starts the listener; the answer comes once the loop and the listener's
    // background work have run (`settle`).
    std::shared_ptr<std::optional<bool>> start(MicListener& l)
    {
        // The optional is heap-held so its address stays fixed while the launched coroutine writes
        // into it, and the caller's shared_ptr keeps it alive until the test reads it.
        auto result = std::make_shared<std::optional<bool>>();
        base::launch(loop(), startInto(&l, result.get()));
        return result;
    }
    void settle(MicListener& l)
    {
        // A start can hand work back and forth between the loop and the listener's background work
        // several times, so several drain-and-wait rounds let that chain finish; the last
        // `runUntilIdle` delivers whatever the final wait posted.
        for (int i = 0; i < 4; ++i) {
            mac->runUntilIdle();
            l.waitForBackgroundWork();
        }
        mac->runUntilIdle();
    }
    // Host uptime in seconds, the time base the stream's `levels()` is queried against.
    double now() { return base::toSeconds(mac->clock().uptime()); }
    // Only records of the "SiriGlass" subsystem, so log output from elsewhere in the simulated Mac
    // does not disturb the counts.
    std::vector<sim::SimUnifiedLog::Record> logged() { return mac->unifiedLog().records("SiriGlass"); }

    sim::SimMicrophone& microphone = mac->microphone();
    // Held by unique_ptr so a test can destroy the listener mid-test and check that the engine
    // goes with it.
    std::unique_ptr<MicListener> listener = std::make_unique<MicListener>(mac->platform());
};

TEST_F(MicListenerTest, CapturesTheMicrophoneIntoItsStream)
{
    // The microphone hears a recorded voice.
    auto recording = home.path() / "ses.wav";
    // One second of a -20 dBFS tone at 48 kHz, written as float32 WAV and then played by the
    // simulated microphone as its input.
    ASSERT_TRUE(sim::writeWav(recording, {48000, {test::tone(-20, 1031.25, 48000, 48000)}}, sim::WavEncoding::float32));
    ASSERT_TRUE(microphone.setInputFile(recording));
    auto started = start(*listener);
    settle(*listener);
    ASSERT_EQ(*started, true);
    EXPECT_TRUE(listener->isRunning());
    EXPECT_EQ(microphone.runningEngineCount(), 1u);
    EXPECT_EQ(microphone.tapCount(), 1u);

    // A tenth of a second per buffer, delivered on the engine's thread at its cadence.
    advance(0.1);
    // As in the feed test, one 0.1 s buffer yields four pending entries in the stream.
    EXPECT_GE(listener->stream().pendingCount(), 4u);
    // Querying 0.11 s ahead makes the queued entries due; a -20 dBFS tone must read above 0.9
    // loudness.
    EXPECT_GT(listener->stream().levels(now() + 0.11).loudness, 0.9f);

    // Starting again while running changes nothing.
    auto again = start(*listener);
    settle(*listener);
    EXPECT_EQ(*again, true);
    // Still one engine after the second start: the second start reports success without building
    // another.
    EXPECT_EQ(microphone.engineCount(), 1u);

    listener->stop();
    // `stop()` empties the stream at once, before any settling.
    EXPECT_EQ(listener->stream().pendingCount(), 0u);
    settle(*listener);
    EXPECT_FALSE(listener->isRunning());
    EXPECT_EQ(microphone.engineCount(), 0u);
    // A successful capture writes nothing to the log.
    EXPECT_TRUE(logged().empty());
}

TEST_F(MicListenerTest, StartsAgainAfterAStopAndReleasesTheEngineWhenDestroyed)
{
    auto first = start(*listener);
    settle(*listener);
    listener->stop();
    auto second = start(*listener);
    settle(*listener);
    EXPECT_EQ(*first, true);
    EXPECT_EQ(*second, true);
    // One engine after stop and restart means the first engine was released rather than kept
    // beside the new one.
    EXPECT_EQ(microphone.engineCount(), 1u);
    EXPECT_EQ(microphone.runningEngineCount(), 1u);

    // Destroying the listener drops the engine count to zero synchronously, with no settle in
    // between.
    listener.reset();
    EXPECT_EQ(microphone.engineCount(), 0u);
}

TEST_F(MicListenerTest, AStopDuringThePermissionWaitLeavesNothingRunning)
{
    // With permission undecided, start waits on a prompt; the stop lands during that wait, and
    // even a grant afterwards must leave start answering false with no engine.
    mac->privacy().setMicrophone(CaptureAuthorization::notDetermined);
    auto started = start(*listener);
    settle(*listener);
    ASSERT_TRUE(mac->privacy().hasPendingPrompt(SimPrivacy::Kind::microphone));
    listener->stop();
    mac->privacy().answer(SimPrivacy::Kind::microphone, true);
    settle(*listener);
    EXPECT_EQ(*started, false);
    EXPECT_FALSE(listener->isRunning());
    EXPECT_EQ(microphone.engineCount(), 0u);
}

TEST_F(MicListenerTest, TwoQuickStartsLeaveOneCaptureAndBothSucceed)
{
    auto first = start(*listener);
    // Both starts are launched before any settling, so they overlap; they must share one engine
    // and one tap and both succeed.
    auto second = start(*listener);
    settle(*listener);
    EXPECT_EQ(*first, true);
    EXPECT_EQ(*second, true);
    EXPECT_TRUE(listener->isRunning());
    EXPECT_EQ(microphone.engineCount(), 1u);
    EXPECT_EQ(microphone.tapCount(), 1u);
}

TEST_F(MicListenerTest, AStopWhileTheEngineIsBuiltGivesTheCaptureUp)
{
    // Engine creation is held, so the single `runUntilIdle` gets start past permission and into
    // the engine build, where the stop then lands.
    microphone.holdEngineCreation(true);
    auto started = start(*listener);
    mac->runUntilIdle(); // the permission is granted; the engine is being built
    listener->stop();
    microphone.holdEngineCreation(false);
    settle(*listener);
    EXPECT_EQ(*started, false);
    EXPECT_FALSE(listener->isRunning());
    EXPECT_EQ(microphone.engineCount(), 0u);
}

TEST_F(MicListenerTest, WithoutAUsageDescriptionItWarnsOnceAndHearsNothing)
{
    // The warning is shared by every listener in the process, so it is reset here to make this
    // test independent of earlier ones.
    MicListener::forgetUsageDescriptionWarning();
    mac->application().setInfoDictionaryValue("NSMicrophoneUsageDescription", std::nullopt);
    auto first = start(*listener);
    settle(*listener);
    MicListener other(mac->platform());
    auto second = start(other);
    // The second listener is a separate instance, yet the log still holds one record: the warning
    // is issued once across listeners.
    settle(other);
    EXPECT_EQ(*first, false);
    EXPECT_EQ(*second, false);
    // No permission prompt is raised when the usage description is missing.
    EXPECT_TRUE(mac->privacy().prompts().empty());
    EXPECT_EQ(microphone.engineCount(), 0u);
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_EQ(
        logged()[0],
        (sim::SimUnifiedLog::Record {
            "SiriGlass", "microphone", platform::LogType::error,
            "SiriGlass can't listen: add NSMicrophoneUsageDescription to your app's Info.plist. The drop will hear "
            "silence."}));
}

TEST_F(MicListenerTest, Failures)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> logged;
    };
    // Denied permission and a channel-less input fail silently; an engine start failure logs the
    // platform's message after a fixed prefix.
    const std::vector<Case> cases {
        {"permission denied", [&] { mac->privacy().setMicrophone(CaptureAuthorization::denied); }, {}},
        {"no usable input", [&] { microphone.setFormatWithoutChannels(true); }, {}},
        {"the engine cannot start",
         [&] { microphone.setStartFailure("Aygıt meşgul."); },
         {"SiriGlass couldn't start the microphone: Aygıt meşgul."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three knobs are reset each round because the fixture is shared across cases and
        // `arrange` sets only one of them.
        mac->privacy().setMicrophone(CaptureAuthorization::authorized);
        microphone.setFormatWithoutChannels(false);
        microphone.setStartFailure(std::nullopt);
        c.arrange();
        // Records already present are skipped via `subspan(before)`, so only messages from this
        // case are compared.
        const size_t before = logged().size();
        MicListener l(mac->platform());
        auto started = start(l);
        settle(l);
        EXPECT_EQ(*started, false);
        EXPECT_FALSE(l.isRunning());
        EXPECT_EQ(microphone.engineCount(), 0u);
        std::vector<std::string> messages;
        auto records = logged();
        for (const auto& record : std::span(records).subspan(before)) {
            EXPECT_EQ(record.category, "microphone");
            EXPECT_EQ(record.type, platform::LogType::error);
            messages.push_back(record.message);
        }
        EXPECT_EQ(messages, c.logged);
    }
}

// Channel 0 is read in every layout and stride the input gives; a reader that
// ignored the stride would hear the loud filler between the samples.
TEST_F(MicListenerTest, ReadsEveryBufferLayout)
{
    using Layout = sim::SimMicrophone::SampleLayout;
    struct Case {
        const char* name;
        Layout layout;
        uint32_t stride;
    };
    std::optional<float> reference;
    // The first case fixes the reference loudness; every later layout and stride must read within
    // 1e-3 of it.
    for (auto c :
         {Case {"float", Layout::float32, 1}, Case {"int16, stride 2", Layout::int16, 2},
          Case {"int32, stride 3", Layout::int32, 3}, Case {"float, stride 2", Layout::float32, 2}}) {
        SCOPED_TRACE(c.name);
        microphone.setSampleLayout(c.layout, c.stride);
        // A quiet -50 dBFS tone keeps correct readings below 0.1, while the loud filler read
        // through a wrong stride would push loudness past that bound.
        microphone.setInputSamples(test::tone(-50, 1031.25, 48000, 48000));
        MicListener l(mac->platform());
        auto started = start(l);
        settle(l);
        ASSERT_EQ(*started, true);
        // Pushes one buffer by hand instead of advancing the clock.
        microphone.deliver();
        float loudness = l.stream().levels(now() + 0.11).loudness;
        EXPECT_GT(loudness, 0);
        EXPECT_LT(loudness, 0.1f);
        if (reference) {
            EXPECT_NEAR(loudness, *reference, 1e-3f);
        }
        reference = loudness;
        // Each case stops and settles its own listener before the next one builds a new engine.
        l.stop();
        settle(l);
    }
}

} // namespace
