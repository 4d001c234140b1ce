/*
 * Round-trips audio through the sim WAV writer and reader, and checks how the reader handles
 * truncated and malformed files. Every encoding must return the samples within the precision it
 * stores. A cut file yields the whole samples it still holds. Every format error maps to one
 * corrupt-file code and one message that names the file.
 */
#include "sim/Wav.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace irvo;

namespace {

TEST(WavTest, WritesAndReadsEveryEncoding)
{
    test::TempHome home;
    // Two channels of five samples at 22050 Hz, including the extremes −1 and 1.
    sim::WavAudio audio {22050, {{0.0f, 0.5f, -0.5f, 1.0f, -1.0f}, {0.25f, -0.25f, 0.125f, 0.0f, 0.75f}}};
    struct Case {
        sim::WavEncoding encoding;
        float tolerance;
    };
    // The tolerances follow each encoding's precision: one int16 step is 1/32767, int32 is far
    // finer, and float32 must be exact.
    for (auto c :
         {Case {sim::WavEncoding::int16, 1.0f / 32767}, Case {sim::WavEncoding::int32, 1e-7f},
          Case {sim::WavEncoding::float32, 0}}) {
        SCOPED_TRACE(int(c.encoding));
        auto path = home.path() / "voice.wav";
        ASSERT_TRUE(sim::writeWav(path, audio, c.encoding));
        auto read = sim::readWav(path);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(read->sampleRate, 22050);
        ASSERT_EQ(read->channels.size(), 2u);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 5; ++i)
                EXPECT_NEAR(read->channels[ch][i], audio.channels[ch][i], c.tolerance) << ch << " " << i;
    }
}

TEST(WavTest, ReadsWhatATruncatedFileHolds)
{
    test::TempHome home;
    auto path = home.path() / "cut.wav";
    ASSERT_TRUE(sim::writeWav(path, {8000, {std::vector<float>(100, 0.5f)}}, sim::WavEncoding::int16));
    // A 44-byte header plus 60 two-byte samples plus one stray byte. The reader keeps the 60 whole
    // samples and drops the partial one.
    std::filesystem::resize_file(path, 44 + 2 * 60 + 1);
    auto read = sim::readWav(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->channels[0].size(), 60u);
}

TEST(WavTest, Errors)
{
    test::TempHome home;
    struct Case {
        const char* name;
        std::string bytes;
        std::string code;
    };
    const std::string header = std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20);
    const Case cases[] {
        {"not a RIFF file", "hello, this is not audio", "fileReadCorruptFile"},
        {"no format chunk", std::string("RIFF\4\0\0\0WAVEdata\0\0\0\0", 20), "fileReadCorruptFile"},
        {"8-bit float", header + std::string("\3\0\1\0\x40\x1f\0\0\x40\x1f\0\0\1\0\x08\0data\0\0\0\0", 24),
         "fileReadCorruptFile"},
        {"no channels", header + std::string("\1\0\0\0\x40\x1f\0\0\x40\x1f\0\0\1\0\x10\0data\0\0\0\0", 24),
         "fileReadCorruptFile"},
    };
    // Every malformed case must give the same code and the same message, with the file's name in
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = home.path() / "bad.wav";
        test::writeFile(path, c.bytes);
        auto read = sim::readWav(path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        EXPECT_EQ(
            read.error().message, "The file “bad.wav” couldn’t be opened because it isn’t in the correct format.");
    }
    // A missing file gets its own code rather than the corrupt-file one.
    auto missing = sim::readWav(home.path() / "none.wav");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, "fileReadNoSuchFile");
}

} // namespace
