/*
 * Recognises, checks and runs the script commands that drive the simulated Spotify and Music
 * players. isMediaCommand decides whether the words after "sim" belong here, and checkMediaCommand
 * validates them when the script is parsed. runMediaCommand repeats that check, maps the app name
 * to a bundle ID and then calls SimMediaPlayers.
 */
#include "sim/MediaCommands.h"

#include "sim/SimMediaPlayers.h"

#include <charconv>
#include <optional>

namespace irvo::sim {

namespace media_commands_detail {

    // Accepts only text that from_chars reads as a number to its very end: "3.5" gives 3.5, while
    // "3.5s" and "" give nothing.
    std::optional<double> seconds(const std::string& text)
    {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    // Maps the two short names to bundle IDs; any other text passes through unchanged, so a bundle
    // ID can be given directly.
    std::string bundleOf(const std::string& app)
    {
        if (app == "Spotify")
            return "com.spotify.client";
        if (app == "Music")
            return "com.apple.Music";
        return app;
    }

} // namespace media_commands_detail

using namespace media_commands_detail;

bool isMediaCommand(const std::vector<std::string>& args)
{
    if (args.empty())
        return false;
    if (args[0] == "playback")
        return true;
    // A "play" whose third word is not a number is a track title, so `play Spotify "Song"` lands
    // here while `play Music 440` stays an audio command.
    return args[0] == "play" && args.size() >= 3 && !seconds(args[2]);
}

// Expects non-empty args whose first word is play or playback, as isMediaCommand ensures.
base::Result<void> checkMediaCommand(const std::vector<std::string>& args)
{
    if (args[0] == "play") {
        // value_or(0) turns an unreadable fifth word into 0, so it fails the same way as a zero or
        // negative duration.
        if (args.size() < 4 || args.size() > 5 || (args.size() == 5 && !(seconds(args[4]).value_or(0) > 0)))
            return base::fail("script.argument", "sim play takes an app, \"TITLE\", \"ARTIST\" and optionally seconds");
    } else if (
        args.size() != 3
        || (args[2] != "pause" && args[2] != "resume" && args[2] != "stop" && args[2] != "next"
            && args[2] != "previous")) {
        return base::fail("script.argument", "sim playback takes an app and pause, resume, stop, next or previous");
    }
    if (!SimMediaPlayers::isPlayer(bundleOf(args[1])))
        return base::fail("script.argument", "\"" + args[1] + "\" is neither Spotify nor Music");
    return {};
}

base::Result<void> runMediaCommand(const std::vector<std::string>& args, SimMediaPlayers& players)
{
    if (auto checked = checkMediaCommand(args); !checked)
        return checked;
    const std::string app = bundleOf(args[1]);
    if (args[0] == "play") {
        // The check has already proved that a fifth word parses, so it is read directly; without
        // one the track lasts 200 seconds.
        auto started = players.play(app, args[2], args[3], args.size() == 5 ? *seconds(args[4]) : 200);
        if (!started)
            return std::unexpected(started.error());
        return {};
    }
    const auto& action = args[2];
    if (action == "pause")
        return players.pause(app);
    if (action == "resume")
        return players.resume(app);
    if (action == "stop")
        return players.stop(app);
    // Next and previous report no result, so these two actions succeed once the check has passed.
    if (action == "next")
        players.next(app);
    else
        players.previous(app);
    return {};
}

} // namespace irvo::sim
