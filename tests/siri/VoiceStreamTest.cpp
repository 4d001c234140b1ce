/*
 * Tests VoiceStream, which cuts incoming audio into 1024-sample blocks aligned to the buffer's
 * end, measures each block with a VoiceAnalyzer and queues the levels with the times they fall
 * due. levels(now) returns the newest due entry, drops it along with any older ones, and holds it
 * while nothing newer is due. The level goes to silence 0.3 s after that unless another entry is
 * still pending. Entries can also be pushed with their own due time, and the queue keeps the
 * newest 64.
 */
#include "siri/VoiceStream.h"

#include "platform/AudioEngine.h"

#include "Signals.h"

#include <gtest/gtest.h>

using namespace irvo;
using test::tone;

namespace {

constexpr double rate = 48000;
// One block's duration, about 21.3 ms, is the spacing between the due times of blocks from one
// buffer.
constexpr double block = 1024 / rate;

SiriGlassLevels level(float loudness) { return SiriGlassLevels(loudness); }

// 4800 samples: blocks at 3776, 2752, 1728 and 704, each quieter than the
// next; the 704 samples before the oldest are loud and must not be heard.
TEST(VoiceStreamTest, BlocksAlignToTheEndAndFallDueEvenly)
{
    std::vector<float> samples(704, 0.9f);
    for (double db : {-60.0, -50.0, -40.0, -30.0}) {
        auto part = tone(db, 1031.25, rate, 1024);
        samples.insert(samples.end(), part.begin(), part.end());
    }
    ASSERT_EQ(samples.size(), 4800u);

    // One reference analyzer measures the blocks in order, so its falling peak matches the
    // stream's.
    VoiceAnalyzer reference;
    std::vector<SiriGlassLevels> expected;
    for (size_t start : {704, 1728, 2752, 3776})
        expected.push_back(reference.measure(std::span(samples).subspan(start, 1024), rate, block));

    VoiceStream stream;
    const double now = 100;
    stream.analyze(samples, rate, now);
    EXPECT_EQ(stream.pendingCount(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The newest block falls due 0.11 s after the buffer's time and each older one a block
        // earlier: for k = 0 that is 100.11 - 3 × 1024/48000, about 100.046.
        const double due = now + 0.11 - block * (3 - k);
        if (k > 0) {
            // Just before a block falls due, the previous one is still returned.
            EXPECT_EQ(stream.levels(due - 1e-6), expected[size_t(k - 1)]) << "held until the next is due";
        }
        EXPECT_EQ(stream.levels(due), expected[size_t(k)]);
    }
    EXPECT_EQ(stream.pendingCount(), 0u);
}

TEST(VoiceStreamTest, AShortBufferIsOneBlock)
{
    auto samples = tone(-20, 1031.25, rate, 300);
    VoiceAnalyzer reference;
    VoiceStream stream;
    stream.analyze(samples, rate, 5);
    // A buffer shorter than a block is measured whole and falls due at 5.11.
    EXPECT_EQ(stream.levels(5.11), reference.measure(samples, rate, block));
    // An empty buffer queues nothing.
    stream.analyze(std::span<const float>(), rate, 6);
    EXPECT_EQ(stream.pendingCount(), 0u);
}

TEST(VoiceStreamTest, LevelsAreHeldThenSilenceAfterAPause)
{
    VoiceStream stream;
    stream.push(level(0.5f), 10);
    stream.push(level(0.7f), 10.1);
    EXPECT_EQ(stream.levels(9.99), SiriGlassLevels()) << "nothing due yet";
    EXPECT_EQ(stream.levels(10.05), level(0.5f));
    EXPECT_EQ(stream.levels(10.09), level(0.5f)) << "held";
    EXPECT_EQ(stream.levels(10.2), level(0.7f));
    EXPECT_EQ(stream.levels(10.49), level(0.7f)) << "held for 0.3 s after the last";
    // The hold counts from 10.2, the call that took the 0.7 entry, not from its due time of 10.1,
    // so 10.2 + 0.3 = 10.5 lies between these two checks.
    EXPECT_EQ(stream.levels(10.51), SiriGlassLevels());
}

TEST(VoiceStreamTest, SkipsToTheNewestDueLevel)
{
    VoiceStream stream;
    stream.push(level(0.1f), 1);
    stream.push(level(0.2f), 2);
    stream.push(level(0.3f), 3);
    // 2.5 passes the due times of 0.1 and 0.2, so the newer one is returned and both leave the
    // queue, while 0.3 stays pending.
    EXPECT_EQ(stream.levels(2.5), level(0.2f));
    EXPECT_EQ(stream.pendingCount(), 1u) << "older windows go with it";
}

TEST(VoiceStreamTest, AWindowStillToComeHoldsTheCurrentLevel)
{
    VoiceStream stream;
    stream.push(level(0.4f), 1);
    EXPECT_EQ(stream.levels(1), level(0.4f));
    stream.push(level(0.9f), 3.5);
    // Heard 2 s ago, but a level is on its way.
    EXPECT_EQ(stream.levels(3), level(0.4f));
    // At its due time, the pending entry replaces the held one.
    EXPECT_EQ(stream.levels(3.5), level(0.9f));
}

TEST(VoiceStreamTest, WindowsFarInTheFutureAreDropped)
{
    VoiceStream stream;
    stream.push(level(0.4f), 1);
    EXPECT_EQ(stream.levels(1), level(0.4f));
    // An entry due 49 s ahead is dropped instead of being left to hold the level until then.
    stream.push(level(0.9f), 50); // the clock jumped back
    // The far entry is gone after this call, and the held 0.4 lasts only 0.3 s from when it was
    // taken at 1, so 1.4 is silent.
    EXPECT_EQ(stream.levels(1.2), level(0.4f));
    EXPECT_EQ(stream.pendingCount(), 0u);
    EXPECT_EQ(stream.levels(1.4), SiriGlassLevels());
}

TEST(VoiceStreamTest, KeepsTheNewest64AndClears)
{
    VoiceStream stream;
    // The due times run from 10 to 109, and only the entries for i = 36 to 99 survive the limit of
    // 64.
    for (int i = 0; i < 100; ++i)
        stream.push(level(float(i) / 100), 10 + i);
    EXPECT_EQ(stream.pendingCount(), 64u);
    // At 46 the oldest kept entry is due and nothing newer is.
    EXPECT_EQ(stream.levels(10 + 36), level(0.36f)) << "the oldest kept";
    stream.clear();
    EXPECT_EQ(stream.pendingCount(), 0u);
    EXPECT_EQ(stream.levels(10 + 36), SiriGlassLevels());
}

// Channel 0 is read in every sample layout, with the stride.
TEST(VoiceStreamTest, ReadsBufferLayouts)
{
    const uint32_t frames = 2048, stride = 2;
    auto mono = tone(-20, 1031.25, rate, frames);
    // The second channel of each frame is filled with loud values, so reading it instead of
    // channel 0 would change the levels.
    std::vector<float> floats(frames * stride, 0.9f);
    std::vector<int16_t> shorts(frames * stride, 30000);
    std::vector<int32_t> ints(frames * stride, 2000000000);
    for (size_t i = 0; i < frames; ++i) {
        floats[i * stride] = mono[i];
        // Integer samples reach full scale at 32768 and 2^31, and the rounding to those steps is
        // what the tolerances allow for.
        shorts[i * stride] = int16_t(std::lround(mono[i] * 32768));
        ints[i * stride] = int32_t(std::llround(double(mono[i]) * 2147483648.0));
    }
    const float* floatChannels[] {floats.data()};
    const int16_t* shortChannels[] {shorts.data()};
    const int32_t* intChannels[] {ints.data()};

    VoiceStream reference;
    reference.analyze(mono, rate, 0);
    // 1 is past every due time, so this gives the last block's levels.
    auto expected = reference.levels(1);

    platform::AudioPCMBuffer buffer {nullptr, 1, frames, {rate, 1}};
    buffer.stride = stride;
    struct Case {
        const char* name;
        platform::AudioPCMBuffer buffer;
        float tolerance;
    };
    auto with = [&](auto set) {
        auto b = buffer;
        set(b);
        return b;
    };
    const Case cases[] {
        {"float", with([&](auto& b) { b.floatChannelData = floatChannels; }), 0},
        {"int16", with([&](auto& b) { b.int16ChannelData = shortChannels; }), 1e-3f},
        {"int32", with([&](auto& b) { b.int32ChannelData = intChannels; }), 1e-6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceStream stream;
        stream.analyze(c.buffer, 0);
        // 2048 frames make two whole blocks.
        EXPECT_EQ(stream.pendingCount(), 2u);
        auto levels = stream.levels(1);
        EXPECT_NEAR(levels.loudness, expected.loudness, c.tolerance);
        EXPECT_NEAR(levels.low, expected.low, c.tolerance);
        EXPECT_NEAR(levels.mid, expected.mid, c.tolerance);
        EXPECT_NEAR(levels.high, expected.high, c.tolerance);
    }

    // No sample data, a zero rate and zero frames each queue nothing.
    VoiceStream ignored;
    ignored.analyze(buffer, 0); // no sample data at all
    ignored.analyze(
        with([&](auto& b) {
            b.floatChannelData = floatChannels;
            b.format.sampleRate = 0;
        }),
        0);
    ignored.analyze(
        with([&](auto& b) {
            b.floatChannelData = floatChannels;
            b.frameLength = 0;
        }),
        0);
    EXPECT_EQ(ignored.pendingCount(), 0u);
}

} // namespace
