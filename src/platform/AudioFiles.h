#pragma once

#include "base/Error.h"
#include "platform/AudioEngine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace irvo::platform {

// An audio file opened for reading. Its processing format is deinterleaved
// 32-bit float at the file's sample rate, whatever the file stores.
class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;
    virtual AudioFormat processingFormat() const = 0;
    // Length in frames.
    virtual int64_t length() const = 0;
    // Reads up to `frames` frames from the start, one vector per channel of
    // the processing format. A read error is passed on.
    virtual base::Result<std::vector<std::vector<float>>> read(uint32_t frames) = 0;
};

// Plays one audio file on the default output. Main thread.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Loads the buffers so that playback starts without delay.
    virtual bool prepareToPlay() = 0;
    // The output device's clock, seconds.
    virtual double deviceCurrentTime() const = 0;
    // Starts playback when the device's clock reaches `time`.
    virtual bool play(double time) = 0;
    virtual void stop() = 0;
};

// Reading and playing audio files. Reading is safe from any thread; players
// are made and used on the main thread. Failures carry the system's localised
// description as their message; a file that is not in a readable format fails
// with the code "fileReadCorruptFile".
class AudioFiles {
public:
    virtual ~AudioFiles() = default;
    virtual base::Result<std::unique_ptr<AudioFileReader>> openForReading(const std::filesystem::path& path) = 0;
    virtual base::Result<std::unique_ptr<AudioPlayer>> makePlayer(const std::filesystem::path& path) = 0;
};

} // namespace irvo::platform
