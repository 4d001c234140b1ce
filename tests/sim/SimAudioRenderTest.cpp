/*
 * Drives the simulated render engine: processes play test tones into per-device sinks, process
 * taps capture them, and private aggregates run IOProcs that read the taps. The fixture builds a
 * Mac whose audio world starts empty and adds two built-in speaker devices. It plays sine
 * processes, creates taps and aggregates through the platform hardware interface, and starts
 * IOProcs whose block is a Recorder. It then steps render cycles by hand and reads sink levels. A
 * tap that mutes only silences its processes while an IOProc reads it, so the order in which a
 * test creates, starts and stops things decides what the sinks hear.
 */
#include "sim/SimAudioRender.h"
#include "base/Json.h"
#include "base/SerialQueue.h"
#include "sim/Mac.h"
#include "support/HalAddress.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

using namespace irvo;
using platform::AudioBufferList;
using platform::AudioObjectID;
using platform::TapDescription;
using test::address;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;
namespace status = platform::hal::status;

namespace {

// What an IOProc saw in its last call, and how often it was called.
struct Recorder {
    // Guards every field below, because the block runs on the fixture's serial queue while the
    // test thread reads the results.
    std::mutex mutex;
    // Notified on each call, so a test can wait for a number of calls while the clock thread
    // drives the IOProc.
    std::condition_variable called;
    int calls = 0;
    std::vector<uint32_t> inputChannels, outputChannels;
    std::vector<uint32_t> inputBytes;
    std::vector<float> lastInput; // the last input buffer
    float gain = 0; // written to every output channel: gain × the left channel of the last input

