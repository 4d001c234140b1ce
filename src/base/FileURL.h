#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace irvo::base {

// A file URL string ("file:///Users/a/b%20c.txt") from a path, every byte
// but letters, digits and "-._~/" percent-encoded.
std::string fileURLString(const std::filesystem::path& path);
// The path of a file URL string; none for a string that is not one.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

} // namespace irvo::base
