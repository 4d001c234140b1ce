/*
 * Drives AudioTap against the simulated audio system of TapFixture. Each test starts tones as fake
 * processes with play, builds a tap through make, lets the render settle and measures tone levels
 * on the speaker and headphone sinks. A tap is built either from a process list or from an output
 * device minus some processes. The tests check the gain it applies, the tap and aggregate
 * descriptions it publishes, in-place updates, teardown, and the error each failing creation step
 * reports. Injected simulator faults are cleared right after the call they aim at, so they touch
 * only that call.
 */
#include "mixer/AudioTap.h"

#include "TapFixture.h"
#include "base/SerialQueue.h"
#include "mixer/Equalizer.h"
#include "mixer/LevelTap.h"

#include <gtest/gtest.h>

using namespace irvo;
using platform::AudioObjectID;
using platform::TapDescription;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;
using Operation = sim::AudioFault::Operation;

namespace {

class AudioTapTest : public test::TapFixture {
protected:
    // Builds a tap on the given output, usually the speakers. If creation fails, it records a test
    // failure carrying the error's description and returns a null pointer, so a later dereference
    // stops the test.
    std::unique_ptr<AudioTap> make(
        AudioTap::Source source, float gain, const std::string& name = "Music",
        std::string output = "BuiltInSpeakerDevice")
    {
        auto tap = AudioTap::make(platform(), std::move(source), std::move(output), gain, name);
        EXPECT_TRUE(tap.has_value()) << (tap ? "" : tap.error().description());
        return tap ? std::move(*tap) : nullptr;
    }
};

TEST_F(AudioTapTest, ATappedProcessIsHeardOnceThroughTheTapAtItsGain)
{
    auto music = play(501, 1000, minus6dB);
    play(502, 300, 0.1f);
    // The tapped process is muted while tapped, so its 1000 Hz tone at -6 dBFS is heard once,
    // through the tap at 0.5: -6 + 20·log10(0.5) ≈ -12 dBFS.
    auto tap = make(AudioTap::Source::processes({music}), 0.5f);

    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -12.0, 0.2); // not −6 (untapped) nor −2.5 (heard twice)
    // The 300 Hz tone belongs to process 502, which is not in the list, so it keeps its own
    // amplitude of 0.1.
    EXPECT_NEAR(render().sinkToneLevel(speakers, 300), 0.1, 0.005); // others untouched
    // The tap's output is the speakers, so the tapped tone must not reach the headphones.
    EXPECT_LT(render().sinkToneLevel(headphones, 1000), 1e-4);

    // A new gain target needs no other call.
    tap->dsp().target = 0.25f;
    // Halving the gain again to 0.25 takes off another 6 dB, so the level lands near -18 dBFS.
    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -18.0, 0.2);
}