    platform::AudioDeviceIOBlock block()
    {
        // The block captures this, so a Recorder has to outlive any IOProc started with it.
        return [this](
                   const platform::AudioTimeStamp*, const AudioBufferList* in, const platform::AudioTimeStamp*,
                   AudioBufferList* out, const platform::AudioTimeStamp*) {
            std::lock_guard lock(mutex);
            ++calls;
            called.notify_all();
            inputChannels.clear();
            inputBytes.clear();
            outputChannels.clear();
            // Records the channel count and byte size of every input buffer, main device first and
            // taps after, as one test checks.
            for (uint32_t b = 0; b < in->numberBuffers; ++b) {
                inputChannels.push_back(in->buffers()[b].numberChannels);
                inputBytes.push_back(in->buffers()[b].dataByteSize);
            }
            // With no input buffers nothing is copied and the output buffers are not written.
            if (in->numberBuffers == 0)
                return;
            // The last input buffer is the tap stream, so lastInput and the echoed output both
            // come from what the tap captured.
            const auto& last = in->buffers()[in->numberBuffers - 1];
            const auto* samples = static_cast<const float*>(last.data);
            lastInput.assign(samples, samples + last.dataByteSize / sizeof(float));
            for (uint32_t b = 0; b < out->numberBuffers; ++b) {
                auto& buffer = out->buffers()[b];
                outputChannels.push_back(buffer.numberChannels);
                auto* o = static_cast<float*>(buffer.data);
                // Frames come from bytes divided by 4-byte samples times channels; for example,
                // 4096 bytes of stereo give 512 frames.
                const uint32_t frames = buffer.dataByteSize / (4 * buffer.numberChannels);
                for (uint32_t i = 0; i < frames; ++i) {
                    for (uint32_t c = 0; c < buffer.numberChannels; ++c)
                        o[i * buffer.numberChannels + c] = gain * samples[i * last.numberChannels];
                }
            }
        };
    }
    // The largest absolute sample of the last input buffer; this is 0 before any call.
    float inputPeak()
    {
        std::lock_guard lock(mutex);
        float peak = 0;
        for (float x : lastInput)
            peak = std::max(peak, std::fabs(x));
        return peak;
    }
};

class SimAudioRenderTest : public ::testing::Test {
protected:
    SimAudioRenderTest()
    {
        // The empty audio object replaces the default world, so only the two devices plugged below
        // exist.
        sim::Scenario scenario;
        scenario.name = "render";
        scenario.setDescription({{"audio", base::Json::object()}});
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, scenario});
        // Speakers are plugged as the default, which carries any process without a chosen device;
        // headphones play only what names them.
        speakers = audio().plug(sim::DeviceSpec::speakers("Speakers", "Hoparlör", hal::transport::builtIn), true);
        headphones = audio().plug(sim::DeviceSpec::speakers("Headphones", "Kulaklık", hal::transport::builtIn));
    }

    sim::SimAudioHardware& audio() { return mac->audio(); }
    sim::SimAudioRender& render() { return audio().render(); }
    platform::AudioHardware& hw() { return mac->platform().audio; }

    AudioObjectID play(int32_t pid, double hz, float level, std::optional<std::string> device = std::nullopt)
    {
        // Builds a process whose bundle ID comes from its pid; a device of nullopt leaves it on
        // the system default output.
        auto params = sim::AudioProcessSpec::make(pid, "com.example." + std::to_string(pid), true);
        params.signal = sim::TestSignal {sim::TestSignal::Kind::sine, hz, level};
        params.outputDeviceUID = std::move(device);
        return audio().addProcess(params);
    }

    AudioObjectID tap(TapDescription description)
    {
        // The id stays 0 if creation fails, and the EXPECT reports the status.
        AudioObjectID id = 0;
        EXPECT_EQ(hw().createProcessTap(description, id), status::noError);
        return id;
    }

    // The uuid is what an aggregate's taps list names as "uid", which ties the tap to that
    // aggregate.
    static TapDescription muting(TapDescription description, std::string uuid)
    {
        description.uuid = std::move(uuid);
        description.muteBehavior = TapDescription::MuteBehavior::mutedWhenTapped;
        return description;
    }

    AudioObjectID
    aggregate(const std::string& uid, std::optional<std::string> main, const std::vector<std::string>& taps)
    {
        // Each tap entry asks for drift correction; the tap order here sets the order of the tap
        // streams after the main device's input.
        base::Array tapList(taps.size());
        for (size_t i = 0; i < taps.size(); ++i)
            tapList[i] = base::Value(base::Dictionary {{"uid", base::Value(taps[i])}, {"drift", base::Value(true)}});
        base::Dictionary d {
            {"uid", base::Value(uid)},
            {"name", base::Value("Irvo – Test")},
            {"private", base::Value(true)},
            {"taps", base::Value(std::move(tapList))}};
        // The main device serves as both master and sole subdevice, so the IOProc's output buffers
        // play on it and its rate and streams shape the aggregate.
        if (main) {
            d.insert_or_assign("master", base::Value(*main));
            d.insert_or_assign(
                "subdevices", base::Value(base::Array {base::Value(base::Dictionary {{"uid", base::Value(*main)}})}));
        }
        AudioObjectID id = 0;
        EXPECT_EQ(hw().createAggregateDevice(d, id), status::noError);
        return id;
    }

    platform::AudioDeviceIOProcID start(AudioObjectID device, Recorder& recorder)
    {
        platform::AudioDeviceIOProcID proc = 0;
        // The block runs on the serial queue; deviceStart is what makes a tap count as read, and
        // so what starts its muting.
        EXPECT_EQ(hw().createIOProcIDWithBlock(device, queue, recorder.block(), proc), status::noError);
        EXPECT_EQ(hw().deviceStart(device, proc), status::noError);
        return proc;
    }

    // Settles, then measures a fresh stretch of cycles.
    sim::SinkLevel measure(AudioObjectID device, int cycles = 16)
    {
        render().runCycles(2);
        // Clears the sinks after two settling cycles, so the level covers only the following
        // cycles; 16 cycles of 512 frames give 8192 frames.
        render().resetSinks();
        render().runCycles(cycles);
        return render().sinkLevel(device);
    }

    test::TempHome home;
    std::unique_ptr<sim::Mac> mac;
    // The serial queue every IOProc in these tests runs on.
    base::SerialQueue queue {"app.irvo.tap", base::QualityOfService::userInteractive};
    AudioObjectID speakers = 0, headphones = 0;
};

