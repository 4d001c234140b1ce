#pragma once

#include "siri/VoiceTrack.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace irvo::base {
class RunLoop;
class SerialQueue;
}

namespace irvo::platform {
struct Platform;
class AudioPlayer;
}

namespace irvo {

// A voice file for the drop: played (unless muted) and followed by the levels
// of its pre-analysed track. Logs to the unified log, subsystem "SiriGlass",
// category "file". Main thread.
class FileVoice {
public:
    // The tracks of voice files, built in the background once per file and
    // kept for the life of the process (the app makes one). A file that
    // failed is tried again at the next `prepare`. Main thread.
    class Tracks {
    public:
        explicit Tracks(platform::Platform& platform);
        ~Tracks();
        Tracks(const Tracks&) = delete;
        Tracks& operator=(const Tracks&) = delete;

        // Starts building the track of `url` unless it is cached or being built.
        void prepare(const std::filesystem::path& url);
        std::shared_ptr<const VoiceTrack> track(const std::filesystem::path& url) const;
        bool isLoading(const std::filesystem::path& url) const;
        // Waits until the tracks being built are done; their results then wait
        // on the main loop. Tests.
        void waitForBackgroundWork();

    private:
        struct Cache {
            std::map<std::filesystem::path, std::shared_ptr<const VoiceTrack>> tracks;
            std::set<std::filesystem::path> loading;
        };
        platform::Platform& m_platform;
        std::shared_ptr<Cache> m_cache;
        std::unique_ptr<base::SerialQueue> m_queue; // last: joined first
    };

    FileVoice(platform::Platform& platform, Tracks& tracks, std::filesystem::path url, bool muted);
    ~FileVoice();
    FileVoice(const FileVoice&) = delete;
    FileVoice& operator=(const FileVoice&) = delete;

    static void prepare(Tracks& tracks, const std::filesystem::path& url) { tracks.prepare(url); }

    const std::filesystem::path& url() const { return m_url; }
    bool muted() const { return m_muted; }
    // Plays the file `delay` seconds from now, replacing an earlier playback;
    // nothing when muted.
    void play(double delay);
    // The levels of the track at track time `t`; all 0 while it is not built.
    SiriGlassLevels levels(double t) const;

private:
    platform::Platform& m_platform;
    Tracks& m_tracks;
    std::filesystem::path m_url;
    bool m_muted;
    std::unique_ptr<platform::AudioPlayer> m_player;
};

} // namespace irvo
