#pragma once

#include "base/Error.h"
#include "base/Value.h"

#include <filesystem>
#include <string>

namespace irvo::base {

// What a property list may cost before it is refused. libplist recurses per
// level and a binary list may name one object from many places, so a small
// damaged file could otherwise take the stack or all memory: the shape is
// checked without recursion before libplist sees the bytes.
struct PlistLimits {
    size_t maxBytes = size_t(256) << 20;
    size_t maxDepth = 256;
    size_t maxValues = 4'000'000; // as the tree stands, each object once per reference
    size_t maxXmlContainers = 8192; // arrays and dictionaries of an XML list, which also bounds its depth
};

// Property lists through libplist: XML or binary in, XML out.
Result<Value> parsePlist(std::string_view bytes, PlistLimits limits = {});
std::string toXmlPlist(const Value& value);
std::string toBinaryPlist(const Value& value);

Result<Value> readPlistFile(const std::filesystem::path& path);

// Writes through a temporary file in the same folder and a rename, so a reader
// never sees half a file.
Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace irvo::base
