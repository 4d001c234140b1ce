#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace irvo::platform {

// Extended attributes of files ("com.apple.quarantine"), read the way
// getxattr reads them: the size first, then the value. Any thread.
class ExtendedAttributes {
public:
    virtual ~ExtendedAttributes() = default;
    // The value's size in bytes; -1 when the file has no such attribute or
    // it cannot be read.
    virtual long size(const std::filesystem::path& file, const std::string& name) = 0;
    // Reads the value into `buffer`: the bytes read, or -1 on failure (also
    // when the buffer is too small).
    virtual long read(const std::filesystem::path& file, const std::string& name, std::span<std::byte> buffer) = 0;
};

} // namespace irvo::platform
