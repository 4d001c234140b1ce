/*
 * Tracks one media source's current track, play state, position and cover. A non-browser player
 * learns these from its app's distributed notifications. Until the first one arrives, a repeating
 * poll guesses a track from audio activity and window titles instead. A browser player only drops
 * its track here when the browser quits. Position is stored with the time it was taken, and
 * elapsed() extrapolates from the two. A player must be made through make(), which owns it in a
 * shared_ptr before start() gives weak references to callbacks.
 */
#include "media/MediaPlayer.h"

#include "app/SupportLog.h"
#include "audio/AudioApp.h"
#include "audio/AudioProcess.h"
#include "base/SerialQueue.h"
#include "media/ArtworkLoader.h"
#include "platform/Accessibility.h"
#include "platform/DistributedNotifications.h"
#include "platform/EventSystem.h"
#include "platform/Platform.h"
#include "platform/SystemDefinedEvent.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <charconv>

namespace irvo {

// ---- Sources ------------------------------------------------------------------------

MediaPlayer::Source MediaPlayer::Source::spotify()
{
    // Spotify's notification names a position key, so its reported position is used as given.
    return {
        "com.spotify.client",
        "com.spotify.client.PlaybackStateChanged",
        "Track ID",
        "Duration",
        "Playback Position",
        true,
        "Spotify",
        false,
        false};
}

MediaPlayer::Source MediaPlayer::Source::music()
{
    // Music names no position key, so apply() extrapolates the position for the same track and
    // starts a new one at zero.
    return {
        "com.apple.Music",
        "com.apple.Music.playerInfo",
        "PersistentID",
        "Total Time",
        std::nullopt,
        false,
        "Music",
        true,
        false};
}

const std::vector<MediaPlayer::Source>& MediaPlayer::Source::browsers()
{
    // Built once on first use; the browser entries carry only a bundle ID, with empty notification
    // and keys.
    static const std::vector<Source> list = [] {
        std::vector<Source> out;
        for (const char* id :
             {"com.apple.Safari", "com.google.Chrome", "company.thebrowser.Browser", "com.microsoft.edgemac",
              "com.brave.Browser", "org.mozilla.firefox", "com.operasoftware.Opera"})
            out.push_back({id, "", "", "", std::nullopt, false, "", false, true});
        return out;
    }();
    return list;
}

std::vector<MediaPlayer::Source> MediaPlayer::Source::all()
{
    // Spotify and Music come first, then the browsers in list order; each call builds a fresh
    // copy.
    std::vector<Source> out {spotify(), music()};
    out.insert(out.end(), browsers().begin(), browsers().end());
    return out;
}

// ---- Creation -----------------------------------------------------------------------

MediaPlayer::MediaPlayer(platform::Platform& platform, Source source, std::shared_ptr<ArtworkLoader> artwork)
    : positionDate(platform.clock.now())
    , m_platform(platform)
    , m_source(std::move(source))
    , m_artworkLoader(std::move(artwork))
{
}

// The queues finish what they hold before the player's state goes.
MediaPlayer::~MediaPlayer()
{
    // The script queue is reset first, then the progress queue, and both go before the other
    // members are destroyed.
    m_scriptQueue.reset();
    m_progressQueue.reset();
}

void MediaPlayer::settle()
{
    // Waiting for an empty block returns only after everything queued before it has run.
    for (auto* queue : {m_progressQueue.get(), m_scriptQueue.get()})
        if (queue)
            queue->sync([] {});
}

std::shared_ptr<MediaPlayer>
MediaPlayer::make(platform::Platform& platform, Source source, std::shared_ptr<ArtworkLoader> artwork)
{
    // Owned by a shared_ptr before start() runs, because weak_from_this() is empty until then and
    // every callback would find no player.
    std::shared_ptr<MediaPlayer> player(new MediaPlayer(platform, std::move(source), std::move(artwork)));
    player->start();
    return player;
}

std::vector<std::shared_ptr<MediaPlayer>>
MediaPlayer::makeAll(platform::Platform& platform, std::shared_ptr<ArtworkLoader> artwork)
{
    std::vector<std::shared_ptr<MediaPlayer>> players;
    for (auto& source : Source::all())
        players.push_back(make(platform, std::move(source), artwork));
    return players;
}

void MediaPlayer::start()
{
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    if (!m_source.isBrowser)
        observeNotifications();
    // Every player, browser or not, drops its track when its app quits.
    m_observers.push_back(
        m_platform.workspace.didTerminateApplication().connect([weak](const platform::RunningApplication& app) {
            auto self = weak.lock();
            if (self && app.bundleIdentifier == self->m_source.bundleID)
                self->clear();
        }));
    if (m_source.isBrowser)
        return;
    // The poll repeats until the first notification or until its count runs out, and the first
    // poll runs now rather than one interval later.
    m_pollTimer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(pollInterval), true,
        [weak] {
            if (auto self = weak.lock())
                self->pollUntilNotified();
        },
        base::seconds(pollTolerance));
    pollUntilNotified();
    if (runningApp())
        refreshProgress();
}

