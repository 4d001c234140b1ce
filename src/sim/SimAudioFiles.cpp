/*
 * Gives the simulation real WAV reading and silent, recorded playback. Readers and players share
 * one Shared block with the factory through a shared pointer. As a result, a read failure set
 * later reaches readers already open, and all playbacks land in one log. Every access to that
 * block takes its mutex.
 */
#include "sim/SimAudioFiles.h"

#include "base/Clock.h"
#include "sim/Wav.h"

#include <algorithm>

namespace irvo::sim {

struct SimAudioFiles::Shared {
    mutable std::mutex mutex;
    std::optional<std::string> readFailure;
    std::vector<Playback> playbacks;
    int opens = 0;
};

class SimAudioFiles::Reader final : public platform::AudioFileReader {
public:
    Reader(WavAudio audio, std::shared_ptr<Shared> shared)
        : m_audio(std::move(audio))
        , m_shared(std::move(shared))
    {
    }

    platform::AudioFormat processingFormat() const override
    {
        return {m_audio.sampleRate, uint32_t(m_audio.channels.size())};
    }
    // Length in frames is the first channel's sample count, or 0 for a file with no channels.
    int64_t length() const override { return m_audio.channels.empty() ? 0 : int64_t(m_audio.channels[0].size()); }

    base::Result<std::vector<std::vector<float>>> read(uint32_t frames) override
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->readFailure)
                return base::fail("audioFile.read", *m_shared->readFailure);
        }
        // Each read returns the first min(frames, length) samples of every channel. For example,
        // 1024 frames of a 48000-frame stereo file gives two vectors of 1024.
        std::vector<std::vector<float>> out;
        for (const auto& channel : m_audio.channels)
            out.emplace_back(channel.begin(), channel.begin() + std::min<size_t>(frames, channel.size()));
        return out;
    }

private:
    WavAudio m_audio;
    std::shared_ptr<Shared> m_shared;
};

class SimAudioFiles::Player final : public platform::AudioPlayer {
public:
    Player(std::filesystem::path path, base::Clock& clock, std::shared_ptr<Shared> shared)
        : m_path(std::move(path))
        , m_clock(clock)
        , m_shared(std::move(shared))
    {
    }
    // Destroying a player marks its playback stopped.
    ~Player() override { stop(); }

    bool prepareToPlay() override { return true; }
    double deviceCurrentTime() const override { return base::toSeconds(m_clock.uptime()); }
    bool play(double time) override
    {
        std::lock_guard lock(m_shared->mutex);
        // Only the latest playback is remembered for stop, so a second play adds a new entry and
        // leaves the first unstopped.
        m_index = m_shared->playbacks.size();
        m_shared->playbacks.push_back({m_path, deviceCurrentTime(), time, false});
        return true;
    }
    void stop() override
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_index)
            m_shared->playbacks[*m_index].stopped = true;
        m_index.reset();
    }

private:
    std::filesystem::path m_path;
    base::Clock& m_clock;
    std::shared_ptr<Shared> m_shared;
    std::optional<size_t> m_index;
};

SimAudioFiles::SimAudioFiles(base::Clock& clock)
    : m_clock(clock)
    , m_shared(std::make_shared<Shared>())
{
}

SimAudioFiles::~SimAudioFiles() = default;

base::Result<std::unique_ptr<platform::AudioFileReader>>
SimAudioFiles::openForReading(const std::filesystem::path& path)
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Counted before reading, so failed opens count too.
        ++m_shared->opens;
    }
    auto audio = readWav(path);
    if (!audio)
        return std::unexpected(audio.error());
    return std::make_unique<Reader>(std::move(*audio), m_shared);
}

base::Result<std::unique_ptr<platform::AudioPlayer>> SimAudioFiles::makePlayer(const std::filesystem::path& path)
{
    // The file is read only to check that it opens. The player keeps just the path, and the open
    // count is unchanged.
    auto audio = readWav(path);
    if (!audio)
        return std::unexpected(audio.error());
    return std::make_unique<Player>(path, m_clock, m_shared);
}

void SimAudioFiles::setReadFailure(std::optional<std::string> description)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->readFailure = std::move(description);
}

std::vector<SimAudioFiles::Playback> SimAudioFiles::playbacks() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->playbacks;
}

int SimAudioFiles::openCount() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->opens;
}

} // namespace irvo::sim