TEST_F(AudioTapTest, ItIsBuiltFromTheNamedObjects)
{
    auto music = play(501, 1000, minus6dB);
    // The speakers' rate is changed before the tap is built, so the tap must read the rate from
    // its output device rather than assume one.
    audio().changeSampleRate(speakers, 44100);
    auto tap = make(AudioTap::Source::processes({music}), 0.7f, "Spotify");

    EXPECT_EQ(tap->sampleRate(), 44100);
    EXPECT_EQ(tap->outputUID(), "BuiltInSpeakerDevice");
    EXPECT_EQ(tap->dsp().current(), 1.0f); // starts at unity and glides to its gain
    EXPECT_EQ(tap->dsp().target.load(), 0.7f);
    EXPECT_EQ(tap->queue().label(), "app.irvo.tap");
    EXPECT_EQ(tap->queue().qos(), base::QualityOfService::userInteractive);

    auto description = render().tapDescription(tap->tapID());
    ASSERT_TRUE(description);
    EXPECT_EQ(description->name, "Irvo – Spotify");
    EXPECT_EQ(description->processes, std::vector<AudioObjectID> {music});
    EXPECT_FALSE(description->isExclusive);
    EXPECT_EQ(description->muteBehavior, TapDescription::MuteBehavior::mutedWhenTapped);
    EXPECT_TRUE(description->isPrivate);
    // 36 characters is the textual length of a UUID with its four hyphens.
    EXPECT_EQ(description->uuid.size(), 36u);
    // The tap keeps an equal copy of the description it published.
    EXPECT_EQ(*tap->description(), *description);

    auto aggregate = render().aggregateDescription(tap->aggregateID());
    ASSERT_TRUE(aggregate);
    // Reads a string member of the aggregate's dictionary; the test expects every key it asks for
    // to be present with that type.
    auto text = [&](const char* key) { return *aggregate->at(key).as<std::string>(); };
    EXPECT_EQ(text("name"), "Irvo – Spotify");
    EXPECT_TRUE(text("uid").starts_with("app.irvo.aggregate."));
    // The UID is the fixed prefix followed by a 36-character UUID.
    EXPECT_EQ(text("uid").size(), std::string("app.irvo.aggregate.").size() + 36);
    EXPECT_NE(text("uid").find_first_of("ABCDEF"), std::string::npos); // upper-case UUID
    EXPECT_EQ(text("master"), "BuiltInSpeakerDevice");
    EXPECT_EQ(*aggregate->at("private").as<bool>(), true);
    EXPECT_EQ(*aggregate->at("stacked").as<bool>(), false);
    EXPECT_EQ(*aggregate->at("tapautostart").as<bool>(), true);
    const auto& subdevices = *aggregate->at("subdevices").as<base::Array>();
    ASSERT_EQ(subdevices.size(), 1u);
    EXPECT_EQ(*subdevices[0].as<base::Dictionary>()->at("uid").as<std::string>(), "BuiltInSpeakerDevice");
    const auto& taps = *aggregate->at("taps").as<base::Array>();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(*taps[0].as<base::Dictionary>()->at("uid").as<std::string>(), description->uuid);
    EXPECT_EQ(*taps[0].as<base::Dictionary>()->at("drift").as<bool>(), true);
    // Creating the tap also created and started exactly one IOProc.
    EXPECT_EQ(render().runningIOProcCount(), 1u);

    // A device source becomes an exclusive tap on stream 0 of the named output, listing the
    // processes to leave out; each tap gets a UUID of its own.
    auto remainder = make(AudioTap::Source::device({music}), 1.0f, "Sistem");
    auto exclusive = render().tapDescription(remainder->tapID());
    EXPECT_TRUE(exclusive->isExclusive);
    EXPECT_EQ(exclusive->deviceUID, "BuiltInSpeakerDevice");
    EXPECT_EQ(exclusive->stream, 0);
    EXPECT_NE(exclusive->uuid, description->uuid);
}

TEST_F(AudioTapTest, TheRemainderTapAndAppTapsShareAnOutputWithoutDoubling)
{
    auto music = play(501, 1000, minus6dB);
    play(502, 300, 0.2f);
    play(503, 440, 0.3f, "BuiltInHeadphoneOutputDevice");
    auto own = audio().ownProcessObject();
    auto app = make(AudioTap::Source::processes({music}), 0.5f);
    // The remainder tap takes everything on the speakers except the music, which already has its
    // own tap, and this process itself. The 300 Hz tone at 0.2 passes through it at 0.5 and comes
    // out at 0.1, while the music is not heard a second time.
    auto remainder = make(AudioTap::Source::device({music, own}), 0.5f, "Sistem");

    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -12.0, 0.2);
    EXPECT_NEAR(render().sinkToneLevel(speakers, 300), 0.1, 0.005);
    EXPECT_NEAR(render().sinkToneLevel(headphones, 440), 0.3, 0.005); // another device: not the remainder's
}