std::optional<platform::RunningApplication> MediaPlayer::runningApp() const
{
    for (auto& app : m_platform.workspace.runningApplications())
        if (app.bundleIdentifier == m_source.bundleID)
            return app;
    return std::nullopt;
}

// ---- State --------------------------------------------------------------------------

void MediaPlayer::update(const Track& newTrack, bool playing, double newPosition)
{
    const auto& current = track.peek();
    // Only a changed track reloads the cover, while play state, position and both dates are set on
    // every call.
    if (!current || *current != newTrack) {
        // The poll's placeholder keeps its cover while the real track's loads.
        const bool keepCurrent = current && current->id.empty() && current->title == newTrack.title;
        track.set(newTrack);
        loadArtwork(newTrack, keepCurrent);
    }
    isPlaying.set(playing);
    const auto now = m_platform.clock.now();
    position.set(newPosition);
    positionDate.set(now);
    lastChange.set(now);
}

void MediaPlayer::clear()
{
    m_playingPolls = 0;
    m_pausedSince.reset();
    track.set(std::nullopt);
    isPlaying.set(false);
    artwork.set(ui::Bitmap());
    position.set(0);
}

// Position 10 s, playing, taken 2.5 s ago, gives 12.5, capped at the track's duration; a duration
// of 0 caps it at 0.
double MediaPlayer::elapsed(base::Date t) const
{
    double v = position.get();
    if (isPlaying.get())
        v += base::toSeconds(t - positionDate.get());
    const double c = v <= 0 ? 0 : v;
    if (const auto& current = track.get())
        return std::min(c, current->duration);
    return std::min(c, v);
}

// ---- Notifications ------------------------------------------------------------------

namespace media_player_detail {

    const std::string* text(const MediaPlayer::UserInfo& info, const std::string& key)
    {
        auto it = info.find(key);
        return it == info.end() ? nullptr : it->second.as<std::string>();
    }

    std::optional<double> number(const MediaPlayer::UserInfo& info, const std::string& key)
    {
        // Integers and doubles both count; any other type gives none.
        auto it = info.find(key);
        if (it == info.end())
            return std::nullopt;
        if (const auto* i = it->second.as<int64_t>())
            return double(*i);
        if (const auto* d = it->second.as<double>())
            return *d;
        return std::nullopt;
    }

    // A value as text: a text unchanged, a number in decimal; none for the rest.
    std::optional<std::string> textForm(const base::Value& value)
    {
        if (const auto* s = value.as<std::string>())
            return *s;
        if (const auto* i = value.as<int64_t>())
            return std::to_string(*i);
        if (const auto* d = value.as<double>()) {
            char buffer[32];
            // to_chars writes the shortest text that reads back as the same double, so 2.5 gives
            // "2.5".
            auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *d);
            if (error == std::errc())
                return std::string(buffer, end);
        }
        if (const auto* b = value.as<bool>())
            return std::string(*b ? "1" : "0");
        return std::nullopt;
    }

    const std::string* firstText(const MediaPlayer::UserInfo& info, std::initializer_list<const char*> keys)
    {
        // Keys are tried in the order given, and the first that holds text wins.
        for (const char* key : keys)
            if (const auto* found = text(info, key))
                return found;
        return nullptr;
    }

} // namespace media_player_detail

void MediaPlayer::observeNotifications()
{
    std::weak_ptr<MediaPlayer> weak = weak_from_this();
    m_observers.push_back(
        m_platform.distributedNotifications.observeWithInfo(m_source.notification, [weak](const UserInfo& info) {
            if (auto self = weak.lock())
                self->apply(info);
        }));
}

void MediaPlayer::apply(const UserInfo& info)
{
    using namespace media_player_detail;
    // Any notification, even one that changes nothing, stops the start-up poll at its next tick.
    m_notified = true;
    const std::string* state = text(info, "Player State");
    const bool playing = state && *state == "Playing";

    // Only the first notification with more than one entry is logged, and only its key names.
    if (!m_loggedKeys && info.size() > 1) {
        m_loggedKeys = true;
        std::string line = m_source.bundleID + " bildirimi: ";
        bool first = true;
        for (const auto& [key, value] : info) { // a std::map: already in ascending order
            line += (first ? "" : ", ") + key;
            first = false;
        }
        SupportLog::log(logCategory, line);
    }

    const std::string* title = firstText(info, {"Name", "Stream Title", "Display Line 0"});
    if (state && *state == "Stopped") {
        clear();
        return;
    }

    std::string id;
    // The ID is the ID key's value in text form, so 42 gives "42". Without it the title is used,
    // and without either only the state is applied.
    if (auto it = info.find(m_source.idKey); it != info.end() && textForm(it->second)) {
        id = *textForm(it->second);
    } else if (!title) {
        // Only the state is known: it applies to the track as it stands.
        Track same;
        if (const auto& current = track.peek()) {
            same = *current;
        } else {
            auto app = runningApp();
            // With no track yet, a track keyed "<bundle ID>:?" is made, titled with the app's
            // name.
            same = {m_source.bundleID + ":?", app && app->localizedName ? *app->localizedName : "", "", 0};
        }
        update(same, playing, elapsed(m_platform.clock.now()));
        return;
    } else {
        id = *title;
    }
    // IDs not starting with "spotify:" get the bundle ID in front, so title "X" from Music becomes
    // "com.apple.Music:X"; loadArtwork relies on the kept "spotify:" form.
    if (!id.starts_with("spotify:"))
        id = m_source.bundleID + ":" + id;

    // The duration is divided by 1000; a missing one gives 0, which caps elapsed() at 0.
    const double duration = number(info, m_source.durationKey).value_or(0) / 1000;
    const std::string* artist = firstText(info, {"Artist", "Display Line 1"});
    double at = 0;
    if (auto reported = m_source.positionKey ? number(info, *m_source.positionKey) : std::nullopt)
        at = *reported;
    else if (track.peek() && track.peek()->id == id)
        at = elapsed(m_platform.clock.now());
    update({id, title ? *title : "", artist ? *artist : "", duration}, playing, at);
}

