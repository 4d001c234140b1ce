#pragma once

#include "base/Clock.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "base/Value.h"
#include "media/ArtworkCache.h"
#include "platform/Accessibility.h"
#include "ui/Canvas.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace irvo::base {
class SerialQueue;
}
namespace irvo::platform {
struct Platform;
struct RunningApplication;
}

namespace irvo {

class ArtworkLoader;

// The now-playing model of one player application (Spotify, Music or a web
// browser): the track it plays, whether it plays, the cover and the playback
// position, fed by the player's notifications and a short start-up poll.
// Made with `make`, held by a shared_ptr: the observers and timers it starts
// hold it weakly. Main thread only.
class MediaPlayer : public std::enable_shared_from_this<MediaPlayer> {
public:
    // The description of a player, fixed for its life.
    struct Source {
        std::string bundleID;
        std::string notification; // empty for browsers
        std::string idKey;
        std::string durationKey; // milliseconds
        std::optional<std::string> positionKey; // seconds
        bool titleFromWindow = false;
        std::string scriptName;
        bool accessibleSlider = false;
        bool isBrowser = false;

        static Source spotify();
        static Source music();
        // Safari, Chrome, Arc, Edge, Brave, Firefox and Opera, in this order.
        static const std::vector<Source>& browsers();
        // The nine players' sources in the order the island makes them.
        static std::vector<Source> all();
    };

    struct Track {
        std::string id;
        std::string title;
        std::string artist;
        double duration = 0; // seconds; 0: unknown
        bool operator==(const Track&) const = default;
    };

    using UserInfo = base::Dictionary;

    static constexpr int pollCount = 10;
    static constexpr double pollInterval = 2.0;
    static constexpr double pollTolerance = 0.5;
    // How long a window-title read waits for a player that does not answer.
    static constexpr double accessibilityTimeout = 0.25;
    static constexpr const char* logCategory = "ada";

    // The media key codes `press` takes.
    static constexpr int playKey = 16;
    static constexpr int nextKey = 17;
    static constexpr int previousKey = 18;

    // Creates the player and starts its observers and, for an app, its
    // start-up poll. `artwork` may be shared by every player.
    static std::shared_ptr<MediaPlayer>
    make(platform::Platform& platform, Source source, std::shared_ptr<ArtworkLoader> artwork);
    // The nine players with one shared artwork loader, in `Source::all` order.
    static std::vector<std::shared_ptr<MediaPlayer>>
    makeAll(platform::Platform& platform, std::shared_ptr<ArtworkLoader> artwork);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    const Source& source() const { return m_source; }

    // ---- Observed state ----------------------------------------------------------
    base::Property<std::optional<Track>> track;
    base::Property<bool> isPlaying {false};
    base::Property<ui::Bitmap> artwork;
    base::Property<double> position {0};
    base::Property<base::Date> positionDate;
    base::Property<base::Date> lastChange {base::Date {}};

    // The first running application of the source's bundle identifier.
    std::optional<platform::RunningApplication> runningApp() const;
    // The position at `t` in seconds, within 0 … the track's duration.
    double elapsed(base::Date t) const;

    // ---- Commands ---------------------------------------------------------------
    // Toggles the play state at once (the app confirms later) and presses
    // the play/pause media key.
    void playPause();
    // Posts one media key (down, then up) where hardware events enter.
    void press(int keyCode);

    // ---- Progress and seeking (MediaProgress.cpp) --------------------------------
    // Reads the track and position once: a browser from its page's progress
    // slider (off the main thread), an app by the state script when it may
    // be automated without asking. Returns at once; the answer comes later.
    void refreshProgress();
    // Moves playback to `fraction` of the track: the position at once, then
    // the app's progress slider where it has one, else the set-position script.
    void seek(double fraction);
    // The state-reading script of a source.
    static std::string stateScript(const Source& source);
    // Takes the state script's answer as a read does.
    void applyProgress(const std::string& answer);

