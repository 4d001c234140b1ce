/*
 * Exercises LevelTap against the simulated audio hardware: LevelTap::make builds a process tap, an
 * aggregate device, an IO proc and a running stream, and the tap then reports five band levels
 * that hold their values between 2048-frame buffers. The fixture's play starts sine tones from
 * simulated processes, and render() advances render cycles and exposes the tap and aggregate
 * descriptions it was given. Tests cover which band a tone lifts, the tap's queue, buffer size and
 * descriptions, excluding mode and its binding to one output, a failure at each creation step with
 * everything released, band coefficients following the output's sample rate, and teardown through
 * invalidate or destruction.
 */
#include "mixer/LevelTap.h"

#include "TapFixture.h"
#include "base/SerialQueue.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace irvo;
using platform::AudioObjectID;
using platform::TapDescription;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;
using Operation = sim::AudioFault::Operation;

namespace {

class LevelTapTest : public test::TapFixture {
protected:
    // Wraps LevelTap::make so that a failure is recorded with its description and yields null.
    std::unique_ptr<LevelTap> make(std::vector<AudioObjectID> processes, bool excluding)
    {
        auto tap = LevelTap::make(platform(), std::move(processes), excluding);
        EXPECT_TRUE(tap.has_value()) << (tap ? "" : tap.error().description());
        return tap ? std::move(*tap) : nullptr;
    }

