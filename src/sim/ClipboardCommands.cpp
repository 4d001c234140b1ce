#include "sim/ClipboardCommands.h"

#include "sim/SimSystemServices.h"

#include <charconv>

namespace irvo::sim {

namespace clipboard_commands_detail {

    std::string joined(const std::vector<std::string>& args)
    {
        std::string out;
        for (size_t i = 2; i < args.size(); ++i)
            out += (i > 2 ? " " : "") + args[i];
        return out;
    }

    bool positive(const std::string& text, double& value)
    {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    }

} // namespace clipboard_commands_detail

bool isClipboardCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "copy"; }

base::Result<void> checkClipboardCommand(const std::vector<std::string>& args)
{
    double w = 0, h = 0;
    if (args.size() >= 3 && (args[1] == "text" || args[1] == "concealed" || args[1] == "files"))
        return {};
    if (args.size() == 4 && args[1] == "image" && clipboard_commands_detail::positive(args[2], w)
        && clipboard_commands_detail::positive(args[3], h))
        return {};
    return base::fail(
        "script.argument",
        "sim copy takes \"text WORDS…\", \"concealed WORDS…\", \"files PATH…\" or \"image WIDTH HEIGHT\"");
}

base::Result<void> runClipboardCommand(const std::vector<std::string>& args, SimPasteboard& pasteboard)
{
    if (auto checked = checkClipboardCommand(args); !checked)
        return checked;
    if (args[1] == "text") {
        pasteboard.copyText(clipboard_commands_detail::joined(args));
    } else if (args[1] == "concealed") {
        pasteboard.copy(
            {.files = {},
             .text = clipboard_commands_detail::joined(args),
             .image = nullptr,
             .extraTypes = {"org.nspasteboard.ConcealedType"}});
    } else if (args[1] == "files") {
        pasteboard.copyFiles(std::vector<std::filesystem::path>(args.begin() + 2, args.end()));
    } else {
        double w = 0, h = 0;
        clipboard_commands_detail::positive(args[2], w);
        clipboard_commands_detail::positive(args[3], h);
        pasteboard.copyImage(w, h);
    }
    return {};
}

} // namespace irvo::sim
