/*
 * Parses and runs line-based scripts whose commands drive the simulated Mac. Each line is stripped
 * of its comment, split into words and checked at parse time, so a bad line anywhere fails before
 * anything runs. runScript later executes the stored commands in order as a coroutine. Verbs other
 * than the built-in wait and quit come from a ScriptCommands table that holds a check and a run
 * function for each verb. forMac fills that table with the single "sim" verb, which dispatches to
 * the command families by their leading words.
 */
#include "sim/Script.h"

#include "sim/AudioCommands.h"
#include "sim/ClipboardCommands.h"
#include "sim/DisplayCommands.h"
#include "sim/DockCommands.h"
#include "sim/DownloadCommands.h"
#include "sim/Mac.h"
#include "sim/MediaCommands.h"
#include "sim/PointerCommands.h"
#include "sim/PowerCommands.h"
#include "sim/SiriCommands.h"
#include "sim/ScrollCommands.h"
#include "sim/SupportCommands.h"
#include "sim/VendorCommands.h"
#include "sim/VideoCommands.h"
#include "sim/WindowCommands.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace irvo::sim {

namespace {
    // Splits on whitespace; a double-quoted stretch becomes one word without its quotes, and
    // inside it a backslash takes the next character literally. So `say "a b" c` gives say, a b
    // and c, and "" gives an empty word; an unclosed quote runs to the end of the line.
    std::vector<std::string> splitWords(std::string_view line)
    {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
                ++i;
            if (i >= line.size())
                break;
            std::string word;
            if (line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (line[i] == '\\' && i + 1 < line.size())
                        ++i;
                    word += line[i++];
                }
                // Steps past the closing quote.
                ++i;
            } else {
                while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                    word += line[i++];
            }
            words.push_back(std::move(word));
        }
        return words;
    }

    // A wait longer than this is a typing error, and would overflow the clock
    // not far above.
    constexpr double longestWait = 86400; // a day

    std::optional<double> parseSeconds(const std::string& s)
    {
        double v = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The negated range test also rejects NaN, which fails every comparison.
        if (ec != std::errc() || end != s.data() + s.size() || !(v >= 0 && v <= longestWait))
            return std::nullopt;
        return v;
    }

    // A "#" outside a quoted text starts a comment.
    std::string_view withoutComment(std::string_view line)
    {
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                // Skips the escaped character, so an escaped quote does not end the quoted text.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '#') {
                // For example, `say "a # b" # note` keeps `say "a # b" `.
                return line.substr(0, i);
            }
        }
        return line;
    }
}

void ScriptCommands::add(const std::string& verb, Check check, Run run)
{
    // Adding a verb again replaces its earlier pair of functions.
    m_verbs[verb] = {std::move(check), std::move(run)};
}

const ScriptCommands::Check* ScriptCommands::check(const std::string& verb) const
{
    auto it = m_verbs.find(verb);
    // The pointer refers into the map and stays valid until the table is changed or destroyed.
    return it == m_verbs.end() ? nullptr : &it->second.first;
}

const ScriptCommands::Run* ScriptCommands::run(const std::string& verb) const
{
    auto it = m_verbs.find(verb);
    return it == m_verbs.end() ? nullptr : &it->second.second;
}

