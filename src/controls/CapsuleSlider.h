#pragma once

#include "controls/LevelRange.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

// The app's own level slider, drawn as a capsule: a track, a fill from the
// leading edge that always covers at least the thumb, a white thumb at the
// end of the fill, an optional symbol inside the start of the fill and an
// optional marker tick. Above 100 % the fill takes the boost colours. A press
// sets the value at once and dragging follows the pointer; accessibility
// steps it by 5 % of the range. The menu-bar panel's volume and brightness
// modules use it.
struct CapsuleSlider : ui::Component {
    CapsuleSlider(
        ui::Binding<float> value, LevelRange range, std::optional<std::string> symbol = std::nullopt,
        std::optional<float> marker = std::nullopt, bool isDimmed = false, double height = 22)
        : value(std::move(value))
        , range(range)
        , symbol(std::move(symbol))
        , marker(marker)
        , isDimmed(isDimmed)
        , height(height)
    {
    }

    ui::Binding<float> value;
    LevelRange range;
    std::optional<std::string> symbol; // a system symbol drawn at the start
    std::optional<float> marker; // a level with a tick while the value is below it; boosts up to `range.upper`
    bool isDimmed; // callers pass "muted": the fill at 45 %
    double height; // also the thumb's diameter
    ui::State<bool> isDragging {false};

    // Where the parts lie in a slider `width` wide, from its leading edge.
    struct Layout {
        double height;
        double travel; // how far the thumb's centre moves across the range (at least 1)
        double fillLength; // from the leading edge to the thumb's trailing edge
        std::optional<double> markerPosition; // the thumb's centre at the marker level
        // The thumb's centre at `level`, not clamped to the range.
        double position(float level, LevelRange range) const { return height / 2 + travel * range.fraction(level); }
    };
    static Layout layout(double width, double height, float value, LevelRange range, std::optional<float> marker);
    // The value a press or drag at `x` (from the leading edge) sets.
    static float valueAt(double x, double width, double height, LevelRange range);

    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
