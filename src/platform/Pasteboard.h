#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// An image object read from or written to the pasteboard: its encoded bytes
// and its size in points. Held in memory only.
struct PasteboardImage {
    std::string data;
    double width = 0;
    double height = 0;
};

// The general pasteboard, as far as the app watches it. Main thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Rises by one with every new content any app puts there.
    virtual int64_t changeCount() = 0;

    // The type names of the current content.
    virtual std::vector<std::string> types() = 0;
    // The content's file URLs as absolute paths, in order; empty when none.
    virtual std::vector<std::filesystem::path> fileURLs() = 0;
    // The plain-text string, if any.
    virtual std::optional<std::string> string() = 0;
    // An image built from the content, if one can be.
    virtual std::shared_ptr<const PasteboardImage> image() = 0;

    // Empties the pasteboard and becomes its owner: the count rises by one.
    virtual void clearContents() = 0;
    // Writes after `clearContents`; they add representations without a new count.
    virtual void writeString(const std::string& text) = 0;
    virtual void writeImage(std::shared_ptr<const PasteboardImage> image) = 0;
    virtual void writeFileURLs(const std::vector<std::filesystem::path>& files) = 0;
};

// The pasteboard type names the app reads and writes.
namespace PasteboardType {
    inline constexpr const char* string = "public.utf8-plain-text";
    inline constexpr const char* fileURL = "public.file-url";
    inline constexpr const char* tiff = "public.tiff";
}

} // namespace irvo::platform
