#pragma once

#include "base/Error.h"
#include "base/Value.h"

#include <filesystem>
#include <string>

namespace irvo::base {

// Property lists through libplist: XML or binary in, XML out.
Result<Value> parsePlist(std::string_view bytes);
std::string toXmlPlist(const Value& value);
std::string toBinaryPlist(const Value& value);

Result<Value> readPlistFile(const std::filesystem::path& path);

// Writes through a temporary file in the same folder and a rename, so a reader
// never sees half a file.
Result<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace irvo::base