    // Index of the highest level, the first one on a tie.
    static int loudestBand(const std::vector<float>& levels)
    {
        return int(std::max_element(levels.begin(), levels.end()) - levels.begin());
    }
};

TEST_F(LevelTapTest, TheBandOfTheToneRises)
{
    // One tone per meter band, in band order.
    const double centres[] = {90, 300, 1000, 3200, 9000};
    for (int band = 0; band < 5; ++band) {
        SCOPED_TRACE(centres[band]);
        // A distinct first argument on each pass keeps this tone's process apart from the one
        // removed on the previous pass.
        auto tone = play(600 + band, centres[band], minus6dB);
        auto tap = make({tone}, false);
        // Sixteen cycles of 512 frames are 8192 frames, four full 2048-frame buffers.
        render().runCycles(16);
        auto levels = tap->levels();
        ASSERT_EQ(levels.size(), 5u);
        EXPECT_EQ(loudestBand(levels), band);
        EXPECT_NEAR(levels[size_t(band)], minus6dB / std::sqrt(2.0f), 0.02); // the tone's RMS, 0 dB at the centre
        for (int other = 0; other < 5; ++other) {
            if (other != band) {
                // Every other band must stay below 60% of the tone's band.
                EXPECT_LT(levels[size_t(other)], 0.6f * levels[size_t(band)]) << "band " << other;
            }
        }
        // The tap goes before its process, so the next pass starts with neither.
        tap.reset();
        audio().removeProcess(tone);
    }
}

TEST_F(LevelTapTest, ItListensWithoutMutingAndInBuffersOf2048Frames)
{
    auto music = play(501, 1000, minus6dB);
    auto tap = make({music}, false);
    EXPECT_EQ(tap->queue().label(), "app.irvo.level");
    EXPECT_EQ(tap->queue().qos(), base::QualityOfService::userInitiated);

    // `size` carries the buffer length in and the written length out, as the HAL property calls
    // expect.
    uint32_t frames = 0, size = sizeof frames;
    ASSERT_EQ(
        platform().audio.getPropertyData(
            tap->aggregateID(), {sel::bufferFrameSize, hal::scope::global, 0}, {}, size, &frames),
        status::noError);
    EXPECT_EQ(frames, 2048u);
    // Four cycles of 512 frames make the first buffer; levels keep their
    // values between buffers.
    render().runCycles(3);
    // Three cycles are 1536 frames, short of one buffer, so every level is still zero.
    EXPECT_EQ(tap->levels(), std::vector<float>(5, 0.0f));
    // The fourth cycle completes 2048 frames and the first levels appear.
    render().runCycles(1);
    auto first = tap->levels();
    EXPECT_GT(first[2], 0.1f);
    // 1536 more frames do not finish a second buffer, so the levels must match exactly.
    render().runCycles(3);
    EXPECT_EQ(tap->levels(), first);

    settleAndMeasure();
    EXPECT_NEAR(toneDBFS(speakers, 1000), -6.0, 0.1); // still heard, once

    auto description = render().tapDescription(tap->tapID());
    EXPECT_EQ(description->name, "Irvo – Dalga");
    // Unmuted, private and not exclusive: the tap listens to the listed process without silencing
    // it.
    EXPECT_EQ(description->muteBehavior, TapDescription::MuteBehavior::unmuted);
    EXPECT_TRUE(description->isPrivate);
    EXPECT_FALSE(description->isExclusive);
    auto aggregate = render().aggregateDescription(tap->aggregateID());
    EXPECT_EQ(*aggregate->at("name").as<std::string>(), "Irvo – Dalga");
    // The aggregate follows the default speakers, starts its tap on its own, and its first tap
    // entry names this tap's uuid.
    EXPECT_TRUE(aggregate->at("uid").as<std::string>()->starts_with("app.irvo.aggregate."));
    EXPECT_EQ(*aggregate->at("master").as<std::string>(), "BuiltInSpeakerDevice");
    EXPECT_EQ(*aggregate->at("tapautostart").as<bool>(), true);
    const auto& taps = *aggregate->at("taps").as<base::Array>();
    EXPECT_EQ(*taps.at(0).as<base::Dictionary>()->at("uid").as<std::string>(), description->uuid);
}

TEST_F(LevelTapTest, ExcludingMeasuresEverythingElseOnTheDefaultOutput)
{
    // Excluding the 90 Hz process leaves the 1 kHz tone on the speakers as the only sound
    // measured, because the 3.2 kHz tone plays on the headphones.
    auto bass = play(501, 90, minus6dB);
    play(502, 1000, minus6dB, "BuiltInSpeakerDevice");
    play(503, 3200, minus6dB, "BuiltInHeadphoneOutputDevice"); // another device: not measured
    auto tap = make({bass}, true);
    EXPECT_TRUE(tap->excluding());
    EXPECT_EQ(tap->processObjects(), std::vector<AudioObjectID> {bass});
    auto description = render().tapDescription(tap->tapID());
    EXPECT_TRUE(description->isExclusive);
    EXPECT_EQ(description->deviceUID, "BuiltInSpeakerDevice");

    render().runCycles(16);
    auto levels = tap->levels();
    EXPECT_GT(levels[2], 0.3f);
    // Band 0 near silence shows the excluded bass is left out; band 3 holds only spill from the 1
    // kHz tone.
    EXPECT_LT(levels[0], 0.05f);
    EXPECT_LT(levels[3], 0.4f * levels[2]); // the 1 kHz tone's skirt alone

    // Bound to the output it started on.
    audio().userSetDefault(sel::defaultOutputDevice, headphones);
    // After the default moves to the headphones, band 2 staying high shows the tap still reads the
    // speakers.
    render().runCycles(8);
    EXPECT_GT(tap->levels()[2], 0.3f);
}

TEST_F(LevelTapTest, WithoutADefaultOutputExcludingIsRefusedAndAMixdownHasNoSubdevice)
{
    auto own = audio().ownProcessObject();
    // With both outputs unplugged there is no default output device.
    audio().unplug(speakers);
    audio().unplug(headphones);

    // A mix-down of the processes to leave out would measure the wrong ones.
    auto refused = LevelTap::make(platform(), {own}, true);
    // Excluding needs a default output to tap, so creation stops at its first step.
    ASSERT_FALSE(refused);
    // The refusal carries badDevice and the context string of the tap step.
    EXPECT_EQ(refused.error(), (CoreAudioError {status::badDevice, "Tap oluşturulamadı"}));
    // Nothing made before the refusal survives it.
    expectNothingLeft();

    auto music = play(501, 1000, minus6dB);
    auto tap = make({music}, false);
    auto aggregate = render().aggregateDescription(tap->aggregateID());
    // Without excluding, the aggregate is built with neither a master nor subdevices and taps only
    // the listed process.
    EXPECT_FALSE(aggregate->contains("master"));
    EXPECT_FALSE(aggregate->contains("subdevices"));
    EXPECT_EQ(render().tapDescription(tap->tapID())->processes, std::vector<AudioObjectID> {music});
}

TEST_F(LevelTapTest, ACreationFailureReleasesWhatWasMadeAndSaysWhichStep)
{
    struct Case {
        Operation step;
        platform::OSStatus status;
        const char* context;
    };
    // One case per creation step, in order, each with the status that step is made to fail with
    // and the context the error must carry.
    const Case cases[] = {
        {Operation::createProcessTap, status::illegalOperation, "Tap oluşturulamadı"},
        {Operation::createAggregateDevice, status::unspecified, "Birleşik aygıt oluşturulamadı"},
        {Operation::createIOProc, status::badDevice, "IOProc oluşturulamadı"},
        {Operation::startDevice, status::permissions, "Ses akışı başlatılamadı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        int fault = audio().injectFault(sim::AudioFault::step(c.step, c.status));
        auto tap = LevelTap::make(platform(), {audio().ownProcessObject()}, true);
        // The fault is cleared right after the attempt, so cleanup and the next case run without
        // it.
        audio().clearFault(fault);
        ASSERT_FALSE(tap);
        EXPECT_EQ(tap.error(), (CoreAudioError {c.status, c.context}));
        // Every step that had already succeeded must be released.
        expectNothingLeft();
    }
}

TEST_F(LevelTapTest, TheBandsFollowTheSampleRateOfTheOutput)
{
    // A 16 kHz Bluetooth output, plugged as the default, puts the top band's 9000 Hz centre above
    // its 8 kHz Nyquist point.
    auto phone = sim::DeviceSpec::speakers("Phone", "Telefon", hal::transport::bluetooth);
    phone.sampleRate = 16000;
    phone.sampleRates = {{16000, 16000}};
    audio().plug(phone, true);
    auto tap = make({}, false);
    EXPECT_EQ(tap->meter().coefficients()[4], BandMeter::bandPass(7200, 16000)); // 0.45 × 16,000

    // When reading the nominal sample rate fails, the meter falls back to 48 kHz, where the 9000
    // Hz band needs no cap.
    int fault = audio().injectFault(sim::AudioFault::read(std::nullopt, sel::nominalSampleRate));
    auto fallback = make({}, false);
    audio().clearFault(fault);
    EXPECT_EQ(fallback->meter().coefficients()[4], BandMeter::bandPass(9000, 48000));
}

TEST_F(LevelTapTest, InvalidatingLeavesNothingBehind)
{
    auto tap = make({audio().ownProcessObject()}, true);
    // A second invalidate must be harmless.
    tap->invalidate();
    tap->invalidate();
    expectNothingLeft();
    tap = make({audio().ownProcessObject()}, true);
    // Destroying a tap without invalidating it must release the same things.
    tap.reset();
    expectNothingLeft();
}

} // namespace
