#include "controls/PercentText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace irvo {

std::string percentText(float level)
{
    if (!std::isfinite(level))
        return "%0";
    const float rounded = std::round(level * 100.0f);
    if (rounded == 0) // also -0 from a tiny negative level
        return "%0";
    // Levels far beyond any slider's range are written whole instead of being
    // pushed through an integer they do not fit in.
    if (std::fabs(rounded) < 9.0e18f)
        return "%" + std::to_string(static_cast<int64_t>(rounded));
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", double(rounded));
    return std::string("%") + digits;
}

} // namespace irvo
