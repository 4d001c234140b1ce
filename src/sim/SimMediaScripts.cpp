/*
 * Answers the AppleScripts sent to the simulated players, by exact text comparison against a few
 * known scripts. stateScript builds the same text that answerScript compares with, so a client
 * that sends stateScript's output gets the tab-separated state line. Script errors come back as
 * failures whose code is the AppleScript error number.
 */
#include "sim/SimMediaPlayers.h"

#include <charconv>
#include <cmath>

namespace irvo::sim {

namespace media_scripts_detail {

    constexpr const char* spotifyID = "com.spotify.client";

    // Any bundle ID other than Spotify's is named "Music".
    std::string scriptName(const std::string& bundleID) { return bundleID == spotifyID ? "Spotify" : "Music"; }

    std::string stateWord(SimMediaPlayers::State state)
    {
        switch (state) {
        case SimMediaPlayers::State::playing:
            return "playing";
        case SimMediaPlayers::State::paused:
            return "paused";
        case SimMediaPlayers::State::stopped:
            break;
        }
        return "stopped";
    }

    // Rounds to the nearest millisecond, so 2.5 s gives "2500".
    std::string milliseconds(double seconds) { return std::to_string(std::llround(seconds * 1000)); }

} // namespace media_scripts_detail

std::string SimMediaPlayers::stateScript(const std::string& bundleID)
{
    using namespace media_scripts_detail;
    const bool isSpotify = bundleID == spotifyID;
    // The Spotify script reads the track's id and duration directly, while Music's reads the
    // persistent ID and rounds the duration × 1000.
    return "tell application \"" + scriptName(bundleID) + "\"\n"
        + "    if player state is stopped then return \"stopped\"\n" + "    set t to current track\n"
        + "    return (player state as string) & tab & (name of t) & tab & (artist of t) & tab & "
        + (isSpotify ? "(id of t)" : "(persistent ID of t)") + " & tab & "
        + (isSpotify ? "(duration of t)" : "(round ((duration of t) * 1000))")
        + " & tab & (round (player position * 1000))\n" + "end tell";
}

base::Result<std::string> SimMediaPlayers::answerScript(const std::string& bundleID, const std::string& source)
{
    using namespace media_scripts_detail;
    // A non-player fails with -1708 before any script is compared.
    if (!isPlayer(bundleID))
        return base::fail("-1708", bundleID + " does not understand the script");
    const std::string tell = "tell application \"" + scriptName(bundleID) + "\" to ";
    const auto now = status(bundleID);
    // Only a byte-for-byte copy of stateScript is recognised; any change in spacing falls through
    // to -2741.
    if (source == stateScript(bundleID)) {
        if (now.state == State::stopped || !now.track)
            return std::string("stopped");
        const auto& t = *now.track;
        return stateWord(now.state) + "\t" + t.title + "\t" + t.artist + "\t" + t.id + "\t" + milliseconds(t.duration)
            + "\t" + milliseconds(now.position);
    }
    if (source == tell + "get player state")
        return stateWord(now.state);
    static const std::string setPosition = "set player position to ";
    if (source.starts_with(tell + setPosition)) {
        // The rest of the script must be a number with nothing after it. from_chars rejects "12 "
        // and "abc", and infinities and NaN are refused as well. For example, "...to 42.5" seeks
        // to 42.5 s.
        const std::string number = source.substr(tell.size() + setPosition.size());
        double seconds = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(seconds))
            return base::fail("-2741", "Expected a number");
        // A failed seek, such as one on a stopped player, is reported as -1728 with the seek's
        // message.
        if (auto moved = seek(bundleID, seconds); !moved)
            return base::fail("-1728", moved.error().message);
        return std::string();
    }
    return base::fail("-2741", "The script is not one the player understands");
}

} // namespace irvo::sim