    // ---- Browsers (MediaBrowser.cpp) ---------------------------------------------
    // One poll of a browser, with whether its audio plays: two playing polls
    // in a row make a track from a window title; silence pauses it and,
    // after ten minutes, forgets it.
    void updateFromBrowser(bool playing);
    // A window title's two sides around its last " - ", after a leading
    // "(N) " counter.
    static std::pair<std::string, std::optional<std::string>> split(const std::string& text);
    // The video identifier of an address on the video site or its short
    // links; none for any other host or an identifier that is not plain.
    static std::optional<std::string> youTubeID(const std::string& url);
    // Letters, digits, "_" and "-", 1 to 64 of them: safe in an address.
    static bool isSafeID(const std::string& part);
    static constexpr const char* videoSiteDomain = "youtube.com";
    static constexpr const char* videoShortHost = "youtu.be";
    static constexpr double browserTimeout = 0.3;
    // A poll's whole Accessibility walk gives up after this; what it did not
    // reach counts as missing.
    static constexpr double browserDeadline = 0.05;
    static constexpr double pausedLimit = 600;
    int playingPolls() const { return m_playingPolls; }

    // ---- For tests and benchmarks ---------------------------------------------
    // Waits for the progress reads and seeks queued so far (their answers
    // then wait on the main loop).
    void settle();
    bool notified() const { return m_notified; }
    bool isPollRunning() const { return m_pollTimer.isValid(); }
    int pollsLeft() const { return m_pollsLeft; }
    const ArtworkCache& artworkCache() const { return m_artworkCache; }
    // The window title's two sides around the first " - " of the first
    // window that has one; none when no title has it or the app cannot be read.
    static std::optional<std::pair<std::string, std::string>> windowTitle(platform::Platform& platform, int32_t pid);
    // Takes a notification's information dictionary as the observer does.
    void apply(const UserInfo& info);
    // The state update that notifications make, for benchmarks.
    void updateForTesting(const Track& track, bool playing, double position) { update(track, playing, position); }
    // What a finished download does with its image.
    void storeArtworkForTesting(const std::string& key, const std::string& trackID, ui::Bitmap image)
    {
        store(key, trackID, std::move(image));
    }

private:
    MediaPlayer(platform::Platform& platform, Source source, std::shared_ptr<ArtworkLoader> artwork);
    void start();
    void observeNotifications();
    void pollUntilNotified();
    void update(const Track& track, bool playing, double position);
    void clear();

    // Artwork.
    void loadArtwork(const Track& track, bool keepCurrent);
    void searchArtwork(const std::string& artist, const std::string& title, const std::string& trackID);
    using ImageURLStep = std::function<void(std::function<void(std::optional<std::string>)>)>;
    void fetch(const std::string& key, const std::string& trackID, ImageURLStep imageURL);
    void store(const std::string& key, const std::string& trackID, ui::Bitmap image);

    // The window title and page address of a browser, within the deadline.
    static std::pair<std::optional<std::string>, std::optional<std::string>>
    browserTitle(platform::Platform& platform, int32_t pid);
    static std::optional<std::string>
    webURL(platform::Platform& platform, platform::AXElement window, base::Duration deadline);

    platform::Platform& m_platform;
    Source m_source;
    std::shared_ptr<ArtworkLoader> m_artworkLoader;
    std::vector<base::Subscription> m_observers;
    ArtworkCache m_artworkCache;
    base::Timer m_pollTimer;
    bool m_notified = false;
    bool m_loggedKeys = false;
    int m_pollsLeft = pollCount;
    int m_playingPolls = 0;
    std::optional<base::Date> m_pausedSince;
    // Seeks, in order ("app.irvo.media"), and the progress reads; made on first use.
    base::SerialQueue& scriptQueue();
    base::SerialQueue& progressQueue();
    std::unique_ptr<base::SerialQueue> m_scriptQueue;
    std::unique_ptr<base::SerialQueue> m_progressQueue;
};

} // namespace irvo