// ---- Start-up poll ------------------------------------------------------------------

void MediaPlayer::pollUntilNotified()
{
    // Decremented before the check: with N polls left, N more polls do work and the next one stops
    // the timer.
    --m_pollsLeft;
    if (m_notified || m_pollsLeft < 0) {
        m_pollTimer.invalidate();
        return;
    }
    auto app = runningApp();
    if (!app)
        return;
    const auto apps = AudioApp::group(AudioProcess::all(m_platform.audio, m_platform.workspace), m_platform.workspace);
    auto audio = std::ranges::find_if(apps, [&](const AudioApp& a) { return a.id == m_source.bundleID; });
    if (audio != apps.end() && audio->isPlaying) {
        std::optional<std::pair<std::string, std::string>> fromWindow;
        if (m_source.titleFromWindow)
            fromWindow = windowTitle(m_platform, app->processIdentifier);
        // The poll's track has an empty ID; window title "A - B" gives artist "A" and title "B",
        // otherwise the app's name is the title.
        Track placeholder {
            "", fromWindow ? fromWindow->second : app->localizedName.value_or(""), fromWindow ? fromWindow->first : "",
            0};
        // Only a changed guess clears the cover and searches, with an empty track ID so the result
        // shows while this track is current.
        if (track.peek() != placeholder) {
            track.set(placeholder);
            artwork.set(ui::Bitmap());
            if (fromWindow)
                searchArtwork(placeholder.artist, placeholder.title, "");
        }
        if (!isPlaying.peek()) {
            isPlaying.set(true);
            lastChange.set(m_platform.clock.now());
        }
        return;
    }
    // Silence pauses only the poll's own track, because notification IDs are never empty.
    if (track.peek() && track.peek()->id.empty() && isPlaying.peek()) {
        isPlaying.set(false);
        lastChange.set(m_platform.clock.now());
    }
}

std::optional<std::pair<std::string, std::string>> MediaPlayer::windowTitle(platform::Platform& platform, int32_t pid)
{
    auto& ax = platform.accessibility;
    const auto element = ax.application(pid);
    // A player that hangs must not hold up the main thread for long.
    ax.setMessagingTimeout(element, accessibilityTimeout);
    auto windows = ax.copyElements(element, "AXWindows");
    if (!windows)
        return std::nullopt;
    // The first window with " - " in its title wins, split at the first one: "A - B - C" gives "A"
    // and "B - C".
    for (const auto& window : *windows) {
        ax.setMessagingTimeout(window, accessibilityTimeout); // each element has its own
        auto title = ax.copyAttribute(window, "AXTitle");
        if (!title)
            continue;
        const auto* text = std::get_if<std::string>(&*title);
        if (!text)
            continue;
        if (auto at = text->find(" - "); at != std::string::npos)
            return std::pair(text->substr(0, at), text->substr(at + 3));
    }
    return std::nullopt;
}

// ---- Commands -----------------------------------------------------------------------

void MediaPlayer::playPause()
{
    const auto now = m_platform.clock.now();
    // The position is frozen at its elapsed value before the flip, so extrapolation restarts from
    // now either way.
    const double at = elapsed(now);
    position.set(at);
    positionDate.set(now);
    // Every toggle notifies, even one that only flips the value back.
    isPlaying.assign(!isPlaying.peek());
    press(playKey);
}

void MediaPlayer::press(int keyCode)
{
    // Where hardware keys enter, without the app's own mark: the system sends
    // them on to whichever player takes media keys.
    m_platform.events.post(platform::TapLocation::hid, platform::SystemDefinedEvent::mediaKey(keyCode, true));
    // A key-down and a key-up make one full press.
    m_platform.events.post(platform::TapLocation::hid, platform::SystemDefinedEvent::mediaKey(keyCode, false));
}

} // namespace irvo
