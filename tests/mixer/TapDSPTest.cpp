#include "mixer/TapDSP.h"
#include "mixer/Equalizer.h"

#include "base/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace irvo;
using platform::AudioBuffer;

namespace {

// Interleaved samples with the buffer descriptor the HAL would hand over.
struct Samples {
    Samples(uint32_t channels, size_t frames, float fill = 0)
        : channels(channels)
        , data(channels * frames, fill)
    {
    }
    AudioBuffer buffer() { return AudioBuffer {channels, uint32_t(data.size() * sizeof(float)), data.data()}; }
    float at(size_t frame, uint32_t channel) const { return data[frame * channels + channel]; }
    size_t frames() const { return data.size() / channels; }

    uint32_t channels;
    std::vector<float> data;
};

struct TapDSPTest : ::testing::Test {
    base::ManualClock clock;
    base::RunLoop loop {clock};

    // Renders `input` into `outputs` in one cycle.
    void render(TapDSP& dsp, Samples& input, std::vector<Samples*> outputs)
    {
        AudioBuffer in[] = {input.buffer()};
        std::vector<AudioBuffer> out;
        for (auto* o : outputs)
            out.push_back(o->buffer());
        dsp.render(in, out);
    }
};

// The cascade exactly as written down for one channel: transposed direct form II.
struct ReferenceChannel {
    std::vector<float> s1, s2;
    float run(const std::vector<Biquad>& sections, float x)
    {
        s1.resize(sections.size());
        s2.resize(sections.size());
        for (size_t k = 0; k < sections.size(); ++k) {
            const Biquad& q = sections[k];
            float y = q.b0 * x + s1[k];
            s1[k] = s2[k] + (q.b1 * x - q.a1 * y);
            s2[k] = q.b2 * x - q.a2 * y;
            x = y;
        }
        return x;
    }
};

TEST_F(TapDSPTest, GainRampsTowardsTheTargetFrameByFrame)
{
    TapDSP dsp(0.5f, 1.0f, loop);
    Samples in(2, 1, 0.5f), out(2, 1);
    render(dsp, in, {&out});
    EXPECT_FLOAT_EQ(dsp.current(), 0.99925f);
    // The ramp comes before the frame is scaled.
    EXPECT_FLOAT_EQ(out.at(0, 0), 0.5f * 0.99925f);

    Samples longer(2, 2000, 0.1f), out2(2, 2000);
    render(dsp, longer, {&out2});
    const double expected = 0.5 + 0.5 * std::pow(1 - 0.0015, 2001);
    EXPECT_NEAR(dsp.current(), expected, 1e-4);
    EXPECT_GT(dsp.current(), 0.5f);
}

TEST_F(TapDSPTest, ACycleWithoutUsableInputIsSilentAndSnapsTheGain)
{
    Samples noData(2, 4);
    AudioBuffer nullData {2, 64, nullptr};
    AudioBuffer noChannels = noData.buffer();
    noChannels.numberChannels = 0;
    struct Case {
        const char* name;
        std::vector<AudioBuffer> input;
    };
    for (const auto& c : {Case {"empty list", {}}, Case {"no data", {nullData}}, Case {"no channels", {noChannels}}}) {
        SCOPED_TRACE(c.name);
        TapDSP dsp(0.25f, 1.0f, loop);
        Samples stereo(2, 16, 7.0f), mono(1, 16, 7.0f);
        std::vector<AudioBuffer> out {stereo.buffer(), mono.buffer()};
        dsp.render(c.input, out);
        EXPECT_EQ(dsp.current(), 0.25f);
        for (float v : stereo.data)
            ASSERT_EQ(v, 0.0f);
        for (float v : mono.data)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST_F(TapDSPTest, LessThanOneFrameKeepsTheGainAndZeroesTheOutputs)
{
    TapDSP dsp(0.25f, 1.0f, loop);
    float partial[1] = {0.5f};
    AudioBuffer in[] = {AudioBuffer {2, 4, partial}};
    Samples out(2, 8, 7.0f);
    AudioBuffer outs[] = {out.buffer()};
    dsp.render(in, outs);
    EXPECT_EQ(dsp.current(), 1.0f);
    for (float v : out.data)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(TapDSPTest, ChannelsMapLeftToEvenAndRightToOddOutputChannels)
{
    struct Case {
        uint32_t inChannels;
        uint32_t outChannels;
        std::vector<float> frame; // expected output of the frame {0.1, 0.2, 0.3, ...}
    };
    for (const auto& c : {
             Case {1, 2, {0.1f, 0.1f}}, Case {2, 1, {0.1f}}, Case {2, 2, {0.1f, 0.2f}},
             Case {2, 6, {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f}},
             Case {4, 2, {0.1f, 0.2f}}, // channels above 1 are ignored
         }) {
        SCOPED_TRACE(testing::Message() << c.inChannels << " in, " << c.outChannels << " out");
        TapDSP dsp(1.0f, 1.0f, loop);
        Samples in(c.inChannels, 3);
        for (size_t i = 0; i < in.data.size(); ++i)
            in.data[i] = 0.1f * float(i % c.inChannels + 1);
        Samples out(c.outChannels, 3);
        render(dsp, in, {&out});
        for (size_t f = 0; f < 3; ++f) {
            for (uint32_t j = 0; j < c.outChannels; ++j)
                EXPECT_FLOAT_EQ(out.at(f, j), c.frame[j]);
        }
    }
}

TEST_F(TapDSPTest, LongBuffersAreCutTo8192FramesAndTheRestZeroed)
{
    TapDSP dsp(1.0f, 1.0f, loop);
    Samples in(2, 10000, 0.25f), out(2, 10000, 7.0f), shortOut(1, 100, 7.0f);
    render(dsp, in, {&out, &shortOut});
    EXPECT_EQ(out.at(8191, 0), 0.25f);
    EXPECT_EQ(out.at(8191, 1), 0.25f);
    for (size_t f = 8192; f < 10000; ++f) {
        ASSERT_EQ(out.at(f, 0), 0.0f);
        ASSERT_EQ(out.at(f, 1), 0.0f);
    }
    // A buffer shorter than the cycle gets what fits.
    EXPECT_EQ(shortOut.at(99, 0), 0.25f);
}

TEST_F(TapDSPTest, LimiterHoldsThePeakAt095)
{
    TapDSP dsp(1.0f, 1.0f, loop);
    Samples in(2, 512, 2.0f), out(2, 512);
    render(dsp, in, {&out});
    for (float v : out.data)
        ASSERT_FLOAT_EQ(v, 0.95f);
    EXPECT_EQ(dsp.envelope(), 2.0f);

    // Once the input falls the envelope releases slowly, and no sample ever exceeds the ceiling.
    Samples quieter(2, 8192, 0.5f), out2(2, 8192);
    render(dsp, quieter, {&out2});
    for (float v : out2.data)
        ASSERT_LE(std::fabs(v), 0.95f);
    EXPECT_LT(out2.at(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(out2.at(8191, 0), 0.5f);
}

TEST_F(TapDSPTest, ANonFiniteSampleSilencesItsFrameAndClearsTheFilterMemory)
{
    for (uint32_t channel : {0u, 1u}) {
        SCOPED_TRACE(channel);
        TapDSP dsp(1.0f, 1.0f, loop);
        auto sections = Equalizer::filters(std::vector<double> {6, 0, 0, 0, 0, 3, 0, 0, 0, 6}, 48000);
        dsp.setFilters(sections);
        Samples warm(2, 64, 0.3f), out(2, 64);
        render(dsp, warm, {&out});

        Samples in(2, 3, 0.2f), out2(2, 3);
        in.data[1 * 2 + channel] = std::numeric_limits<float>::quiet_NaN();
        in.data[2 * 2 + channel] = std::numeric_limits<float>::quiet_NaN();
        render(dsp, in, {&out2});
        EXPECT_EQ(out2.at(1, 0), 0.0f);
        EXPECT_EQ(out2.at(1, 1), 0.0f);
        EXPECT_EQ(dsp.envelope(), 0.0f);
        for (float s : dsp.filterState())
            ASSERT_EQ(s, 0.0f);
        EXPECT_EQ(dsp.current(), 1.0f);

        // The next finite frame runs on fresh memory: the first sample of an
        // impulse response is b0 times the product of the earlier sections.
        Samples next(2, 1, 0.1f), out3(2, 1);
        render(dsp, next, {&out3});
        ReferenceChannel fresh;
        EXPECT_FLOAT_EQ(out3.at(0, 0), fresh.run(sections, 0.1f));
    }
}

// The memory of sections that a shorter set leaves idle is cleared too: a
// longer set that comes back must not ring out what it heard before.
TEST_F(TapDSPTest, ANonFiniteSampleClearsTheMemoryOfIdleSectionsToo)
{
    TapDSP dsp(1.0f, 1.0f, loop);
    auto ten = Equalizer::filters(std::vector<double> {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 48000);
    std::vector<Biquad> three(ten.begin(), ten.begin() + 3);
    dsp.setFilters(ten);
    Samples loud(2, 256, 0.3f), out(2, 256);
    render(dsp, loud, {&out});

    dsp.setFilters(three);
    Samples bad(2, 1, std::numeric_limits<float>::quiet_NaN()), badOut(2, 1);
    render(dsp, bad, {&badOut});
    for (float s : dsp.filterState())
        ASSERT_EQ(s, 0.0f);

    dsp.setFilters(ten);
    Samples silence(2, 64), tail(2, 64);
    render(dsp, silence, {&tail});
    for (float s : tail.data)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(TapDSPTest, NonFiniteGainsAreRepairedForTheCycle)
{
    // A non-finite target counts as 0.
    TapDSP nanTarget(std::numeric_limits<float>::quiet_NaN(), 1.0f, loop);
    Samples in(2, 1, 0.5f), out(2, 1);
    render(nanTarget, in, {&out});
    EXPECT_FLOAT_EQ(nanTarget.current(), 1.0f - 0.0015f);
    EXPECT_FLOAT_EQ(out.at(0, 0), 0.5f * (1.0f - 0.0015f));

    nanTarget.target = std::numeric_limits<float>::infinity();
    AudioBuffer none[1];
    Samples silent(2, 1);
    AudioBuffer outs[] = {silent.buffer()};
    nanTarget.render(std::span<const AudioBuffer>(none, 0), outs);
    EXPECT_EQ(nanTarget.current(), 0.0f);

    // A non-finite applied gain restarts from the target instead of staying NaN for good.
    TapDSP nanCurrent(0.5f, std::numeric_limits<float>::quiet_NaN(), loop);
    render(nanCurrent, in, {&out});
    EXPECT_EQ(nanCurrent.current(), 0.5f);
    EXPECT_EQ(out.at(0, 0), 0.25f);
}

TEST_F(TapDSPTest, CascadeMatchesTheDirectFormOnBothChannels)
{
    // Fused multiply-adds, where the processor has them, round differently
    // from the plain expressions; a wrong lane or memory slot is off by far more.
    const float tolerance = 1e-5f;
    TapDSP dsp(1.0f, 1.0f, loop);
    // Bands 3 to 9: the lowest bands' poles sit so close to 1 that rounding
    // noise, not a fault, would dominate the comparison.
    auto sections = Equalizer::filters(std::vector<double> {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5}, 44100);
    sections.erase(sections.begin(), sections.begin() + 3);
    dsp.setFilters(sections);
    ReferenceChannel left, right;
    for (int cycle = 0; cycle < 3; ++cycle) {
        Samples in(2, 257), out(2, 257);
        for (size_t i = 0; i < in.frames(); ++i) {
            double t = double(cycle * 257 + int(i));
            in.data[2 * i] = float(0.2 * std::sin(t * 0.05));
            in.data[2 * i + 1] = float(0.15 * std::sin(t * 0.31 + 1));
        }
        render(dsp, in, {&out});
        for (size_t i = 0; i < in.frames(); ++i) {
            ASSERT_NEAR(out.at(i, 0), left.run(sections, in.at(i, 0)), tolerance) << "frame " << i;
            ASSERT_NEAR(out.at(i, 1), right.run(sections, in.at(i, 1)), tolerance) << "frame " << i;
        }
    }
    // The memory keeps its layout: channel 0 at 2k and 2k+1, channel 1 at 20+2k and 21+2k.
    auto state = dsp.filterState();
    for (size_t k = 0; k < sections.size(); ++k) {
        EXPECT_NEAR(state[2 * k], left.s1[k], tolerance);
        EXPECT_NEAR(state[2 * k + 1], left.s2[k], tolerance);
        EXPECT_NEAR(state[20 + 2 * k], right.s1[k], tolerance);
        EXPECT_NEAR(state[21 + 2 * k], right.s2[k], tolerance);
    }
}

TEST_F(TapDSPTest, SetFiltersInstallsAtMostTenSectionsInTheOtherBank)
{
    TapDSP dsp(1.0f, 1.0f, loop);
    std::vector<Biquad> twelve;
    for (int k = 0; k < 12; ++k)
        twelve.push_back(Biquad {1.0f + float(k), 0, 0, 0, 0});
    dsp.setFilters(twelve);
    EXPECT_EQ(dsp.bandCount(), 10);
    EXPECT_EQ(dsp.activeBank(), 1);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(dsp.bank(1)[k], twelve[k]);

    // An equal set is not installed again.
    dsp.setFilters(std::span(twelve).first(10));
    EXPECT_EQ(dsp.activeBank(), 1);

    dsp.setFilters({});
    EXPECT_EQ(dsp.bandCount(), 0);
    EXPECT_EQ(dsp.activeBank(), 0);
    Samples in(2, 4, 0.01f), out(2, 4);
    render(dsp, in, {&out});
    EXPECT_EQ(out.at(3, 0), 0.01f);
    EXPECT_FALSE(dsp.hasPendingFilters());
}

// Rings a cascade with a loud cycle, then renders silence: what comes out is
// the filter memory's decay, so silence in means the memory was cleared.
TEST_F(TapDSPTest, SwitchingBetweenSetsKeepsTheMemoryButStartingFromNoneClearsIt)
{
    auto all = Equalizer::filters(std::vector<double> {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 48000);
    std::vector<Biquad> three(all.begin(), all.begin() + 3), five(all.begin(), all.begin() + 5);
    auto decayAfterSwitch = [&](std::vector<Biquad> before, std::vector<Biquad> between, std::vector<Biquad> after) {
        TapDSP dsp(1.0f, 1.0f, loop);
        dsp.setFilters(before);
        Samples loud(2, 256, 0.3f), out(2, 256);
        render(dsp, loud, {&out});
        dsp.setFilters(between);
        dsp.setFilters(after);
        Samples silence(2, 16), tail(2, 16);
        render(dsp, silence, {&tail});
        return std::fabs(tail.at(0, 0)) + std::fabs(tail.at(0, 1));
    };
    EXPECT_GT(decayAfterSwitch(three, five, five), 1e-4f);
    EXPECT_EQ(decayAfterSwitch(three, {}, five), 0.0f);
}

// Sets made only of power-of-two gains, so every frame's output tells exactly
// which sections ran: ten sections of 2 give x * 1024, six of 0.5 give x / 64,
// seven of 0.25 give x / 16384, and a mix of banks, counts or sections gives
// something else. Three sets in turn, so that each bank keeps receiving
// contents it did not hold before.
TEST_F(TapDSPTest, RapidFilterChangesDuringRenderingNeverMixSets)
{
    const std::vector<Biquad> sets[] = {
        std::vector<Biquad>(10, Biquad {2, 0, 0, 0, 0}),
        std::vector<Biquad>(6, Biquad {0.5f, 0, 0, 0, 0}),
        std::vector<Biquad>(7, Biquad {0.25f, 0, 0, 0, 0}),
    };
    const float x = 1.0f / 8192;
    const float wholeOutputs[] = {x * 1024, x / 64, x / 16384};
    TapDSP dsp(1.0f, 1.0f, loop);
    dsp.setFilters(sets[0]);

    std::atomic<bool> stop {false};
    std::atomic<int> mixedCycles {0};
    std::atomic<int> cycles {0};
    std::thread audio([&] {
        // Short cycles, so that much of the reader's time goes to taking up a set.
        Samples in(2, 4, x), out(2, 4);
        AudioBuffer ins[] = {in.buffer()};
        AudioBuffer outs[] = {out.buffer()};
        while (!stop.load() || cycles.load() < 2000) {
            dsp.render(ins, outs);
            const float first = out.data[0];
            bool whole = std::find(std::begin(wholeOutputs), std::end(wholeOutputs), first) != std::end(wholeOutputs);
            for (float v : out.data)
                whole = whole && v == first;
            if (!whole)
                mixedCycles.fetch_add(1);
            cycles.fetch_add(1);
        }
    });
    for (int i = 0; i < 100000; ++i) {
        dsp.setFilters(sets[i % 3]);
        if (i % 7 == 0)
            loop.runUntilIdle();
    }
    dsp.setFilters(sets[1]);
    stop = true;
    audio.join();
    loop.runUntilIdle();

    EXPECT_EQ(mixedCycles.load(), 0) << "of " << cycles.load() << " cycles";
    // The last set always lands, even if it had to wait for a cycle to end.
    EXPECT_FALSE(dsp.hasPendingFilters());
    EXPECT_EQ(dsp.bandCount(), 6);
    Samples in(2, 8, x), out(2, 8);
    render(dsp, in, {&out});
    EXPECT_EQ(out.at(7, 1), x / 64);
}

} // namespace
