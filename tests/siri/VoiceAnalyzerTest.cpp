/*
 * Tests VoiceAnalyzer, which turns one block of mono samples into SiriGlassLevels. Loudness is
 * gated against a peak that falls with elapsed time, and the low, mid and high band levels come
 * from a windowed power spectrum. The peak carries over between measure calls, so each case builds
 * a fresh analyzer, and some cases measure earlier blocks first to set that peak. Other cases
 * check the band bin ranges, compare the spectrum with a direct DFT, and check rejected input.
 * They also check that only the first 1024 samples count and that measure allocates nothing.
 */
#include "siri/VoiceAnalyzer.h"

#include "Signals.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <random>

using namespace irvo;
using test::tone;

namespace {

// This is one 1024-sample block at 48 kHz, so passing it as the elapsed time advances the clock by
// exactly one block. Each spectrum bin there is 48000/1024 = 46.875 Hz wide, so the tones below
// sit on bins 4, 22 and 85.
constexpr double blockSeconds48k = 1024.0 / 48000;
// Tones with a whole number of cycles per block, so that a block's RMS is exact.
constexpr double lowTone = 187.5, midTone = 1031.25, highTone = 3984.375;

TEST(VoiceAnalyzerTest, DigitalSilenceIsAllZero)
{
    VoiceAnalyzer analyzer;
    std::vector<float> silence(1024, 0.0f);
    EXPECT_EQ(analyzer.measure(silence, 48000, blockSeconds48k), SiriGlassLevels());
    // With nothing heard, the peak stays at its floor of -32 dBFS.
    EXPECT_FLOAT_EQ(analyzer.peak(), -32);
}

TEST(VoiceAnalyzerTest, LoudToneAfterSilenceOpensTheGateFully)
{
    VoiceAnalyzer analyzer;
    std::vector<float> silence(1024, 0.0f);
    analyzer.measure(silence, 48000, blockSeconds48k);
    auto levels = analyzer.measure(tone(-20, midTone, 48000, 1024), 48000, blockSeconds48k);
    EXPECT_NEAR(analyzer.peak(), -20, 0.001);
    // The tone sets the peak itself and sits 0 dB below it, so the gate is fully open.
    EXPECT_FLOAT_EQ(levels.loudness, 1);
    // A tone near 1 kHz is all mid band.
    EXPECT_FLOAT_EQ(levels.mid, 1);
    // Bands away from the tone read 0.45 here, not 0, as they do in ToneLandsInItsBand.
    EXPECT_NEAR(levels.low, 0.45, 0.01);
    EXPECT_NEAR(levels.high, 0.45, 0.01);
}

TEST(VoiceAnalyzerTest, GateAgainstTheFallingPeak)
{
    // Worked from the cases, loudness is ((22 - d) / 22)^1.15 for a tone d dB below the peak. A
    // -40 tone against the -32 floor gives d = 8 and 14/22. After 1 s of falling from -20, the
    // peak is -26, so d = 14 and the ratio is 8/22.
    const double gateAtFloor = std::pow(14.0 / 22.0, 1.15); // ≈ 0.5946
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> before; // (dBFS, elapsed) blocks measured first
        double db;
        double elapsed;
        double loudness;
        double peak;
    };
    const Case cases[] {
        {"fresh: peak at its floor", {}, -40, blockSeconds48k, gateAtFloor, -32},
        {"peak decayed to the floor", {{-20, blockSeconds48k}}, -40, 10, gateAtFloor, -32},
        {"peak decaying: 6 dB per second", {{-20, blockSeconds48k}}, -40, 1, std::pow(8.0 / 22.0, 1.15), -26},
        {"at the current peak", {{-30, blockSeconds48k}}, -30, 0, 1, -30},
        {"above the current peak", {{-30, blockSeconds48k}}, -25, 0, 1, -25},
        {"22 dB below the peak: closed", {{-20, blockSeconds48k}}, -42, 0, 0, -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceAnalyzer analyzer;
        // These earlier blocks only set the peak; their levels are thrown away.
        for (auto [db, elapsed] : c.before)
            analyzer.measure(tone(db, midTone, 48000, 1024), 48000, elapsed);
        auto levels = analyzer.measure(tone(c.db, midTone, 48000, 1024), 48000, c.elapsed);
        EXPECT_NEAR(levels.loudness, c.loudness, 1e-4);
        EXPECT_NEAR(analyzer.peak(), c.peak, 0.001);
    }
}

TEST(VoiceAnalyzerTest, BandsAt48kHz)
{
    using Range = VoiceAnalyzer::BinRange;
    // With bins 46.875 Hz wide, each end is the whole bin below its frequency: 80 Hz is bin 1.7,
    // 400 Hz is bin 8.5, 2000 Hz is bin 42.7 and 6000 Hz is exactly bin 128.
    EXPECT_EQ(VoiceAnalyzer::bandBins(80, 400, 48000), (Range {1, 8}));
    EXPECT_EQ(VoiceAnalyzer::bandBins(400, 2000, 48000), (Range {8, 42}));
    EXPECT_EQ(VoiceAnalyzer::bandBins(2000, 6000, 48000), (Range {42, 128}));
    // At 8 kHz the high band ends at the last bin; a band narrower than a bin is empty.
    EXPECT_EQ(VoiceAnalyzer::bandBins(2000, 6000, 8000), (Range {256, 511}));
    // At 480 kHz a bin is 468.75 Hz wide, so both 80 Hz and 400 Hz fall inside bin 0 and leave no
    // range.
    EXPECT_EQ(VoiceAnalyzer::bandBins(80, 400, 480000), std::nullopt);
}

TEST(VoiceAnalyzerTest, ToneLandsInItsBand)
{
    struct Case {
        double frequency;
        // Points to the band field that this tone should drive to 1.
        float SiriGlassLevels::*loud;
    };
    for (auto c :
         {Case {lowTone, &SiriGlassLevels::low}, Case {midTone, &SiriGlassLevels::mid},
          Case {highTone, &SiriGlassLevels::high}}) {
        SCOPED_TRACE(c.frequency);
        VoiceAnalyzer analyzer;
        auto levels = analyzer.measure(tone(-20, c.frequency, 48000, 1024), 48000, blockSeconds48k);
        EXPECT_FLOAT_EQ(levels.*c.loud, 1);
        for (auto band : {&SiriGlassLevels::low, &SiriGlassLevels::mid, &SiriGlassLevels::high})
            if (band != c.loud) {
                EXPECT_NEAR(levels.*band, 0.45, 0.001);
            }
    }
}

// The power spectrum against a naive DFT of the windowed block, for a full
// block and a short one that is padded with zeros.
TEST(VoiceAnalyzerTest, PowerMatchesANaiveDFT)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // The 600-sample block checks the zero padding up to the 1024-point transform.
    for (size_t n : {size_t(1024), size_t(600)}) {
        SCOPED_TRACE(n);
        std::vector<float> samples(n);
        for (auto& s : samples)
            s = noise(random);
        VoiceAnalyzer analyzer;
        analyzer.measure(samples, 48000, 0.02);

        double largest = 0;
        std::vector<double> expected(512);
        for (size_t k = 0; k < 512; ++k) {
            std::complex<double> sum;
            for (size_t j = 0; j < n; ++j) {
                // The Hann window spans all 1024 points even for a shorter block, which matches a
                // block padded with zeros before windowing.
                double w = 0.5 * (1 - std::cos(2 * std::numbers::pi * double(j) / 1024));
                sum += double(samples[j]) * w * std::polar(1.0, -2 * std::numbers::pi * double(j * k) / 1024);
            }
            // Bin 0 carries only the DC part: its packed Nyquist half is dropped.
            expected[k] = k == 0 ? sum.real() * sum.real() : std::norm(sum);
            largest = std::max(largest, expected[k]);
        }
        for (size_t k = 0; k < 512; ++k)
            ASSERT_NEAR(analyzer.power()[k], expected[k], 1e-4 * largest) << "bin " << k;
    }
}