TEST_F(SimAudioRenderTest, ProcessesPlayTheirSignalsOnTheirOwnDevice)
{
    play(501, 1000, 0.5f);
    play(502, 440, 0.25f, "Headphones");

    auto onSpeakers = measure(speakers);
    EXPECT_NEAR(onSpeakers.peak, 0.5, 0.01);
    // A sine's RMS is its peak over √2, here about 0.354.
    EXPECT_NEAR(onSpeakers.rms, 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_EQ(onSpeakers.frames, 16u * 512u);
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.5, 0.01);
    // Tone levels are measured per frequency, so the 440 Hz process on the headphones does not
    // leak into the speakers' reading.
    EXPECT_LT(render().sinkToneLevel(speakers, 440), 0.01);
    EXPECT_NEAR(render().sinkToneLevel(headphones, 440), 0.25, 0.01);
    // 20 × log10(0.25) is about −12.04 dBFS.
    EXPECT_NEAR(render().sinkLevel(headphones).peakDBFS(), 20 * std::log10(0.25), 0.1);

    // The chosen device unplugged: the system plays it on the default output.
    audio().unplug(headphones);
    measure(speakers);
    EXPECT_NEAR(render().sinkToneLevel(speakers, 440), 0.25, 0.01);
}

TEST_F(SimAudioRenderTest, MutedWhenTappedIsHeardOnlyThroughTheIOProc)
{
    auto music = play(501, 1000, 0.5f);
    play(502, 300, 0.1f);
    auto t = tap(muting(TapDescription::stereoMixdown({music}), "TAP-1"));
    auto device = aggregate("app.irvo.aggregate.1", "Speakers", {"TAP-1"});

    // Created but not read: the tap mutes nobody yet.
    EXPECT_FALSE(render().isTapRunning(t));
    // No cycle has run yet, so the sink holds nothing at all; the full 0.5 after measuring shows
    // the idle tap mutes nothing.
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.0, 0.01);
    measure(speakers);
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.5, 0.01);

    Recorder recorder;
    recorder.gain = 0.5f;
    auto proc = start(device, recorder);
    // Starting the IOProc on the aggregate is what puts the tap into its running state.
    EXPECT_TRUE(render().isTapRunning(t));
    measure(speakers);
    EXPECT_NEAR(recorder.inputPeak(), 0.5, 0.01); // the tap stream holds the process alone
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.25, 0.01); // once, through the IOProc
    EXPECT_NEAR(render().sinkToneLevel(speakers, 300), 0.1, 0.01); // others untouched

    ASSERT_EQ(hw().deviceStop(device, proc), status::noError);
    measure(speakers);
    // Once the IOProc stops, the tap no longer mutes and the music is back at 0.5.
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.5, 0.01);
}

TEST_F(SimAudioRenderTest, AnUnmutedTapLeavesTheProcessAudible)
{
    auto music = play(501, 1000, 0.5f);
    auto description = TapDescription::stereoMixdown({music});
    description.uuid = "TAP-1";
    tap(description);
    Recorder recorder;
    recorder.gain = 0.5f;
    start(aggregate("app.irvo.aggregate.1", "Speakers", {"TAP-1"}), recorder);
    measure(speakers);
    // Without muting, the process plays directly at 0.5 and again through the IOProc at 0.5 × 0.5,
    // giving 0.75.
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.75, 0.01);
}

