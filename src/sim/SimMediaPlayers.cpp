#include "sim/SimMediaPlayers.h"

#include "base/Clock.h"
#include "base/Json.h"
#include "platform/SystemDefinedEvent.h"
#include "sim/SimAudioHardware.h"
#include "sim/SimSystemServices.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

#include <zlib.h>

#include <cctype>
#include <cmath>
#include <functional>

namespace irvo::sim {

namespace media_players_detail {

    constexpr const char* spotify = "com.spotify.client";
    constexpr const char* music = "com.apple.Music";

    // Gives the capitalised word posted as "Player State". The stopped case falls through to
    // "Stopped".
    const char* stateText(SimMediaPlayers::State state)
    {
        switch (state) {
        case SimMediaPlayers::State::playing:
            return "Playing";
        case SimMediaPlayers::State::paused:
            return "Paused";
        case SimMediaPlayers::State::stopped:
            break;
        }
        return "Stopped";
    }

    // Each app has a tone of its own, so a test can tell them apart at the output.
    TestSignal toneOf(const std::string& bundleID)
    {
        // Spotify sounds at 660 with level 0.25, and every other bundle ID at 440 with level 0.3.
        return bundleID == spotify ? TestSignal {TestSignal::Kind::sine, 660, 0.25f}
                                   : TestSignal {TestSignal::Kind::sine, 440, 0.3f};
    }

    // Writes one PNG chunk: the data length as four big-endian bytes (the type is not counted),
    // then the type and the data, then the zlib CRC-32 of type plus data, also big-endian. IEND,
    // for example, is a zero length, "IEND" and its CRC.
    void appendChunk(std::string& png, const char* type, const std::string& data)
    {
        const uint32_t n = uint32_t(data.size());
        for (int shift : {24, 16, 8, 0})
            png += char((n >> shift) & 0xFF);
        // Exactly four characters are taken from type, so it must hold at least four.
        std::string body = std::string(type, 4) + data;
        png += body;
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
        for (int shift : {24, 16, 8, 0})
            png += char((crc >> shift) & 0xFF);
    }

    // Most significant byte first, so 300 becomes 00 00 01 2C.
    std::string bigEndian(uint32_t v)
    {
        return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    }

