#pragma once

#include "base/Error.h"
#include "siri/VoiceDrive.h"

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace irvo::platform {
class AudioFiles;
}

namespace irvo {

// A voice pre-analysed into drive frames at 120 per second from time 0, so
// that a recorded voice can be played back with the drop in sync. A track of
// n seconds holds 120·n + 1 frames. Immutable once built.
class VoiceTrack {
public:
    static constexpr double frameRate = 120;

    VoiceTrack(std::span<const float> samples, double sampleRate);
    // Reads channel 0 of an audio file. An empty file, or one longer than
    // 2^32 frames, fails with "fileReadCorruptFile"; other errors are passed on.
    static base::Result<std::shared_ptr<const VoiceTrack>>
    load(platform::AudioFiles& files, const std::filesystem::path& path);

    double duration() const { return m_duration; }
    const std::vector<VoiceDrive>& drives() const { return m_drives; }

    // The drive at track time `t`, interpolated between frames; before the
    // start and past the end the phases go on at rest speed.
    VoiceDrive drive(double t) const;

private:
    double m_duration = 0;
    std::vector<VoiceDrive> m_drives;
};

} // namespace irvo