TEST_F(SimAudioRenderTest, AnExclusiveTapHearsWhatPlaysOnItsDeviceExceptTheExcluded)
{
    auto music = play(501, 1000, 0.5f);
    play(502, 300, 0.2f);
    play(503, 440, 0.3f, "Headphones");
    // The app's own process object is always excluded here, so the IOProc's output is not captured
    // back into the tap.
    const auto own = audio().ownProcessObject();

    struct Case {
        std::vector<AudioObjectID> excluded;
        double music, podcast; // tone levels on the speakers
    };
    // The IOProc plays what it captured at half level.
    const Case cases[] = {
        {{own}, 0.25, 0.1},
        {{music, own}, 0.5, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.excluded.size() << " excluded");
        // The tap takes everything bound for the speakers except the excluded processes, and mutes
        // what it takes.
        auto t = tap(muting(TapDescription::excluding(c.excluded, "Speakers", 0), "TAP-X"));
        auto device = aggregate("app.irvo.aggregate.x", "Speakers", {"TAP-X"});
        Recorder recorder;
        recorder.gain = 0.5f;
        auto proc = start(device, recorder);
        measure(speakers);
        EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), c.music, 0.01);
        EXPECT_NEAR(render().sinkToneLevel(speakers, 300), c.podcast, 0.01);
        // The 440 Hz process plays on the headphones, which this tap does not cover, so nothing of
        // it reaches the speakers.
        EXPECT_LT(render().sinkToneLevel(speakers, 440), 0.01);
        EXPECT_NEAR(render().sinkToneLevel(headphones, 440), 0.3, 0.01);
        // Teardown runs in reverse order of creation before the next case makes a tap and
        // aggregate with the same identifiers.
        hw().deviceStop(device, proc);
        hw().destroyIOProcID(device, proc);
        hw().destroyAggregateDevice(device);
        hw().destroyProcessTap(t);
    }
}

TEST_F(SimAudioRenderTest, TheAppsOwnOutputIsCapturedAndMutedUnlessExcluded)
{
    // 937.5 Hz repeats every 512 frames, so the one-cycle echo adds in phase.
    play(501, 937.5, 0.4f);
    // Nothing is excluded, so the tap also captures the IOProc's own output from the cycle before.
    tap(muting(TapDescription::excluding({}, "Speakers", 0), "TAP-Y"));
    Recorder recorder;
    recorder.gain = 0.5f;
    start(aggregate("app.irvo.aggregate.y", "Speakers", {"TAP-Y"}), recorder);
    // The IOProc hears the process plus its own output of the cycle before
    // (0.4 + 0.5 × 0.4 + …, towards 0.8), and the device hears nothing: the
    // tap mutes the app's own output as well.
    render().runCycles(40);
    // The echo forms the series 0.4 × (1 + 0.5 + 0.25 + …) = 0.4 / (1 − 0.5) = 0.8; after 40
    // cycles the remainder is negligible.
    EXPECT_NEAR(recorder.inputPeak(), 0.8, 0.01);
    EXPECT_LT(measure(speakers).peak, 1e-6);
}

TEST_F(SimAudioRenderTest, IOProcBuffersFollowTheMainDeviceAndTheTapsComeLast)
{
    auto headset = sim::DeviceSpec::speakers("Headset", "Kulaklık seti", hal::transport::usb);
    // The main device has output streams of 2 and 4 channels, a single mono input stream, and a
    // 44100 Hz rate.
    headset.output.streams = {2, 4};
    headset.input.streams = {1};
    headset.input.signal = sim::TestSignal {sim::TestSignal::Kind::sine, 200, 0.3f};
    headset.sampleRate = 44100;
    audio().plug(headset);
    auto music = play(501, 1000, 0.5f, "Headset");
    tap(muting(TapDescription::stereoMixdown({music}), "TAP-1"));
    auto device = aggregate("app.irvo.aggregate.1", "Headset", {"TAP-1"});

    double rate = 0;
    uint32_t size = sizeof rate;
    ASSERT_EQ(hw().getPropertyData(device, address(sel::nominalSampleRate), {}, size, &rate), status::noError);
    EXPECT_EQ(rate, 44100);
    // The aggregate's inputs are the main device's mono stream followed by the tap's stereo
    // mixdown; its outputs copy the main device.
    EXPECT_EQ(audio().device(device)->input.streams, (std::vector<uint32_t> {1, 2}));
    EXPECT_EQ(audio().device(device)->output.streams, (std::vector<uint32_t> {2, 4}));

    Recorder recorder;
    start(device, recorder);
    render().runCycles(1);
    // The lock is held while reading, since the block writes these fields on the queue.
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.inputChannels, (std::vector<uint32_t> {1, 2}));
    // 512 frames × 4 bytes × channels gives 2048 bytes for the mono stream and 4096 for the stereo
    // tap.
    EXPECT_EQ(recorder.inputBytes, (std::vector<uint32_t> {512 * 4, 512 * 8}));
    EXPECT_EQ(recorder.outputChannels, (std::vector<uint32_t> {2, 4}));
}

