#include "sim/VideoCommands.h"

#include "sim/SimWebPages.h"

#include <charconv>
#include <map>
#include <optional>

namespace irvo::sim {

namespace video_commands_detail {

    std::string browserOf(const std::string& app)
    {
        static const std::map<std::string, std::string> names {
            {"Safari", "com.apple.Safari"},      {"Chrome", "com.google.Chrome"}, {"Arc", "company.thebrowser.Browser"},
            {"Edge", "com.microsoft.edgemac"},   {"Brave", "com.brave.Browser"},  {"Firefox", "org.mozilla.firefox"},
            {"Opera", "com.operasoftware.Opera"}};
        auto it = names.find(app);
        return it == names.end() ? app : it->second;
    }

    std::optional<double> seconds(const std::string& text)
    {
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !(value > 0))
            return std::nullopt;
        return value;
    }

} // namespace video_commands_detail

using namespace video_commands_detail;

bool isVideoCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "video"; }

base::Result<void> checkVideoCommand(const std::vector<std::string>& args)
{
    const bool control = args.size() == 3 && (args[2] == "pause" || args[2] == "resume");
    const bool open = (args.size() == 4 || args.size() == 5) && (args.size() == 4 || seconds(args[4]));
    if (args.size() < 3 || (!control && !open))
        return base::fail("script.argument", "sim video takes a browser and \"TITLE\" URL [SECONDS], pause or resume");
    if (!SimWebPages::isBrowser(browserOf(args[1])))
        return base::fail("script.argument", "\"" + args[1] + "\" is no browser");
    return {};
}

base::Result<void> runVideoCommand(const std::vector<std::string>& args, SimWebPages& pages)
{
    if (auto checked = checkVideoCommand(args); !checked)
        return checked;
    const std::string browser = browserOf(args[1]);
    if (args.size() == 3)
        return pages.setVideoPlaying(browser, args[2] == "resume");
    auto opened = pages.playVideo(browser, args[2], args[3], args.size() == 5 ? *seconds(args[4]) : 240);
    if (!opened)
        return std::unexpected(opened.error());
    return {};
}

} // namespace irvo::sim
