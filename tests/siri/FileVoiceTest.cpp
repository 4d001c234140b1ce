/*
 * Tests FileVoice and its shared Tracks cache against simulated audio files, clock and log. A
 * track is decoded in the background once per path, and every voice for that path reads its levels
 * from the cached track. A voice reports empty levels until the track is ready. Playback is
 * requested with a delay unless the voice is muted, and a new play stops the one before. Read and
 * play failures go to the SiriGlass log under "file", and a failed read is tried again on the next
 * prepare.
 */
#include "siri/FileVoice.h"

#include "sim/Wav.h"

#include "Signals.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace irvo;

namespace {

class FileVoiceTest : public test::MacFixture {
protected:
    // Writes a 300 Hz tone at −20 of the given length at 48 kHz in int16. The 0-second file is
    // what makes the unreadable-format case.
    std::filesystem::path voiceFile(const std::string& name, double seconds)
    {
        auto path = home.path() / name;
        sim::WavAudio audio {48000, {test::tone(-20, 300, 48000, size_t(seconds * 48000))}};
        EXPECT_TRUE(sim::writeWav(path, audio, sim::WavEncoding::int16));
        return path;
    }
    // The background read must finish before the run loop can hand its result to the tracks.
    void settle()
    {
        tracks.waitForBackgroundWork();
        mac->runUntilIdle();
    }
    double now() { return base::toSeconds(mac->clock().uptime()); }
    // Every SiriGlass record must be an error in the "file" category, so the tests compare
    // messages alone.
    std::vector<std::string> logged()
    {
        std::vector<std::string> messages;
        for (const auto& record : mac->unifiedLog().records("SiriGlass")) {
            EXPECT_EQ(record.category, "file");
            EXPECT_EQ(record.type, platform::LogType::error);
            messages.push_back(record.message);
        }
        return messages;
    }

    FileVoice::Tracks tracks {mac->platform()};
};

TEST_F(FileVoiceTest, OneTrackPerFileBuiltInTheBackground)
{
    auto path = voiceFile("merhaba.wav", 1);
    FileVoice voice(mac->platform(), tracks, path, false);
    // Preparing a path that a voice already requested leaves a single load in flight.
    FileVoice::prepare(tracks, path);
    EXPECT_TRUE(tracks.isLoading(path));
    EXPECT_EQ(voice.levels(0.5), SiriGlassLevels()) << "silent while it loads";

    settle();
    EXPECT_FALSE(tracks.isLoading(path));
    ASSERT_TRUE(tracks.track(path));
    // One second of audio yields 121 drive entries.
    EXPECT_EQ(tracks.track(path)->drives().size(), 121u);
    // The voice and the prepare call share one file open.
    EXPECT_EQ(mac->audioFiles().openCount(), 1);
    EXPECT_EQ(voice.levels(0.5), tracks.track(path)->drive(0.5).levels);
    EXPECT_GT(voice.levels(0.5).loudness, 0.9f);

    // Another voice of the same file uses the cached track.
    FileVoice again(mac->platform(), tracks, path, true);
    settle();
    EXPECT_EQ(mac->audioFiles().openCount(), 1);
    EXPECT_EQ(again.levels(0.5), voice.levels(0.5));
}

TEST_F(FileVoiceTest, PlaysAfterADelayUnlessMuted)
{
    auto path = voiceFile("selam.wav", 0.5);
    // Moving the clock to 3 s makes the request and start times easy to check: 3 and 3 + 0.25.
    advance(3);
    FileVoice muted(mac->platform(), tracks, path, true);
    muted.play(0.25);
    EXPECT_TRUE(mac->audioFiles().playbacks().empty());
    settle();
    EXPECT_GT(muted.levels(0.25).loudness, 0.9f) << "a muted voice still drives the drop";

    FileVoice voice(mac->platform(), tracks, path, false);
    voice.play(0.25);
    advance(1);
    // Playing again at 4 s with no delay stops the first playback and starts the new one at 4.
    voice.play(0);
    auto playbacks = mac->audioFiles().playbacks();
    ASSERT_EQ(playbacks.size(), 2u);
    EXPECT_EQ(playbacks[0].path, path);
    EXPECT_DOUBLE_EQ(playbacks[0].requestedAt, 3);
    EXPECT_DOUBLE_EQ(playbacks[0].startTime, 3.25);
    EXPECT_TRUE(playbacks[0].stopped) << "replaced by the second";
    EXPECT_DOUBLE_EQ(playbacks[1].startTime, 4);
    EXPECT_FALSE(playbacks[1].stopped);
    EXPECT_TRUE(logged().empty());
}

TEST_F(FileVoiceTest, AnUnreadableFileLogsAndIsTriedAgain)
{
    auto missing = home.path() / "yok.wav";
    // A missing file is read at construction, so its first error is logged without any prepare
    // call.
    FileVoice voice(mac->platform(), tracks, missing, false);
    settle();
    EXPECT_FALSE(tracks.isLoading(missing));
    EXPECT_FALSE(tracks.track(missing));
    EXPECT_EQ(voice.levels(0.1), SiriGlassLevels());
    // Playing with no track logs a play error, and prepare tries the read again, which gives the
    // third message.
    voice.play(0);
    FileVoice::prepare(tracks, missing);
    settle();

    // A zero-length WAV fails to read with a format error and leaves no track.
    auto empty = voiceFile("bos.wav", 0);
    FileVoice::prepare(tracks, empty);
    settle();
    EXPECT_FALSE(tracks.track(empty));

    const std::string noSuchFile = "The file “yok.wav” couldn’t be opened because there is no such file.";
    EXPECT_EQ(
        logged(),
        (std::vector<std::string> {
            "SiriGlass couldn't read yok.wav: " + noSuchFile,
            "SiriGlass couldn't play yok.wav: " + noSuchFile,
            "SiriGlass couldn't read yok.wav: " + noSuchFile,
            "SiriGlass couldn't read bos.wav: The file “bos.wav” couldn’t be opened because it isn’t in the correct "
            "format.",
        }));
}

TEST_F(FileVoiceTest, AReadErrorIsPassedOn)
{
    auto path = voiceFile("kayit.wav", 0.2);
    // The injected failure text reaches the log unchanged after the file name.
    mac->audioFiles().setReadFailure("Disk okunamadı.");
    FileVoice::prepare(tracks, path);
    settle();
    EXPECT_FALSE(tracks.track(path));
    EXPECT_EQ(logged(), (std::vector<std::string> {"SiriGlass couldn't read kayit.wav: Disk okunamadı."}));
}

TEST_F(FileVoiceTest, TracksGoneBeforeTheirFileIsReadIsHarmless)
{
    auto path = voiceFile("uzun.wav", 2);
    // The Tracks is destroyed while its read is still pending. Running the loop afterwards
    // delivers the finished read with no owner left, and the open count shows the read did start.
    auto local = std::make_unique<FileVoice::Tracks>(mac->platform());
    local->prepare(path);
    local.reset();
    mac->runUntilIdle();
    EXPECT_EQ(mac->audioFiles().openCount(), 1);
}

} // namespace