ScriptCommands ScriptCommands::forMac(Mac& mac)
{
    ScriptCommands verbs;
    verbs.add(
        "sim",
        [](const std::vector<std::string>& args) -> base::Result<void> {
            if (args.empty())
                return base::fail("script.argument", "sim needs a command");
            // Media is tried before audio, so `play APP "TITLE"` is not taken for an audio play.
            if (isMediaCommand(args))
                return checkMediaCommand(args);
            if (isAudioCommand(args[0]))
                return checkAudioCommand(args);
            if (isWindowCommand(args[0]))
                return checkWindowCommand(args);
            if (isDisplayCommand(args[0]))
                return checkDisplayCommand(args);
            if (isVendorCommand(args))
                return checkVendorCommand(args);
            if (isSupportCommand(args))
                return checkSupportCommand(args);
            if (isClipboardCommand(args))
                return checkClipboardCommand(args);
            if (isPointerCommand(args))
                return checkPointerCommand(args);
            if (isPowerCommand(args))
                return checkPowerCommand(args);
            if (isDownloadCommand(args))
                return checkDownloadCommand(args);
            if (isDockCommand(args))
                return checkDockCommand(args);
            if (isVideoCommand(args))
                return checkVideoCommand(args);
            if (isSiriCommand(args))
                return checkSiriCommand(args);
            if (isScrollCommand(args))
                return checkScrollCommand(args);
            return base::fail("script.verb", "unknown sim command \"" + args[0] + "\"");
        },
        [&mac](const std::vector<std::string>& args) {
            if (isMediaCommand(args))
                return runMediaCommand(args, mac.mediaPlayers());
            if (isVideoCommand(args))
                return runVideoCommand(args, mac.webPages(), mac.mediaPlayers());
            if (isWindowCommand(args[0]))
                return runWindowCommand(args, mac.workspace(), mac.windowServer());
            if (isDisplayCommand(args[0]))
                return runDisplayCommand(args, mac.screens(), mac.displayServices());
            if (isVendorCommand(args))
                return runVendorCommand(args, mac);
            if (isSupportCommand(args))
                return runSupportCommand(args, mac);
            if (isClipboardCommand(args))
                return runClipboardCommand(args, mac.pasteboard());
            if (isPointerCommand(args))
                return runPointerCommand(args, mac);
            if (isPowerCommand(args))
                return runPowerCommand(args, mac);
            if (isDownloadCommand(args))
                return runDownloadCommand(args, mac.downloads(), mac.privacy());
            if (isDockCommand(args))
                return runDockCommand(args, mac);
            if (isSiriCommand(args))
                return runSiriCommand(args, mac.siriOverlay());
            if (isScrollCommand(args))
                return runScrollCommand(args, mac);
            // Whatever no earlier test claims is run as an audio command.
            return runAudioCommand(args, mac.audio(), mac.workspace());
        });
    return verbs;
}

base::Result<Script>
Script::parse(std::string_view text, const std::filesystem::path& file, const ScriptCommands& verbs)
{
    Script script;
    script.file = file;
    std::istringstream in {std::string(text)};
    std::string line;
    // Counts every line, including blank and comment-only ones, so the reported numbers match the
    // file.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        auto words = splitWords(withoutComment(line));
        if (words.empty())
            continue;
        // The first word is the verb and the rest are its arguments, stored with the line number
        // for errors at run time.
        ScriptCommand command {number, words.front(), {words.begin() + 1, words.end()}};
        auto where = file.string() + ":" + std::to_string(number) + ": ";
        if (command.verb == "wait") {
            if (command.args.size() != 1 || !parseSeconds(command.args[0]))
                return base::fail(
                    "script.argument",
                    where + "wait takes one number of seconds from 0 to " + std::to_string(int(longestWait)));
        } else if (command.verb == "quit") {
            if (!command.args.empty())
                return base::fail("script.argument", where + "quit takes no arguments");
        } else if (auto* check = verbs.check(command.verb)) {
            // A check's error keeps its code and gains the file:line prefix.
            if (auto ok = (*check)(command.args); !ok)
                return base::fail(ok.error().code, where + ok.error().message);
        } else {
            return base::fail("script.verb", where + "unknown command \"" + command.verb + "\"");
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

base::Result<Script> Script::load(const std::filesystem::path& file, const ScriptCommands& verbs)
{
    std::error_code ec;
    // The error_code overload keeps a missing path from throwing; such a path then fails to open
    // below.
    if (std::filesystem::is_directory(file, ec))
        return base::fail("script.unreadable", file.string() + ": is a folder, not a script");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::fail("script.unreadable", file.string() + ": cannot open the script");
    std::ostringstream text;
    text << in.rdbuf();
    // bad() after the read catches a failure partway through the file.
    if (in.bad())
        return base::fail("script.unreadable", file.string() + ": cannot read the script");
    return parse(text.str(), file, verbs);
}

// Takes the script and the table by value, so both live in the coroutine frame across waits.
base::Task<void> runScript(Script script, ScriptCommands verbs, std::function<void(std::optional<base::Error>)> onDone)
{
    for (const auto& command : script.commands) {
        if (command.verb == "wait") {
            // Parsing has already proved the argument, so it is read directly.
            co_await base::sleepFor(base::seconds(*parseSeconds(command.args[0])));
        } else if (command.verb == "quit") {
            // quit ends the run early and still reports success below.
            break;
        } else if (auto* run = verbs.run(command.verb)) {
            // The first failing command reports its error with file and line and ends the script;
            // onDone is called once on either path, and a verb with no runner is passed over.
            if (auto ok = (*run)(command.args); !ok) {
                onDone(base::Error {
                    ok.error().code,
                    script.file.string() + ":" + std::to_string(command.line) + ": " + ok.error().message});
                co_return;
            }
        }
    }
    onDone(std::nullopt);
}

} // namespace irvo::sim
