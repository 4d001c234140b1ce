/*
 * Feeds BandMeter interleaved sine blocks and checks the per-band levels it reports. A tone raises
 * its own band and not the others, and left and right are combined, so opposite channels cancel. A
 * non-finite cycle reports NaN without carrying into the next cycle, and levels can be read on
 * another thread while process runs. The fixture configures five bands at 48 kHz before each test.
 */
#include "mixer/BandMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace irvo;
using platform::AudioBuffer;

namespace {

// Interleaved stereo sines: `left` and `right` give each channel's amplitude.
std::vector<float> stereoSine(double frequency, double rate, size_t frames, float left, float right, size_t offset = 0)
{
    std::vector<float> samples(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        // The offset continues the phase from the previous block, so successive calls join into
        // one unbroken tone.
        const float s = float(std::sin(2 * M_PI * frequency * double(i + offset) / rate));
        samples[2 * i] = left * s;
        samples[2 * i + 1] = right * s;
    }
    return samples;
}

std::vector<float> measure(BandMeter& meter, std::vector<float>& samples, uint32_t channels = 2)
{
    // The byte size is the float count times four bytes per float; the channel count tells the
    // meter how to split frames.
    AudioBuffer in[] = {AudioBuffer {channels, uint32_t(samples.size() * 4), samples.data()}};
    meter.process(in);
    return meter.levels();
}

struct BandMeterTest : ::testing::Test {
    BandMeter meter {5};
    void SetUp() override { meter.configure(BandMeter::bandFrequencies, 48000); }
};

TEST_F(BandMeterTest, AToneLightsItsOwnBand)
{
    EXPECT_EQ(meter.levels(), std::vector<float>(5, 0.0f));
    struct Case {
        double frequency;
        size_t band;
    };
    // 90 Hz is expected in band 0, 1000 Hz in band 2 and 9000 Hz in band 4; six blocks of 2048
    // frames give 12288 frames for the filters to settle.
    for (const auto& c : {Case {90, 0}, Case {1000, 2}, Case {9000, 4}}) {
        SCOPED_TRACE(c.frequency);
        std::vector<float> levels;
        // A few cycles, so the filters have settled.
        for (size_t cycle = 0; cycle < 6; ++cycle) {
            auto samples = stereoSine(c.frequency, 48000, 2048, 1, 1, cycle * 2048);
            levels = measure(meter, samples);
        }
        // 0.707 is the RMS of a unit sine (1/√2), reached when both channels carry the full tone.
        EXPECT_NEAR(levels[c.band], 0.707f, 0.02f);
        for (size_t k = 0; k < levels.size(); ++k) {
            if (k != c.band) {
                EXPECT_LT(levels[k], 0.4f) << "band " << k;
            }
        }
    }
}

TEST_F(BandMeterTest, OppositeChannelsCancel)
{
    auto samples = stereoSine(1000, 48000, 2048, 1, -1);
    // Left is the negation of right in each frame, so every band reads exactly zero.
    EXPECT_EQ(measure(meter, samples), std::vector<float>(5, 0.0f));
}

TEST_F(BandMeterTest, ANonFiniteCycleClearsTheMemoryForTheNext)
{
    auto samples = stereoSine(1000, 48000, 2048, 0.5f, 0.5f);
    // A single NaN sample is enough to turn every band's level into NaN for that cycle.
    samples[100] = std::numeric_limits<float>::quiet_NaN();
    for (float level : measure(meter, samples))
        EXPECT_TRUE(std::isnan(level));
    auto clean = stereoSine(1000, 48000, 2048, 0.5f, 0.5f);
    for (float level : measure(meter, clean))
        EXPECT_TRUE(std::isfinite(level));

    // Cycles without a whole frame leave the levels as they were.
    const auto before = meter.levels();
    float half[1] = {1};
    // Four bytes hold one float, half a stereo frame, so this buffer has no whole frame.
    AudioBuffer partial[] = {AudioBuffer {2, 4, half}};
    meter.process(partial);
    meter.process(std::span<const AudioBuffer>());
    EXPECT_EQ(meter.levels(), before);
}

TEST_F(BandMeterTest, LevelsCanBeReadWhileTheCallbackRuns)
{
    std::atomic<int> cycles {0};
    std::thread audio([&] {
        auto samples = stereoSine(300, 48000, 256, 0.5f, 0.5f);
        AudioBuffer in[] = {AudioBuffer {2, uint32_t(samples.size() * 4), samples.data()}};
        for (int i = 0; i < 2000; ++i) {
            meter.process(in);
            cycles.fetch_add(1);
        }
    });
    float seen = 0;
    while (cycles.load() < 2000)
        seen = std::max(seen, meter.levels()[1]);
    audio.join();
    // On a loaded machine the audio thread can finish before the first read.
    seen = std::max(seen, meter.levels()[1]);
    EXPECT_GT(seen, 0.1f);
}

} // namespace
