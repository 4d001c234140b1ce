/*
 * Caches analysed voice tracks and plays voice files. Tracks::prepare marks a path as loading and
 * builds its track on a serial queue, then posts the result to the main loop. There the cache,
 * reached through a weak pointer, drops the loading mark and stores the track if one was built.
 * FileVoice prepares its file on construction, plays it through a platform player, and reads
 * levels from whatever the cache holds.
 */
#include "siri/FileVoice.h"

#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "platform/AudioFiles.h"
#include "platform/Platform.h"
#include "platform/UnifiedLog.h"

namespace irvo {

namespace filevoicedetail {
    void logFileError(
        platform::UnifiedLog& log, std::string_view what, const std::filesystem::path& url,
        const std::string& description)
    {
        log.log(
            "SiriGlass", "file", platform::LogType::error,
            "SiriGlass couldn't " + std::string(what) + " " + url.filename().string() + ": " + description);
    }
}

FileVoice::Tracks::Tracks(platform::Platform& platform)
    : m_platform(platform)
    , m_cache(std::make_shared<Cache>())
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.siri.file", base::QualityOfService::userInitiated))
{
}

FileVoice::Tracks::~Tracks() = default;

void FileVoice::Tracks::prepare(const std::filesystem::path& url)
{
    // A path already cached or in flight is not built twice.
    if (m_cache->tracks.contains(url) || m_cache->loading.contains(url))
        return;
    m_cache->loading.insert(url);
    // The weak pointer lets a result that arrives after Tracks is destroyed be dropped.
    std::weak_ptr<Cache> weak = m_cache;
    m_queue->async([&platform = m_platform, weak, url] {
        auto loaded = VoiceTrack::load(platform.audioFiles, url);
        if (!loaded)
            filevoicedetail::logFileError(platform.unifiedLog, "read", url, loaded.error().message);
        // On failure the loading mark is still erased and no track is stored, so the next prepare
        // tries again.
        std::shared_ptr<const VoiceTrack> track = loaded ? *loaded : nullptr;
        // The cache is changed only on the main loop, never on the queue.
        platform.mainLoop.post([weak, url, track] {
            auto cache = weak.lock();
            if (!cache)
                return;
            cache->loading.erase(url);
            if (track)
                cache->tracks[url] = track;
        });
    });
}

std::shared_ptr<const VoiceTrack> FileVoice::Tracks::track(const std::filesystem::path& url) const
{
    auto it = m_cache->tracks.find(url);
    return it == m_cache->tracks.end() ? nullptr : it->second;
}

bool FileVoice::Tracks::isLoading(const std::filesystem::path& url) const { return m_cache->loading.contains(url); }

void FileVoice::Tracks::waitForBackgroundWork()
{
    // An empty synchronous block returns once all earlier queued work has run.
    m_queue->sync([] {});
}

FileVoice::FileVoice(platform::Platform& platform, Tracks& tracks, std::filesystem::path url, bool muted)
    : m_platform(platform)
    , m_tracks(tracks)
    , m_url(std::move(url))
    , m_muted(muted)
{
    m_tracks.prepare(m_url);
}

FileVoice::~FileVoice() = default;

void FileVoice::play(double delay)
{
    // A muted voice still drives the drop through its levels.
    if (m_muted)
        return;
    auto player = m_platform.audioFiles.makePlayer(m_url);
    if (!player) {
        filevoicedetail::logFileError(m_platform.unifiedLog, "play", m_url, player.error().message);
        return;
    }
    (*player)->prepareToPlay();
    (*player)->play((*player)->deviceCurrentTime() + delay);
    // Assigning releases any earlier player.
    m_player = std::move(*player);
}

SiriGlassLevels FileVoice::levels(double t) const
{
    auto track = m_tracks.track(m_url);
    return track ? track->drive(t).levels : SiriGlassLevels {};
}

} // namespace irvo
