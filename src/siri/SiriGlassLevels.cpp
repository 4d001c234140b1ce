/*
 * Clamps voice levels into 0…1 and maps drop states to and from their raw strings.
 */
#include "siri/SiriGlassLevels.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace levelsdetail {
    // `std::clamp` would pass NaN through unchanged, so any value that is not finite becomes 0
    // first.
    float unitLevel(float value) { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }
}

SiriGlassLevels::SiriGlassLevels(
    float loudness, std::optional<float> low, std::optional<float> mid, std::optional<float> high)
    : loudness(levelsdetail::unitLevel(loudness))
    , low(levelsdetail::unitLevel(low.value_or(loudness)))
    , mid(levelsdetail::unitLevel(mid.value_or(0.8f * loudness)))
    , high(levelsdetail::unitLevel(high.value_or(0.55f * loudness)))
{
}

const char* rawValue(SiriGlassState state)
{
    switch (state) {
    case SiriGlassState::idle:
        return "idle";
    case SiriGlassState::listening:
        return "listening";
    case SiriGlassState::thinking:
        return "thinking";
    }
    // Reached only for a value outside the three enumerators.
    return "idle";
}

// A case-sensitive linear search; an unknown string gives nullopt.
std::optional<SiriGlassState> siriGlassState(std::string_view raw)
{
    for (auto state : allSiriGlassStates)
        if (raw == rawValue(state))
            return state;
    return std::nullopt;
}

} // namespace irvo
