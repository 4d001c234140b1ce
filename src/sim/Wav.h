#pragma once

#include "base/Error.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace irvo::sim {

// WAV files as the simulated Mac reads and writes them: PCM integers of 8, 16,
// 24 or 32 bits and IEEE floats of 32 or 64 bits, plain or extensible headers.
struct WavAudio {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels; // deinterleaved, −1…1
};

// Reading fails with "fileReadNoSuchFile" for a missing or unreadable file and
// "fileReadCorruptFile" for anything that is not a WAV file this reader knows.
base::Result<WavAudio> readWav(const std::filesystem::path& path);

enum class WavEncoding { int16, int32, float32 };

// Writes `audio` (every channel as long as the first) with that encoding.
base::Result<void> writeWav(const std::filesystem::path& path, const WavAudio& audio, WavEncoding encoding);

} // namespace irvo::sim