TEST_F(AudioTapTest, ATornDownTapLeavesNothingBehind)
{
    auto music = play(501, 1000, minus6dB);
    auto tap = make(AudioTap::Source::processes({music}), 0.5f);
    ASSERT_NE(tap->aggregateID(), 0u);
    auto aggregate = tap->aggregateID();
    EXPECT_TRUE(audio().device(aggregate));

    // invalidate zeroes the tap and aggregate IDs, drops the IOProc and destroys the aggregate
    // device in the simulator.
    tap->invalidate();
    EXPECT_EQ(tap->tapID(), 0u);
    EXPECT_EQ(tap->aggregateID(), 0u);
    EXPECT_FALSE(tap->ioProcID());
    expectNothingLeft();
    EXPECT_FALSE(audio().device(aggregate));
    tap->invalidate(); // nothing left to destroy

    // With the tap gone, the process is no longer muted and is heard at its own -6 dBFS.
    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -6.0, 0.2);

    // Destroying the owner does the same.
    auto second = make(AudioTap::Source::processes({music}), 0.5f);
    // Resetting the owning pointer runs the same teardown through the destructor.
    second.reset();
    expectNothingLeft();
}

TEST_F(AudioTapTest, UpdatingTheProcessListRewritesTheTapInPlace)
{
    auto music = play(501, 1000, minus6dB);
    auto helper = play(502, 300, 0.2f);
    auto tap = make(AudioTap::Source::processes({music}), 0.5f);
    const auto tapID = tap->tapID();
    const auto aggregate = tap->aggregateID();

    // An equal list touches nothing: even a failing write would not be reached.
    int fault = audio().injectFault(sim::AudioFault::write(std::nullopt, sel::tapDescription));
    EXPECT_TRUE(tap->update(AudioTap::Source::processes({music})));
    EXPECT_FALSE(tap->update(AudioTap::Source::processes({music, helper})));
    EXPECT_EQ(tap->source(), AudioTap::Source::processes({music}));
    audio().clearFault(fault);

    // Once the fault is cleared, the same update rewrites the existing tap's description: the tap
    // and aggregate IDs stay unchanged.
    EXPECT_TRUE(tap->update(AudioTap::Source::processes({music, helper})));
    EXPECT_EQ(tap->source(), AudioTap::Source::processes({music, helper}));
    EXPECT_EQ(tap->tapID(), tapID);
    EXPECT_EQ(tap->aggregateID(), aggregate);
    EXPECT_EQ(render().tapDescription(tapID)->processes, (std::vector<AudioObjectID> {music, helper}));
    EXPECT_EQ(tap->description()->processes, (std::vector<AudioObjectID> {music, helper}));
    settleAndMeasure();
    EXPECT_NEAR(render().sinkToneLevel(speakers, 300), 0.1, 0.005); // the helper is now taken over too

    // Another kind of source, or a torn-down tap, needs a rebuild.
    EXPECT_FALSE(tap->update(AudioTap::Source::device({music})));
    tap->invalidate();
    // After invalidate, even a process-list update returns false, because there is no tap left to
    // rewrite.
    EXPECT_FALSE(tap->update(AudioTap::Source::processes({helper})));
}

TEST_F(AudioTapTest, ACreationFailureReleasesWhatWasMadeAndSaysWhichStep)
{
    auto music = play(501, 1000, minus6dB);
    struct Case {
        Operation step;
        platform::OSStatus status;
        const char* context;
    };
    // Each case fails one creation step, in the order the steps run, with its own status, and
    // gives the context text the error must carry for that step.
    const Case cases[] = {
        {Operation::createProcessTap, status::illegalOperation, "Tap oluşturulamadı"},
        {Operation::createAggregateDevice, status::unspecified, "Birleşik aygıt oluşturulamadı"},
        {Operation::createIOProc, status::badDevice, "IOProc oluşturulamadı"},
        {Operation::startDevice, status::permissions, "Ses akışı başlatılamadı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        int fault = audio().injectFault(sim::AudioFault::step(c.step, c.status));
        auto tap
            = AudioTap::make(platform(), AudioTap::Source::processes({music}), "BuiltInSpeakerDevice", 0.5f, "Music");
        audio().clearFault(fault);
        ASSERT_FALSE(tap);
        // The error pairs the injected status with the step's context text, so a caller can tell
        // which step failed.
        EXPECT_EQ(tap.error(), (CoreAudioError {c.status, c.context}));
        // Whatever was made before the failing step has been released again.
        expectNothingLeft();
    }
    // Nothing runs, so nothing is muted.
    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -6.0, 0.2);
}