    uint32_t colourOf(const std::string& text)
    {
        // Bright enough to read as a cover on the island's black.
        const uint32_t h = uint32_t(std::hash<std::string> {}(text));
        // The mask clears bit 6 of each channel and the OR sets it, so every channel ends up
        // between 0x40 and 0xFF. For example, hash bits 0x123456 give 0x527456. The colour depends
        // only on the text, so the same path always gets the same cover within a run.
        return 0x404040u | (h & 0xBFBFBFu);
    }

} // namespace media_players_detail

using namespace media_players_detail;

SimMediaPlayers::SimMediaPlayers(
    base::Clock& clock, SimWorkspace& workspace, SimAudioHardware& audio, SimDistributedNotifications& notifications,
    SimWindowServer& windowServer)
    : m_clock(clock)
    , m_workspace(workspace)
    , m_audio(audio)
    , m_notifications(notifications)
    , m_windowServer(windowServer)
{
    // erase returns the number of entries removed, so m_front is compared only when this app
    // actually had a player, and it is cleared only if it named that app.
    m_terminated = m_workspace.didTerminateApplication().connect([this](const platform::RunningApplication& app) {
        if (app.bundleIdentifier && m_players.erase(*app.bundleIdentifier) && m_front == app.bundleIdentifier)
            m_front.reset();
    });
}

SimMediaPlayers::~SimMediaPlayers() = default;

bool SimMediaPlayers::isPlayer(const std::string& bundleID) { return bundleID == spotify || bundleID == music; }

double SimMediaPlayers::now() const { return base::toSeconds(m_clock.uptime()); }

// The stored position holds at `since`, and only a playing player adds the time elapsed since
// then. The result is capped at the current track's length. For example, position 10, since 100
// and now 130 while playing give 40, or 30 if the track lasts 30 s.
double SimMediaPlayers::positionOf(const Player& p) const
{
    double at = p.position + (p.state == State::playing ? now() - p.since : 0);
    if (!p.queue.empty())
        at = std::min(at, p.queue[p.current].duration);
    return at;
}

// Needs both a running process and an existing player record, so an app launched but never played
// gets nullptr.
SimMediaPlayers::Player* SimMediaPlayers::running(const std::string& bundleID)
{
    if (!m_workspace.pid(bundleID))
        return nullptr;
    auto it = m_players.find(bundleID);
    return it == m_players.end() ? nullptr : &it->second;
}

base::Result<SimMediaPlayers::Track>
SimMediaPlayers::play(const std::string& bundleID, const std::string& title, const std::string& artist, double duration)
{
    if (!isPlayer(bundleID))
        return base::fail("media.player", bundleID + " plays no music here");
    if (!m_workspace.pid(bundleID))
        m_workspace.launch(bundleID);
    // operator[] creates the player record on first use.
    auto& p = m_players[bundleID];
    // A duration of zero or less falls back to 200 seconds.
    Track track {"", title, artist, duration > 0 ? duration : 200};
    // One counter is shared by both apps, so IDs are never reused across them.
    const uint64_t n = m_nextID++;
    // Spotify names tracks by a URI of 22 letters and digits; Music by a number.
    if (bundleID == spotify) {
        static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::string code;
        // Mixing in n gives the same song a different ID each time it is played. Each of the 22
        // steps picks one of the 62 digits from the seed's upper bits and then advances the seed.
        uint64_t seed = std::hash<std::string> {}(artist + "|" + title) ^ (n * 0x9E3779B97F4A7C15ull);
        for (int i = 0; i < 22; ++i, seed = seed * 6364136223846793005ull + 1442695040888963407ull)
            code += digits[(seed >> 33) % 62];
        track.id = "spotify:track:" + code;
    } else {
        // n = 1 gives "1001". changed later parses this decimal back with stoll.
        track.id = std::to_string(1000 + n);
    }
    // The new track goes right after the current one. For example, queue [A, B] with current 0
    // becomes [A, new, B] with current 1.
    const size_t at = p.queue.empty() ? 0 : p.current + 1;
    p.queue.insert(p.queue.begin() + long(at), track);
    p.current = at;
    p.position = 0;
    setState(bundleID, p, State::playing);
    return track;
}

base::Result<void> SimMediaPlayers::pause(const std::string& bundleID)
{
    auto* p = running(bundleID);
    // Pausing a player that is already paused still goes through setState and posts the
    // notification again.
    if (!p || p->queue.empty())
        return base::fail("media.player", bundleID + " has nothing to pause");
    setState(bundleID, *p, State::paused);
    return {};
}

base::Result<void> SimMediaPlayers::resume(const std::string& bundleID)
{
    auto* p = running(bundleID);
    if (!p || p->queue.empty())
        return base::fail("media.player", bundleID + " has nothing to play");
    setState(bundleID, *p, State::playing);
    return {};
}

base::Result<void> SimMediaPlayers::stop(const std::string& bundleID)
{
    auto* p = running(bundleID);
    if (!p)
        return base::fail("media.player", bundleID + " is not playing");
    // stop keeps the queue and only rewinds, so resume later restarts the current track from 0.
    p->position = 0;
    setState(bundleID, *p, State::stopped);
    return {};
}

void SimMediaPlayers::togglePlayPause(const std::string& bundleID)
{
    auto* p = running(bundleID);
    if (!p || p->queue.empty())
        return;
    // A stopped player counts as not playing, so toggling it starts playback.
    setState(bundleID, *p, p->state == State::playing ? State::paused : State::playing);
}

void SimMediaPlayers::next(const std::string& bundleID)
{
    auto* p = running(bundleID);
    if (!p || p->queue.empty())
        return;
    // Wraps around: in a queue of 3, the track after index 2 is index 0.
    p->current = (p->current + 1) % p->queue.size();
    p->position = 0;
    setState(bundleID, *p, State::playing);
}

void SimMediaPlayers::previous(const std::string& bundleID)
{
    auto* p = running(bundleID);
    if (!p || p->queue.empty())
        return;
    // As players do: a track well under way starts over first.
    if (positionOf(*p) < 3 && p->current > 0)
        --p->current;
    p->position = 0;
    setState(bundleID, *p, State::playing);
}

SimMediaPlayers::Status SimMediaPlayers::status(const std::string& bundleID) const
{
    auto it = m_players.find(bundleID);
    // Does not require the app to be running. With no player or an empty queue it gives the
    // default: stopped, no track, position 0.
    if (it == m_players.end() || it->second.queue.empty())
        return {};
    const auto& p = it->second;
    return {p.state, p.state == State::stopped ? std::nullopt : std::optional(p.queue[p.current]), positionOf(p)};
}

base::Result<void> SimMediaPlayers::seek(const std::string& bundleID, double seconds)
{
    auto* p = running(bundleID);
    if (!p || p->queue.empty() || p->state == State::stopped)
        return base::fail("media.player", bundleID + " has nothing to seek");
    // Clamped to the current track. With a 200 s track, 250 becomes 200 and -5 becomes 0.
    p->position = std::clamp(seconds, 0.0, p->queue[p->current].duration);
    p->since = now();
    // Calls changed rather than setState, so the state and the audio output stay as they were.
    changed(bundleID, *p);
    return {};
}

std::optional<std::string> SimMediaPlayers::front() const
{
    // m_front can outlive the app's process, but it only counts while the app still has a pid.
    if (m_front && m_workspace.pid(*m_front))
        return m_front;
    return std::nullopt;
}

void SimMediaPlayers::setState(const std::string& bundleID, Player& p, State state)
{
    // Freezes the position at the old state's rate before switching. For example, playing from 0
    // since 100 and paused at 130 stores 30 with since 130, and positionOf then keeps returning
    // 30.
    p.position = positionOf(p);
    p.since = now();
    p.state = state;
    if (state == State::playing)
        m_front = bundleID;
    // Audio is routed only while the app has a process; the player state changes either way.
    if (auto pid = m_workspace.pid(bundleID))
        m_audio.setRunningOutput(*pid, state == State::playing, toneOf(bundleID));
    changed(bundleID, p);
}

void SimMediaPlayers::changed(const std::string& bundleID, Player& p)
{
    const auto pid = m_workspace.pid(bundleID);
    // A stopped player or an empty queue posts no track details.
    const Track* track = p.state == State::stopped || p.queue.empty() ? nullptr : &p.queue[p.current];
    const std::string name = bundleID == spotify ? "Spotify" : "Music";
    std::string title = name;
    if (bundleID == spotify && track && p.state == State::playing)
        title = track->artist + " - " + track->title;
    if (pid) {
        // A window ID of 0 means none has been made yet. The window is created on the first change
        // that finds a process, and later changes only retitle it.
        if (!p.window)
            p.window = m_windowServer.addAppWindow(*pid, title, platform::Rect(160, 520, 640, 360));
        else
            m_windowServer.setTitle(p.window, title);
    }

    platform::DistributedNotifications::UserInfo info {{"Player State", base::Value(stateText(p.state))}};
    if (track) {
        info["Name"] = base::Value(track->title);
        info["Artist"] = base::Value(track->artist);
        info["Album"] = base::Value(std::string("Irvo Sessions"));
        // The track length in milliseconds, so 200.4 s becomes 200400.
        const auto ms = int64_t(std::llround(track->duration * 1000));
        if (bundleID == spotify) {
            info["Track ID"] = base::Value(track->id);
            info["Duration"] = base::Value(ms);
            // Spotify's position is posted in seconds as a double, unlike the lengths, which are
            // in milliseconds.
            info["Playback Position"] = base::Value(positionOf(p));
        } else {
            // The decimal ID built in play parses back into the number posted here.
            info["PersistentID"] = base::Value(int64_t(std::stoll(track->id)));
            info["Total Time"] = base::Value(ms);
        }
    }
    m_notifications.post(
        bundleID == spotify ? "com.spotify.client.PlaybackStateChanged" : "com.apple.Music.playerInfo", info);
}

void SimMediaPlayers::receive(const platform::Event& event)
{
    // Only auxiliary control-button events for play, next or previous go on.
    auto key = platform::SystemDefinedEvent::from(event);
    if (!key || key->subtype != platform::SystemDefinedEvent::auxControlButtons)
        return;
    const int type = key->keyType();
    if (type != platform::MediaKeyType::play && type != platform::MediaKeyType::next
        && type != platform::MediaKeyType::previous)
        return;
    const bool down = key->keyState() == platform::SystemDefinedEvent::keyDown;
    // Key downs and key ups are both recorded, even when no player would act on them.
    m_keys.push_back({type, down});
    auto player = front();
    // Only a key going down acts, and only while some player is front.
    if (!down || !player)
        return;
    if (type == platform::MediaKeyType::play)
        togglePlayPause(*player);
    else if (type == platform::MediaKeyType::next)
        next(*player);
    else
        previous(*player);
}

// ---- Artwork stand-in -----------------------------------------------------------------

std::string SimMediaPlayers::coverPNG(uint32_t rgb, int side)
{
    // Raw image rows: each one starts with one filter byte, then `side` RGB triples. The size is
    // side × (3 × side + 1), so a side of 300 gives 270,300 bytes.
    std::string raw;
    raw.reserve(size_t(side) * (size_t(side) * 3 + 1));
    for (int y = 0; y < side; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < side; ++x) {
            // A soft diagonal shade, so a cover is not one flat colour.
            const double shade = 0.75 + 0.25 * double(x + y) / double(2 * side);
            for (int shift : {16, 8, 0})
                raw += char(int(double((rgb >> shift) & 0xFF) * shade));
        }
    }
    // compressBound gives the worst-case size. compress writes the real size back into `size`, and
    // the resize trims to it.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(
        reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    // The eight-byte PNG signature comes first. The header chunk holds the width, the height and
    // five further header bytes, followed by the image data and the empty end chunk.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", bigEndian(uint32_t(side)) + bigEndian(uint32_t(side)) + std::string("\x08\x02\0\0\0", 5));
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

std::optional<SimVendorService::Reply> SimMediaPlayers::artworkReply(const SimVendorService::Request& request) const
{
    auto host = request.headers.find("Host");
    const std::string origin = "https://" + (host == request.headers.end() ? std::string() : host->second);
    if (request.path == "/oembed") {
        auto url = request.query.find("url");
        if (url == request.query.end())
            return SimVendorService::Reply {400, R"({"error":"url"})"};
        // Without a slash, rfind returns npos, npos + 1 wraps to 0 and the whole url becomes the
        // id. For example, ".../track/abc" gives "abc" and then origin/cover/abc/640x640.png.
        const auto slash = url->second.rfind('/');
        const std::string id = url->second.substr(slash + 1);
        return SimVendorService::Reply {
            200, base::Json {{"thumbnail_url", origin + "/cover/" + id + "/640x640.png"}}.dump()};
    }
    if (request.path == "/search") {
        auto term = request.query.find("term");
        if (term == request.query.end())
            return SimVendorService::Reply {200, R"({"resultCount":0,"results":[]})"};
        std::string code;
        // Each character that is not a letter or digit becomes '-', so "Daft Punk" gives
        // "Daft-Punk".
        for (char c : term->second)
            code += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        return SimVendorService::Reply {
            200,
            R"({"resultCount":1,"results":[{"artworkUrl100":")" + origin + "/cover/" + code + R"(/100x100bb.png"}]})"};
    }
    // Cover paths and thumbnail paths ending in .jpg all get a PNG marked image/png, coloured by
    // the whole path.
    if (request.path.starts_with("/cover/")
        || (request.path.starts_with("/vi/") && request.path.ends_with("/mqdefault.jpg")))
        return SimVendorService::Reply {200, coverPNG(colourOf(request.path)), "image/png"};
    return std::nullopt;
}

} // namespace irvo::sim
