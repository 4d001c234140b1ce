/*
 * Validates and runs two kinds of script command: "video" commands open, pause or resume videos in
 * a simulated browser, and "expect position" checks a media player's playback position against a
 * range. Short app names are mapped to bundle identifiers, and any other name passes through as
 * given. runVideoCommand calls checkVideoCommand first, so it reads its arguments without further
 * bounds checks.
 */
#include "sim/VideoCommands.h"

#include "sim/SimMediaPlayers.h"
#include "sim/SimWebPages.h"

#include <charconv>
#include <map>
#include <optional>

namespace irvo::sim {

namespace video_commands_detail {

    std::string browserOf(const std::string& app)
    {
        // Unknown names are returned unchanged, so a full bundle identifier works as well.
        static const std::map<std::string, std::string> names {
            {"Safari", "com.apple.Safari"},      {"Chrome", "com.google.Chrome"}, {"Arc", "company.thebrowser.Browser"},
            {"Edge", "com.microsoft.edgemac"},   {"Brave", "com.brave.Browser"},  {"Firefox", "org.mozilla.firefox"},
            {"Opera", "com.operasoftware.Opera"}};
        auto it = names.find(app);
        return it == names.end() ? app : it->second;
    }

    std::optional<double> number(const std::string& text)
    {
        double value = 0;
        // from_chars accepts no leading spaces and no plus sign.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Trailing text after the number, such as the "s" in "12s", makes the whole word invalid.
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    std::optional<double> seconds(const std::string& text)
    {
        auto value = number(text);
        // Durations must be positive, so "0" and "-5" are refused.
        return value && *value > 0 ? value : std::nullopt;
    }

    std::string playerOf(const std::string& app)
    {
        // Two short names map to identifiers; any other name passes through unchanged.
        return app == "Spotify" ? "com.spotify.client" : app == "Music" ? "com.apple.Music" : app;
    }

} // namespace video_commands_detail

bool isVideoCommand(const std::vector<std::string>& args)
{
    // "expect" counts as a video command only when its second word is "position".
    return !args.empty() && (args[0] == "video" || (args[0] == "expect" && args.size() > 1 && args[1] == "position"));
}

base::Result<void> checkVideoCommand(const std::vector<std::string>& args)
{
    if (args[0] == "expect") {
        // The form is exactly: expect position APP MIN MAX.
        if (args.size() != 5 || !SimMediaPlayers::isPlayer(video_commands_detail::playerOf(args[2]))
            || !video_commands_detail::number(args[3]) || !video_commands_detail::number(args[4]))
            return base::fail("script.argument", "sim expect position takes Spotify or Music, MIN and MAX seconds");
        return {};
    }
    // A control form has three words and ends in pause or resume.
    const bool control = args.size() == 3 && (args[2] == "pause" || args[2] == "resume");
    const bool open
        = (args.size() == 4 || args.size() == 5) && (args.size() == 4 || video_commands_detail::seconds(args[4]));
    if (args.size() < 3 || (!control && !open))
        return base::fail("script.argument", "sim video takes a browser and \"TITLE\" URL [SECONDS], pause or resume");
    // Both forms have their browser checked, after the short name is mapped.
    if (!SimWebPages::isBrowser(video_commands_detail::browserOf(args[1])))
        return base::fail("script.argument", "\"" + args[1] + "\" is no browser");
    return {};
}

base::Result<void> runVideoCommand(const std::vector<std::string>& args, SimWebPages& pages, SimMediaPlayers& players)
{
    if (auto checked = checkVideoCommand(args); !checked)
        return checked;
    if (args[0] == "expect") {
        const double at = players.status(video_commands_detail::playerOf(args[2])).position;
        // The range is inclusive, so a position of 30 passes with MIN 30 and MAX 40.
        if (at < *video_commands_detail::number(args[3]) || at > *video_commands_detail::number(args[4]))
            return base::fail(
                "script.expect",
                args[2] + " is at " + std::to_string(at) + " s, not within " + args[3] + "…" + args[4]);
        return {};
    }
    const std::string browser = video_commands_detail::browserOf(args[1]);
    if (args.size() == 3)
        return pages.setVideoPlaying(browser, args[2] == "resume");
    auto opened
        = pages.playVideo(browser, args[2], args[3], args.size() == 5 ? *video_commands_detail::seconds(args[4]) : 240);
    if (!opened)
        return std::unexpected(opened.error());
    return {};
}

} // namespace irvo::sim
