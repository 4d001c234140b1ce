#include "sim/SimDocumentIcons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace irvo::sim {

namespace document_icons_detail {

    struct Kind {
        std::string_view extension;
        std::string_view label;
        uint32_t rgba;
    };

    constexpr uint32_t folderBlue = 0x3FA9F5FF;
    constexpr uint32_t plainGrey = 0xA1A1A6FF;

    constexpr std::array kinds {
        Kind {"pdf", "PDF", 0xE5483AFF},     Kind {"txt", "TXT", plainGrey},    Kind {"md", "MD", plainGrey},
        Kind {"rtf", "RTF", plainGrey},      Kind {"doc", "DOC", 0x2B6CD8FF},   Kind {"docx", "DOC", 0x2B6CD8FF},
        Kind {"pages", "DOC", 0xF59E0BFF},   Kind {"xls", "XLS", 0x1F9D55FF},   Kind {"xlsx", "XLS", 0x1F9D55FF},
        Kind {"numbers", "XLS", 0x22C55EFF}, Kind {"csv", "CSV", 0x1F9D55FF},   Kind {"key", "KEY", 0x3B82F6FF},
        Kind {"pptx", "PPT", 0xD9541EFF},    Kind {"png", "PNG", 0x8B5CF6FF},   Kind {"jpg", "JPG", 0x8B5CF6FF},
        Kind {"jpeg", "JPG", 0x8B5CF6FF},    Kind {"heic", "HEIC", 0x8B5CF6FF}, Kind {"gif", "GIF", 0x8B5CF6FF},
        Kind {"mov", "MOV", 0x6366F1FF},     Kind {"mp4", "MP4", 0x6366F1FF},   Kind {"mp3", "MP3", 0xEC4899FF},
        Kind {"m4a", "M4A", 0xEC4899FF},     Kind {"wav", "WAV", 0xEC4899FF},   Kind {"zip", "ZIP", 0x78716CFF},
        Kind {"dmg", "DMG", 0x78716CFF},
    };

    std::string lowered(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

} // namespace document_icons_detail

platform::AppIcon documentIcon(const std::filesystem::path& path)
{
    namespace did = document_icons_detail;
    std::string extension = path.extension().string();
    if (path == path.root_path() || extension.size() < 2)
        return {"", did::folderBlue, false};
    extension = did::lowered(extension.substr(1));
    for (const auto& kind : did::kinds)
        if (kind.extension == extension)
            return {std::string(kind.label), kind.rgba, false};
    // An unknown kind shows its own extension, as far as a tile holds.
    std::string label = extension.substr(0, 4);
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return {label, did::plainGrey, false};
}

} // namespace irvo::sim
