/*
 * Pre-analyses a whole recording with the same analyser and smoothing used for live audio, at 120
 * frames per second. It then reads back drives between frames. Frame i measures the up to 1024
 * samples that end at i/120 s, so frame 0 measures an empty span and gets default levels. `load`
 * opens a file through AudioFiles, reads every frame at once and builds the track from channel 0.
 */
#include "siri/VoiceTrack.h"

#include "platform/AudioFiles.h"
#include "siri/VoiceAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace irvo {

VoiceTrack::VoiceTrack(std::span<const float> samples, double sampleRate)
    : m_duration(double(samples.size()) / std::max(1.0, sampleRate))
{
    VoiceAnalyzer analyzer;
    VoiceDrive drive;
    const double step = 1 / frameRate;
    // The extra 2 cover frame 0 and the rounding of duration × 120.
    m_drives.reserve(size_t(m_duration * frameRate) + 2);
    // Frames run from time 0 through the duration inclusive. Example: 0.5 s gives i = 0…60, which
    // is 61 frames.
    for (size_t i = 0; double(i) / frameRate <= m_duration; ++i) {
        const size_t end = std::min(samples.size(), size_t(std::max(0.0, sampleRate * double(i) / frameRate)));
        // Near the start the window is shorter than a block and begins at sample 0.
        const size_t start = end > VoiceAnalyzer::blockSize ? end - VoiceAnalyzer::blockSize : 0;
        auto levels = analyzer.measure(samples.subspan(start, end - start), sampleRate, step);
        drive.advance(levels, step);
        m_drives.push_back(drive);
    }
}

base::Result<std::shared_ptr<const VoiceTrack>>
VoiceTrack::load(platform::AudioFiles& files, const std::filesystem::path& path)
{
    auto reader = files.openForReading(path);
    if (!reader)
        return std::unexpected(reader.error());
    const int64_t length = (*reader)->length();
    const auto format = (*reader)->processingFormat();
    // The frame count must fit the uint32_t passed to `read`, and the file needs at least one
    // channel.
    if (length <= 0 || length > int64_t(UINT32_MAX) || format.channelCount == 0)
        return base::fail(
            "fileReadCorruptFile",
            "The file “" + path.filename().string() + "” couldn’t be opened because it isn’t in the correct format.");
    auto channels = (*reader)->read(uint32_t(length));
    if (!channels)
        return std::unexpected(channels.error());
    if (channels->empty())
        return base::fail(
            "fileReadCorruptFile",
            "The file “" + path.filename().string() + "” couldn’t be opened because it isn’t in the correct format.");
    // Only the first channel returned is used.
    return std::make_shared<const VoiceTrack>(channels->front(), format.sampleRate);
}

VoiceDrive VoiceTrack::drive(double t) const
{
    if (m_drives.empty())
        return {};
    // Before time 0, the levels stay at their defaults and the phases run backwards from frame 0
    // at rest speed.
    if (t <= 0) {
        VoiceDrive drive = VoiceDrive::resting(t);
        for (size_t k = 0; k < drive.phases.size(); ++k)
            drive.phases[k] = m_drives.front().phases[k] + VoiceDrive::restSpeed[k] * t;
        return drive;
    }
    const double h = t * frameRate;
    const double last = double(m_drives.size() - 1);
    // At the last frame's time exactly (within rounding), that frame as it is.
    if (h < last && last - h > 1e-9) {
        const auto i = size_t(h);
        // Example: t = 0.1042 s gives h ≈ 12.5, which is halfway between frames 12 and 13.
        const double f = h - double(i);
        const auto& a = m_drives[i];
        const auto& b = m_drives[i + 1];
        auto mix = [f](float x, float y) { return float(double(x) + (double(y) - double(x)) * f); };
        VoiceDrive drive;
        drive.levels = SiriGlassLevels(
            mix(a.levels.loudness, b.levels.loudness), mix(a.levels.low, b.levels.low), mix(a.levels.mid, b.levels.mid),
            mix(a.levels.high, b.levels.high));
        for (size_t k = 0; k < drive.phases.size(); ++k)
            drive.phases[k] = a.phases[k] + (b.phases[k] - a.phases[k]) * f;
        return drive;
    }
    VoiceDrive drive = m_drives.back();
    // The clamp to 0 keeps a time just under the last frame from winding the phases back. Past
    // that frame, its levels are held.
    const double beyond = std::max(0.0, t - last / frameRate);
    for (size_t k = 0; k < drive.phases.size(); ++k)
        drive.phases[k] += VoiceDrive::restSpeed[k] * beyond;
    return drive;
}

} // namespace irvo
