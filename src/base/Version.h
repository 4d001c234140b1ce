#pragma once

#include <string_view>

namespace irvo::base {

// Compares two version texts run by run: runs of digits as numbers (so 1.10
// is later than 1.9), other runs as text; a version with more runs after an
// equal start is the later one. Negative, zero or positive, as strcmp.
int compareVersions(std::string_view a, std::string_view b);

} // namespace irvo::base
