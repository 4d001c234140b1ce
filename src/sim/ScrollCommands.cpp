/*
 * Checks and runs the "sim scroll" and "sim movies" words of a script against a simulated Mac.
 * checkScrollCommand looks only at the shape of the words, and runScrollCommand repeats that check
 * before touching the Mac, so the number helpers can dereference their parses without testing them
 * again. Swipes and the natural-scrolling switch drive the Mac's scrolling, "save" writes what the
 * windows received as JSON, and "movies demo" installs demo movies at fixed system paths.
 */
#include "sim/ScrollCommands.h"

#include "base/Json.h"
#include "sim/Mac.h"

#include <charconv>
#include <fstream>

namespace irvo::sim {

namespace scroll_commands_detail {

    // Accepts only a whole string as a number: "1.5" parses, while "1.5x" and "" give nothing,
    // because from_chars must consume every byte.
    std::optional<double> number(const std::string& text)
    {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    bool numbers(const std::vector<std::string>& args, size_t from)
    {
        for (size_t i = from; i < args.size(); ++i)
            if (!number(args[i]))
                return false;
        return true;
    }

    // The optional point of a swipe. "scroll swipe 10 -20" has four words, fewer than 4 + 2, so
    // there is no point; "scroll swipe 10 -20 300 40" gives (300, 40). The dereferences rely on
    // the words having already passed numbers().
    std::optional<platform::Point> at(const std::vector<std::string>& args, size_t from)
    {
        if (args.size() < from + 2)
            return std::nullopt;
        return platform::Point {*number(args[from]), *number(args[from + 1])};
    }

    constexpr const char* movieRoot = "/System/Library/ExtensionKit/Extensions/";
    const char* const moviePaths[] = {
        "TrackpadExtension.appex/Contents/Resources/Trackpad.mov",
        "TrackpadExtension.appex/Contents/Resources/Trackpad-dark.mov",
        "MouseExtension.appex/Contents/Resources/Mouse.mov",
        "MouseExtension.appex/Contents/Resources/Mouse-dark.mov",
    };

} // namespace scroll_commands_detail

bool isScrollCommand(const std::vector<std::string>& args)
{
    return !args.empty() && (args[0] == "scroll" || args[0] == "movies");
}

base::Result<void> checkScrollCommand(const std::vector<std::string>& args)
{
    using namespace scroll_commands_detail;
    const size_t n = args.size();
    if (n == 2 && args[0] == "movies" && args[1] == "demo")
        return {};
    if (n >= 2 && args[0] == "scroll") {
        // The count includes "scroll" and "swipe", so 4 words mean DX DY, and 6 add X Y.
        if (args[1] == "swipe" && (n == 4 || n == 6) && numbers(args, 2))
            return {};
        if (args[1] == "natural" && n == 3 && (args[2] == "on" || args[2] == "off"))
            return {};
        if (args[1] == "save" && n == 3)
            return {};
    }
    return base::fail(
        "script.argument",
        "sim takes \"scroll swipe DX DY [X Y]\", "
        "\"scroll natural on|off\", \"scroll save PATH\" or \"movies demo\"");
}

base::Result<void> runScrollCommand(const std::vector<std::string>& args, Mac& mac)
{
    using namespace scroll_commands_detail;
    // Checked again so that a caller who skipped the check cannot reach the unchecked dereferences
    // below.
    if (auto checked = checkScrollCommand(args); !checked)
        return checked;
    if (args[0] == "movies") {
        const std::vector<std::string> chapters {
            "Scroll",
            "Scroll-Natural",
            "SwipeBetweenPages",
            "SwipeBetweenPages-Natural",
            "SwipeBetweenPages-2F",
            "SwipeBetweenPages-2F-Natural"};
        // Each of the four paths gets the same six chapters.
        for (const char* path : moviePaths)
            mac.movies().install(std::string(movieRoot) + path, SimMovies::demo(chapters));
        return {};
    }
    auto& scrolling = mac.scrolling();
    // The int64_t casts truncate toward zero, so "2.7" moves 2 points. A false result from the
    // swipe becomes a state error.
    if (args[1] == "swipe") {
        // Qualified: another file's number() is visible here when the folder builds as one unit.
        if (!scrolling.trackpadSwipe(
                int64_t(*scroll_commands_detail::number(args[2])), int64_t(*scroll_commands_detail::number(args[3])), 4,
                at(args, 4)))
            return base::fail("script.state", "this Mac has no built-in trackpad");
        return {};
    }
    if (args[1] == "natural") {
        scrolling.setSystemNatural(args[2] == "on");
        return {};
    }
    base::Json out = base::Json::array();
    for (const auto& r : scrolling.received())
        out.push_back({{"window", r.window}, {"dy", r.dy}, {"dx", r.dx}, {"continuous", r.continuous}});
    const std::filesystem::path path = args[2];
    std::error_code ec;
    // A directory that cannot be made is not reported here; opening the file then fails, and the
    // write reports the path.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!(file << out.dump(1)))
        return base::fail("script.write", "cannot write " + path.string());
    return {};
}

} // namespace irvo::sim
