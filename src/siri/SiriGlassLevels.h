#pragma once

#include <optional>
#include <string_view>

namespace irvo {

// The four voice levels that drive the glass drop, each 0…1: the overall
// loudness and the levels of the 80–400, 400–2000 and 2000–6000 Hz bands.
struct SiriGlassLevels {
    float loudness = 0;
    float low = 0;
    float mid = 0;
    float high = 0;

    SiriGlassLevels() = default;
    // A missing band follows the loudness (low = loudness, mid = 0.8 ×,
    // high = 0.55 ×). Every value is clamped to 0…1; one that is not finite is 0.
    explicit SiriGlassLevels(
        float loudness, std::optional<float> low = std::nullopt, std::optional<float> mid = std::nullopt,
        std::optional<float> high = std::nullopt);

    bool operator==(const SiriGlassLevels&) const = default;
};

// The drop's state.
enum class SiriGlassState { idle, listening, thinking };

const char* rawValue(SiriGlassState state);
std::optional<SiriGlassState> siriGlassState(std::string_view rawValue);
inline constexpr SiriGlassState allSiriGlassStates[] {
    SiriGlassState::idle, SiriGlassState::listening, SiriGlassState::thinking};

} // namespace irvo
