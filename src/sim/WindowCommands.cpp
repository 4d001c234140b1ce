/*
 * Checks and runs the script's "window" command. checkWindowCommand validates the word count and
 * the frame numbers up front, so runWindowCommand can dereference the parsed numbers without
 * checking again. It then finds the app by bundle ID or launches it, and hands the window server
 * the title and frame.
 */
#include "sim/WindowCommands.h"

#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

#include <charconv>
#include <optional>

namespace irvo::sim {

namespace window_commands_detail {
    std::optional<double> number(const std::string& word)
    {
        double value = 0;
        // from_chars must consume the whole word, so "12px" or an empty word yields no number
        // rather than a partial one.
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (ec != std::errc() || end != word.data() + word.size())
            return std::nullopt;
        return value;
    }
}

bool isWindowCommand(const std::string& verb) { return verb == "window"; }

base::Result<void> checkWindowCommand(const std::vector<std::string>& words)
{
    using window_commands_detail::number;
    if (words.size() != 7)
        return base::fail("script.argument", "window takes a bundle ID, a title and X Y WIDTH HEIGHT");
    for (size_t i = 3; i < 7; ++i)
        if (!number(words[i]) || (i >= 5 && *number(words[i]) <= 0))
            return base::fail("script.argument", "window needs numbers for its frame, not \"" + words[i] + "\"");
    return {};
}

base::Result<void>
runWindowCommand(const std::vector<std::string>& words, SimWorkspace& workspace, SimWindowServer& windows)
{
    using window_commands_detail::number;
    auto pid = workspace.pid(words[1]);
    if (!pid)
        pid = workspace.launch(words[1]);
    // A pid of 0 counts as a failed launch as well.
    if (!pid || *pid == 0)
        return base::fail("sim.app", "cannot launch \"" + words[1] + "\"");
    windows.addAppWindow(
        *pid, words[2], platform::Rect(*number(words[3]), *number(words[4]), *number(words[5]), *number(words[6])));
    return {};
}

} // namespace irvo::sim
