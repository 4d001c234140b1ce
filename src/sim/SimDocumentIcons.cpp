/*
 * Picks a document tile for a path by its extension. The label and colour come from a fixed table
 * matched case-insensitively. The root path, and names whose extension is empty or only a dot, get
 * an unlabelled folder tile. Any other extension becomes its own upper-case label of up to four
 * characters in grey.
 */
#include "sim/SimDocumentIcons.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace irvo::sim {

namespace document_icons_detail {

    // One table row: a lower-case extension without its dot, the tile label and an RGBA colour.
    struct Kind {
        std::string_view extension;
        std::string_view label;
        uint32_t rgba;
    };

    // The colours the Finder's own window uses for these kinds.
    constexpr uint32_t folderBlue = 0x3FA9F5FF;
    constexpr uint32_t plainGrey = 0x8E8E93FF;
    constexpr uint32_t red = 0xE5534BFF, blue = 0x3478F6FF, green = 0x30B15AFF, photo = 0x34C759FF, music = 0xFF2D55FF,
                       video = 0xAF52DEFF, orange = 0xF59E0BFF;

    // Several extensions share a label, as "docx" and "doc" both show "DOC"; the first matching
    // row wins.
    constexpr std::array kinds {
        Kind {"pdf", "PDF", red},       Kind {"txt", "TXT", plainGrey}, Kind {"md", "MD", plainGrey},
        Kind {"rtf", "RTF", plainGrey}, Kind {"doc", "DOC", blue},      Kind {"docx", "DOC", blue},
        Kind {"pages", "DOC", orange},  Kind {"xls", "XLS", green},     Kind {"xlsx", "XLS", green},
        Kind {"numbers", "XLS", green}, Kind {"csv", "CSV", green},     Kind {"key", "KEY", blue},
        Kind {"pptx", "PPT", orange},   Kind {"png", "PNG", photo},     Kind {"jpg", "JPG", photo},
        Kind {"jpeg", "JPG", photo},    Kind {"heic", "HEIC", photo},   Kind {"gif", "GIF", photo},
        Kind {"mov", "MOV", video},     Kind {"mp4", "MP4", video},     Kind {"mp3", "MP3", music},
        Kind {"m4a", "M4A", music},     Kind {"wav", "WAV", music},     Kind {"zip", "ZIP", plainGrey},
        Kind {"dmg", "DMG", plainGrey},
    };

    std::string lowered(std::string text)
    {
        // Casting to unsigned char keeps std::tolower defined for bytes above 127.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

} // namespace document_icons_detail

platform::AppIcon documentIcon(const std::filesystem::path& path)
{
    namespace did = document_icons_detail;
    std::string extension = path.extension().string();
    // extension() includes the dot, so a size below 2 means none or a bare dot. "notes",
    // "archive." and ".profile" all get the folder tile.
    if (path == path.root_path() || extension.size() < 2)
        return {"", did::folderBlue, false};
    // Lower-casing lets "Report.PDF" match the "pdf" row.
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
