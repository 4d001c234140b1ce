/*
 * Parses and carries out the "sim download" and "sim airdrop" script commands.
 * checkDownloadCommand validates the whole word list, and runDownloadCommand calls it first, so
 * the run step can dereference the parsed numbers and the browser without checking them again.
 * Each accepted command becomes one call on SimDownloads, or on SimPrivacy for the access switch.
 * A false return from SimDownloads becomes a "sim.download" error.
 */
#include "sim/DownloadCommands.h"

#include "sim/SimDownloads.h"
#include "sim/SimPrivacy.h"

#include <charconv>
#include <optional>

namespace irvo::sim {

namespace download_commands_detail {
    // Accepts only a whole non-negative decimal int64. "12" gives 12, while "", "12x", "-3" and
    // values past the int64 range give none.
    std::optional<int64_t> count(const std::string& text)
    {
        int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < 0)
            return std::nullopt;
        return value;
    }

    std::optional<SimDownloads::Browser> browser(const std::string& name)
    {
        if (name == "safari")
            return SimDownloads::Browser::safari;
        if (name == "chrome")
            return SimDownloads::Browser::chrome;
        if (name == "firefox")
            return SimDownloads::Browser::firefox;
        return std::nullopt;
    }

    base::Result<void> usage()
    {
        return base::fail(
            "script.argument",
            "sim download takes \"start NAME BYTES [safari|chrome|firefox]\", \"progress NAME PERCENT\", "
            "\"finish NAME\", \"cancel NAME\" or \"access on|off\"; sim airdrop takes \"start NAME BYTES\" or \"grow NAME BYTES\"");
    }
}

bool isDownloadCommand(const std::vector<std::string>& args)
{
    return !args.empty() && (args[0] == "download" || args[0] == "airdrop");
}

base::Result<void> checkDownloadCommand(const std::vector<std::string>& args)
{
    namespace detail = download_commands_detail;
    // The access form is matched first because its third word is on or off, not a file name.
    if (args.size() == 3 && args[0] == "download" && args[1] == "access" && (args[2] == "on" || args[2] == "off"))
        return {};
    if (args.size() < 3 || !SimDownloads::isFileName(args[2]))
        return detail::usage();
    const auto& what = args[1];
    if (args[0] == "download") {
        if ((what == "finish" || what == "cancel") && args.size() == 3)
            return {};
        if (what == "progress" && args.size() == 4 && detail::count(args[3]) && *detail::count(args[3]) <= 100)
            return {};
        // With only three words an empty string is parsed, which gives none, so a start without
        // BYTES is refused.
        if (what == "start" && detail::count(args.size() > 3 ? args[3] : "")
            && (args.size() == 4 || (args.size() == 5 && detail::browser(args[4]))))
            return {};
        return detail::usage();
    }
    // Any first word other than download reaches here and is checked as airdrop, so only start and
    // grow with BYTES pass.
    if ((what == "start" || what == "grow") && args.size() == 4 && detail::count(args[3]))
        return {};
    return detail::usage();
}

base::Result<void>
runDownloadCommand(const std::vector<std::string>& args, SimDownloads& downloads, SimPrivacy& privacy)
{
    namespace detail = download_commands_detail;
    if (auto checked = checkDownloadCommand(args); !checked)
        return checked;
    if (args[1] == "access") {
        privacy.setDownloadsFolder(args[2] == "on");
        return {};
    }
    const auto& what = args[1];
    const auto& name = args[2];
    bool ok = false;
    if (args[0] == "airdrop") {
        const int64_t bytes = *detail::count(args[3]);
        ok = what == "start" ? downloads.startAirDrop(name, bytes) : downloads.growAirDrop(name, bytes);
    } else if (what == "start") {
        ok = downloads.startDownload(
            name, *detail::count(args[3]),
            args.size() == 5 ? *detail::browser(args[4]) : SimDownloads::Browser::safari);
    } else if (what == "progress") {
        // The check capped PERCENT at 100, so the int cast keeps the value.
        ok = downloads.setPercent(name, int(*detail::count(args[3])));
    } else if (what == "finish") {
        ok = downloads.finishDownload(name);
    } else {
        ok = downloads.cancelDownload(name);
    }
    if (!ok)
        return base::fail("sim.download", "sim " + args[0] + " " + what + " failed for \"" + name + "\"");
    return {};
}

} // namespace irvo::sim
