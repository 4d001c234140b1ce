#pragma once

#include "platform/AudioFiles.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class Clock;
}

namespace irvo::sim {

// Audio files on the simulated Mac: WAV files are read for real; players play
// nothing but record what they were asked to play and when, on a device clock
// that is the host clock.
class SimAudioFiles final : public platform::AudioFiles {
public:
    struct Playback {
        std::filesystem::path path;
        double requestedAt = 0; // the device clock when `play` was called
        double startTime = 0; // the device time playback was asked to start at
        bool stopped = false;
    };

    explicit SimAudioFiles(base::Clock& clock);
    ~SimAudioFiles() override;

    base::Result<std::unique_ptr<platform::AudioFileReader>> openForReading(const std::filesystem::path& path) override;
    base::Result<std::unique_ptr<platform::AudioPlayer>> makePlayer(const std::filesystem::path& path) override;

    // Drivers. Reads fail with this description while it is set (the file still opens).
    void setReadFailure(std::optional<std::string> description);
    // Every playback started, in order.
    std::vector<Playback> playbacks() const;
    int openCount() const;

private:
    class Reader;
    class Player;
    struct Shared;

    base::Clock& m_clock;
    std::shared_ptr<Shared> m_shared;
};

} // namespace irvo::sim