TEST(VoiceAnalyzerTest, UnusableInputGivesZero)
{
    auto loud = tone(-10, 1000, 48000, 1024);
    auto withNaN = loud;
    withNaN[10] = std::numeric_limits<float>::quiet_NaN();
    VoiceAnalyzer analyzer;
    // Empty input, a zero sample rate and a block with one NaN each give all-zero levels.
    EXPECT_EQ(analyzer.measure({}, 48000, 0.02), SiriGlassLevels());
    EXPECT_EQ(analyzer.measure(loud, 0, 0.02), SiriGlassLevels());
    EXPECT_EQ(analyzer.measure(withNaN, 48000, 0.02), SiriGlassLevels());
    // None of them moved the peak.
    EXPECT_FLOAT_EQ(analyzer.peak(), -32);
}

TEST(VoiceAnalyzerTest, OnlyTheFirstBlockCounts)
{
    auto samples = tone(-20, 1000, 48000, 1024);
    // Samples past the first 1024 are set to full scale, which would change every level if they
    // were read.
    samples.resize(4096, 1.0f);
    VoiceAnalyzer a, b;
    // Two fresh analyzers are used so that both start from the same peak.
    EXPECT_EQ(a.measure(samples, 48000, 0.02), b.measure(std::span(samples).first(1024), 48000, 0.02));
}

TEST(VoiceAnalyzerTest, MeasureAllocatesNothing)
{
    VoiceAnalyzer analyzer;
    auto samples = tone(-20, 440, 48000, 1024);
    // Allocations are counted only in a binary that links the counting allocator. The analyzer and
    // the samples are made before the count starts, so only measure itself is checked.
    const long before = test::allocationCount();
    for (int i = 0; i < 10; ++i)
        analyzer.measure(samples, 48000, blockSeconds48k);
    EXPECT_EQ(test::allocationCount() - before, 0);
}

} // namespace