TEST_F(SimAudioRenderTest, AnAggregateRunsItsIOProcOncePerBufferFrameSize)
{
    tap(muting(TapDescription::stereoMixdown({}), "TAP-1"));
    auto device = aggregate("app.irvo.aggregate.1", "Speakers", {"TAP-1"});
    const uint32_t frames = 2048;
    // 2048 frames is four render cycles of 512, so the IOProc runs once every four cycles.
    ASSERT_EQ(hw().setPropertyData(device, address(sel::bufferFrameSize), {}, sizeof frames, &frames), status::noError);
    // A size of 4 is refused as unsupportedFormat; a plain device refuses any size as
    // illegalOperation, because only aggregates take it.
    uint32_t tooSmall = 4;
    EXPECT_EQ(
        hw().setPropertyData(device, address(sel::bufferFrameSize), {}, sizeof tooSmall, &tooSmall),
        status::unsupportedFormat);
    EXPECT_EQ(
        hw().setPropertyData(speakers, address(sel::bufferFrameSize), {}, sizeof frames, &frames),
        status::illegalOperation);

    Recorder recorder;
    start(device, recorder);
    render().runCycles(3);
    // Three cycles are short of one 2048-frame buffer, so no call has happened yet.
    EXPECT_EQ(recorder.calls, 0);
    render().runCycles(5);
    std::lock_guard lock(recorder.mutex);
    // After eight cycles in all, two full buffers; the tap's stereo stream is 2048 × 2 channels ×
    // 4 bytes.
    EXPECT_EQ(recorder.calls, 2);
    EXPECT_EQ(recorder.inputBytes.back(), 2048u * 8);
}

