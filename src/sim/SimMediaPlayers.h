#pragma once

#include "base/Error.h"
#include "base/Signal.h"
#include "platform/EventSystem.h"
#include "sim/SimVendorService.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class Clock;
}

namespace irvo::sim {

class SimAudioHardware;
class SimDistributedNotifications;
class SimWindowServer;
class SimWorkspace;

// The simulated Spotify and Music apps' playback: a queue of tracks, the one
// playing, its position. A playing app sounds through the simulated audio
// hardware; every change is posted as the app's distributed notification
// (texts and numbers) and shown in its window's title ("artist - song" for
// Spotify). Media keys that reach the apps (play/pause, next, previous) act
// on the player that started playing last. Quitting an app forgets its
// state. Main thread only.
class SimMediaPlayers {
public:
    enum class State { stopped, paused, playing };
    struct Track {
        std::string id; // Spotify: "spotify:track:…"; Music: the persistent ID in decimal
        std::string title;
        std::string artist;
        double duration = 200; // seconds
    };
    struct Status {
        State state = State::stopped;
        std::optional<Track> track;
        double position = 0; // seconds, now
    };

    SimMediaPlayers(
        base::Clock& clock, SimWorkspace& workspace, SimAudioHardware& audio,
        SimDistributedNotifications& notifications, SimWindowServer& windowServer);
    ~SimMediaPlayers();
    SimMediaPlayers(const SimMediaPlayers&) = delete;
    SimMediaPlayers& operator=(const SimMediaPlayers&) = delete;

    static bool isPlayer(const std::string& bundleID);
    // Starts a new track in the player (launching it when needed) and puts
    // it next in its queue. Fails for an app that is no player.
    base::Result<Track>
    play(const std::string& bundleID, const std::string& title, const std::string& artist, double duration = 200);
    base::Result<void> pause(const std::string& bundleID);
    base::Result<void> resume(const std::string& bundleID);
    base::Result<void> stop(const std::string& bundleID);
    void togglePlayPause(const std::string& bundleID);
    void next(const std::string& bundleID);
    void previous(const std::string& bundleID);
    Status status(const std::string& bundleID) const;
    // Moves the current track to `seconds` (within the track), as the app's
    // own progress slider does.
    base::Result<void> seek(const std::string& bundleID, double seconds);
    // What the app answers an AppleScript (SimMediaScripts.cpp): the state
    // read ("state<TAB>name<TAB>artist<TAB>id<TAB>length ms<TAB>position ms",
    // or "stopped"), "to set player position to SECONDS" and "to get player
    // state"; any other script fails with the error number -2741.
    base::Result<std::string> answerScript(const std::string& bundleID, const std::string& source);
    // The exact state-reading script the app understands.
    static std::string stateScript(const std::string& bundleID);
    // The player media keys go to: the last one that started playing and
    // still runs.
    std::optional<std::string> front() const;

    // An event that came out of the taps; media keys going down act.
    void receive(const platform::Event& event);
    // The key types of the media keys that reached the apps, in order (key
    // downs and key ups).
    struct MediaKey {
        int keyType = 0;
        bool down = false;
    };
    const std::vector<MediaKey>& mediaKeys() const { return m_keys; }

    // The artwork services' stand-in answers: the embed endpoint ("/oembed"),
    // the store search ("/search") and the covers they name ("/cover/…").
    std::optional<SimVendorService::Reply> artworkReply(const SimVendorService::Request& request) const;
    // A small PNG of one colour, the simulated covers.
    static std::string coverPNG(uint32_t rgb, int side = 300);

private:
    struct Player {
        std::vector<Track> queue;
        size_t current = 0;
        State state = State::stopped;
        double position = 0; // at `since`
        double since = 0; // uptime seconds
        uint32_t window = 0;
    };
    Player* running(const std::string& bundleID);
    double now() const;
    double positionOf(const Player& p) const;
    void setState(const std::string& bundleID, Player& p, State state);
    void changed(const std::string& bundleID, Player& p);

    base::Clock& m_clock;
    SimWorkspace& m_workspace;
    SimAudioHardware& m_audio;
    SimDistributedNotifications& m_notifications;
    SimWindowServer& m_windowServer;
    std::map<std::string, Player> m_players;
    std::optional<std::string> m_front;
    std::vector<MediaKey> m_keys;
    uint64_t m_nextID = 1;
    base::Subscription m_terminated;
};

} // namespace irvo::sim
