/*
 * Handles "sim copy", which puts text, concealed text, files or an image on a SimPasteboard. The
 * check accepts one of five forms, chosen by args[1] and the argument count, and the run step
 * dispatches the same way. args[0] is "copy" and the payload starts at args[2]. The image-file
 * form is only checked by its extension; the file is read at run time, so an unreadable file fails
 * then.
 */
#include "sim/ClipboardCommands.h"

#include "sim/SimSystemServices.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace irvo::sim {

namespace clipboard_commands_detail {

    std::string joined(const std::vector<std::string>& args)
    {
        std::string out;
        // The words start at index 2, after "copy" and the kind; for example,
        // {"copy","text","a","b"} gives "a b".
        for (size_t i = 2; i < args.size(); ++i)
            out += (i > 2 ? " " : "") + args[i];
        return out;
    }

    bool positive(const std::string& text, double& value)
    {
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Leftover text, zero and negative values are all rejected.
        return error == std::errc() && end == text.data() + text.size() && value > 0;
    }

    // A PNG file's bytes and its size from the header (one point a pixel);
    // none when the file cannot be read or is no PNG.
    std::optional<platform::PasteboardImage> pngImage(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        std::string data = std::move(bytes).str();
        // 24 bytes cover the 8-byte PNG signature, the 4-byte chunk length, the IHDR type at
        // offset 12, and the width and height at offsets 16 and 20.
        if (data.size() < 24 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0)
            return std::nullopt;
        auto word = [&](size_t at) {
            // The bytes are read big-endian, and the uint8_t cast stops bytes of 0x80 and above
            // from sign-extending.
            return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16
                | uint32_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]);
        };
        const double width = word(16), height = word(20);
        // An image with a width or height of zero is refused.
        if (width <= 0 || height <= 0)
            return std::nullopt;
        return platform::PasteboardImage {.data = std::move(data), .width = width, .height = height};
    }

} // namespace clipboard_commands_detail

bool isClipboardCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "copy"; }

base::Result<void> checkClipboardCommand(const std::vector<std::string>& args)
{
    double w = 0, h = 0;
    // These kinds need at least one word after the kind, and nothing else about those words is
    // checked.
    if (args.size() >= 3 && (args[1] == "text" || args[1] == "concealed" || args[1] == "files"))
        return {};
    if (args.size() == 4 && args[1] == "image" && clipboard_commands_detail::positive(args[2], w)
        && clipboard_commands_detail::positive(args[3], h))
        return {};
    // The extension test is case-sensitive, so "pic.png" passes but "pic.PNG" does not.
    if (args.size() == 3 && args[1] == "image" && std::filesystem::path(args[2]).extension() == ".png")
        return {};
    return base::fail(
        "script.argument",
        "sim copy takes \"text WORDS…\", \"concealed WORDS…\", \"files PATH…\", \"image WIDTH HEIGHT\" or "
        "\"image FILE.png\"");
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
    } else if (args.size() == 3) {
        auto image = clipboard_commands_detail::pngImage(args[2]);
        if (!image)
            return base::fail("script.argument", "sim copy image: " + args[2] + " is no readable PNG file");
        pasteboard.copy(
            {.files = {},
             .text = std::nullopt,
             .image = std::make_shared<platform::PasteboardImage>(std::move(*image)),
             .extraTypes = {}});
    } else {
        double w = 0, h = 0;
        // The results are ignored because the check has already proven both numbers positive;
        // these calls only parse them again.
        clipboard_commands_detail::positive(args[2], w);
        clipboard_commands_detail::positive(args[3], h);
        pasteboard.copyImage(w, h);
    }
    return {};
}

} // namespace irvo::sim