TEST_F(SimAudioRenderTest, ObjectsAreListedRewrittenAndDestroyed)
{
    auto music = play(501, 1000, 0.5f);
    auto podcast = play(502, 300, 0.2f);
    auto t = tap(muting(TapDescription::stereoMixdown({music}), "TAP-1"));
    auto device = aggregate("app.irvo.aggregate.1", "Speakers", {"TAP-1"});
    Recorder recorder;
    recorder.gain = 1;
    auto proc = start(device, recorder);

    uint32_t size = 0;
    ASSERT_EQ(hw().getPropertyDataSize(hal::systemObject, address(sel::devices), {}, size), status::noError);
    // The size is in bytes, and each object ID takes 4 of them.
    std::vector<AudioObjectID> devices(size / 4);
    hw().getPropertyData(hal::systemObject, address(sel::devices), {}, size, devices.data());
    EXPECT_NE(std::find(devices.begin(), devices.end(), device), devices.end());
    EXPECT_EQ(render().tapCount(), 1u);
    EXPECT_EQ(render().aggregateCount(), 1u);
    EXPECT_EQ(render().runningIOProcCount(), 1u);

    // 'tdsc' reads a copy and takes a rewrite while the tap runs.
    platform::TapDescriptionRef ref = nullptr;
    size = sizeof ref;
    ASSERT_EQ(hw().getPropertyData(t, address(sel::tapDescription), {}, size, &ref), status::noError);
    // Takes ownership of the copy returned through the property; changing it does not alter the
    // running tap.
    auto copy = platform::adoptTapDescription(ref);
    EXPECT_EQ(copy->processes, std::vector<AudioObjectID> {music});
    auto rewritten = *copy;
    rewritten.processes = {podcast};
    ref = &rewritten;
    ASSERT_EQ(hw().setPropertyData(t, address(sel::tapDescription), {}, sizeof ref, &ref), status::noError);
    EXPECT_EQ(render().tapDescription(t)->processes, std::vector<AudioObjectID> {podcast});
    measure(speakers);
    // The running tap now captures the other process, so the IOProc's input peaks at that
    // process's 0.2.
    EXPECT_NEAR(recorder.inputPeak(), 0.2, 0.01);

    // Destroying the aggregate takes its IOProcs with it.
    ASSERT_EQ(hw().destroyAggregateDevice(device), status::noError);
    // The aggregate's IOProcs go with it, so the old proc ID is a badObject afterwards.
    EXPECT_EQ(render().ioProcCount(), 0u);
    EXPECT_EQ(hw().deviceStop(device, proc), status::badObject);
    EXPECT_FALSE(audio().device(device));
    ASSERT_EQ(hw().destroyProcessTap(t), status::noError);
    // A second destroy finds no such tap and returns badObject.
    EXPECT_EQ(hw().destroyProcessTap(t), status::badObject);
    EXPECT_EQ(render().tapCount(), 0u);
    measure(speakers);
    // With no tap left, both processes are back at full level on the speakers.
    EXPECT_NEAR(render().sinkToneLevel(speakers, 1000), 0.5, 0.01);
    EXPECT_NEAR(render().sinkToneLevel(speakers, 300), 0.2, 0.01);
}

TEST_F(SimAudioRenderTest, EachStepFailsOnDemandAndCaptureCanBeDenied)
{
    using Operation = sim::AudioFault::Operation;
    // The fault makes the next tap creation fail with the given status, until it is cleared with
    // its handle.
    auto fault = audio().injectFault(sim::AudioFault::step(Operation::createProcessTap, status::permissions));
    AudioObjectID id = 0;
    EXPECT_EQ(hw().createProcessTap(TapDescription::stereoMixdown({}), id), status::permissions);
    audio().clearFault(fault);

    fault = audio().injectFault(sim::AudioFault::step(Operation::createAggregateDevice, status::unspecified));
    EXPECT_EQ(hw().createAggregateDevice(base::Dictionary {{"uid", "x"}}, id), status::unspecified);
    audio().clearFault(fault);
    // Without a fault, a dictionary lacking a uid still fails, and so does a uid that already
    // exists.
    EXPECT_EQ(hw().createAggregateDevice(base::Dictionary {{"name", "no uid"}}, id), status::unspecified);
    auto device = aggregate("app.irvo.aggregate.1", "Speakers", {});
    EXPECT_EQ(hw().createAggregateDevice(base::Dictionary {{"uid", "app.irvo.aggregate.1"}}, id), status::unspecified);

    fault = audio().injectFault(sim::AudioFault::step(Operation::createIOProc, status::badDevice));
    platform::AudioDeviceIOProcID proc = 0;
    Recorder recorder;
    EXPECT_EQ(hw().createIOProcIDWithBlock(device, queue, recorder.block(), proc), status::badDevice);
    audio().clearFault(fault);
    ASSERT_EQ(hw().createIOProcIDWithBlock(device, queue, recorder.block(), proc), status::noError);

    // This fault is scoped to one device, so starting a proc on another device reports its own
    // illegalOperation instead.
    fault = audio().injectFault(sim::AudioFault::step(Operation::startDevice, status::permissions, device));
    EXPECT_EQ(hw().deviceStart(device, proc), status::permissions);
    EXPECT_EQ(hw().deviceStart(speakers, proc), status::illegalOperation); // not that device's IOProc
    audio().clearFault(fault);
    EXPECT_EQ(hw().deviceStart(device, proc), status::noError);

    bool denied = true;
    // The predicate is called at each tap creation, so flipping denied changes the very next
    // result.
    audio().setCaptureDenied([&] { return denied; });
    EXPECT_EQ(hw().createProcessTap(TapDescription::stereoMixdown({}), id), status::illegalOperation);
    denied = false;
    EXPECT_EQ(hw().createProcessTap(TapDescription::stereoMixdown({}), id), status::noError);
}