TEST_F(AudioTapTest, RefusedCaptureIsReportedAsTheTapStep)
{
    // The simulated privacy check is given a capture result that makes it refuse, before any tap
    // is made.
    mac->privacy().setAudioCaptureResult(1);
    auto tap = AudioTap::make(platform(), AudioTap::Source::processes({}), "BuiltInSpeakerDevice", 1, "Music");
    ASSERT_FALSE(tap);
    // The refusal is reported exactly like a failed createProcessTap step: illegalOperation with
    // the tap step's context.
    EXPECT_EQ(tap.error(), (CoreAudioError {status::illegalOperation, "Tap oluşturulamadı"}));
}

TEST_F(AudioTapTest, AnUnreadableSampleRateFallsBackTo48000)
{
    audio().changeSampleRate(speakers, 44100);
    // Reads of the nominal sample rate fail while the tap is built. The device is at 44100 Hz, so
    // the 48000 seen afterwards can only be the fallback.
    int fault = audio().injectFault(sim::AudioFault::read(std::nullopt, sel::nominalSampleRate));
    auto tap = make(AudioTap::Source::processes({}), 1);
    audio().clearFault(fault);
    EXPECT_EQ(tap->sampleRate(), 48000);
}

TEST_F(AudioTapTest, TheEqualiserShapesOnlyTheTappedApp)
{
    auto music = play(501, 125, 0.1f);
    play(502, 4000, 0.1f);
    auto tap = make(AudioTap::Source::processes({music}), 1.0f);
    std::vector<double> gains {0, 0, 12, 0, 0, 0, 0, 0, 0, 0}; // +12 dB at 125 Hz
    tap->dsp().setFilters(Equalizer::filters(gains, tap->sampleRate()));
    settleAndMeasure();
    // An amplitude of 0.1 is -20 dBFS, and the +12 dB band lifts the tapped 125 Hz tone to about
    // -8. The 4000 Hz tone belongs to another process, so it stays at -20.
    EXPECT_NEAR(toneDBFS(speakers, 125), -20.0 + 12.0, 0.5);
    EXPECT_NEAR(toneDBFS(speakers, 4000), -20.0, 0.1);
}

TEST_F(AudioTapTest, TapsComeAndGoWhileTheClockThreadRuns)
{
    // The running app's arrangement: cycles on the clock thread, IOProcs on
    // the taps' queues, changes on this thread. Run under ThreadSanitizer,
    // this shows the hand-overs are clean.
    auto music = play(501, 1000, minus6dB);
    auto podcast = play(502, 300, 0.2f);
    auto level = LevelTap::make(platform(), {audio().ownProcessObject()}, true);
    ASSERT_TRUE(level);
    render().startClock();
    // The loop runs until at least six clock cycles have passed and at least three rounds are
    // done, so creation, updates and teardown overlap running cycles.
    const auto until = render().cycleCount() + 6;
    int rounds = 0;
    while (render().cycleCount() < until || rounds < 3) {
        // Each round builds a tap and destroys it at the end of the round, while the clock thread
        // keeps rendering.
        auto tap = make(AudioTap::Source::processes({music}), 0.5f);
        tap->dsp().target = 0.25f;
        // Band gains step through 0 to 4 dB from round to round, so the filters are replaced with
        // different values while cycles run.
        tap->dsp().setFilters(Equalizer::filters(std::vector<double>(10, double(rounds % 5)), tap->sampleRate()));
        tap->update(AudioTap::Source::processes({music, podcast}));
        render().sinkLevel(speakers);
        (*level)->levels();
        ++rounds;
    }
    render().stopClock();
    // The level tap is released first, so expectNothingLeft can find every simulator object gone.
    level->reset();
    expectNothingLeft();
}

} // namespace