TEST_F(SimAudioRenderTest, TheSimulatedMacDeniesTapsWhenThePrivacyTableDoes)
{
    // The privacy table's capture result alone decides the outcome: 1 refuses taps as
    // illegalOperation, 0 allows them.
    mac->privacy().setAudioCaptureResult(1);
    AudioObjectID id = 0;
    EXPECT_EQ(hw().createProcessTap(TapDescription::stereoMixdown({}), id), status::illegalOperation);
    mac->privacy().setAudioCaptureResult(0);
    EXPECT_EQ(hw().createProcessTap(TapDescription::stereoMixdown({}), id), status::noError);
}

TEST_F(SimAudioRenderTest, SinksCountNonFiniteSamplesApart)
{
    auto params = sim::AudioProcessSpec::make(501, "com.example.nan", true);
    params.signal = sim::TestSignal {sim::TestSignal::Kind::nanBurst, 0, 1};
    audio().addProcess(params);
    play(502, 1000, 0.5f);
    auto level = measure(speakers, 4);
    // The NaN process yields two non-finite samples per cycle, counted apart; the peak stays the
    // sine's 0.5, so they are kept out of it.
    EXPECT_EQ(level.nonFinite, 4u * 2u);
    EXPECT_NEAR(level.peak, 0.5, 0.01);
}

TEST_F(SimAudioRenderTest, TheClockThreadStartsAndStops)
{
    EXPECT_FALSE(render().isClockRunning());
    render().startClock();
    EXPECT_TRUE(render().isClockRunning());
    render().stopClock();
    EXPECT_FALSE(render().isClockRunning());
    // A second stop on a stopped clock must simply return.
    render().stopClock();
}

// Without an IOProc nothing hears a cycle: the clock thread sleeps (no timed
// wait at all) until one starts, and sleeps again once none runs.
TEST_F(SimAudioRenderTest, TheClockThreadRunsOnlyWhileAnIOProcRuns)
{
    using namespace std::chrono_literals;
    play(500, 440, 0.5f);
    render().startClock();
    // With no IOProc running, the clock goes to sleep after its start wakeup alone, which is why
    // exactly one wakeup is counted.
    ASSERT_TRUE(render().waitUntilClockSleeps(10s));
    EXPECT_FALSE(render().isRendering());
    EXPECT_EQ(render().clockWakeups(), 1u);

    auto device = aggregate("A", "Speakers", {});
    Recorder recorder;
    // Starting an IOProc wakes the clock, which from then on renders by itself with no manual
    // runCycles.
    auto proc = start(device, recorder);
    EXPECT_TRUE(render().isRendering());
    {
        std::unique_lock lock(recorder.mutex);
        // Waits on the recorder's condition variable until the clock thread has driven three
        // calls.
        ASSERT_TRUE(recorder.called.wait_for(lock, 10s, [&] { return recorder.calls >= 3; }));
    }
    EXPECT_GE(render().clockWakeups(), 3u);

    EXPECT_EQ(hw().deviceStop(device, proc), status::noError);
    // Stopping the last IOProc sends the clock back to sleep, and rendering stops.
    ASSERT_TRUE(render().waitUntilClockSleeps(10s));
    EXPECT_FALSE(render().isRendering());
    render().stopClock();
}

} // namespace
