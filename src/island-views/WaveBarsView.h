#pragma once

#include "base/RunLoop.h"
#include "ui/Color.h"
#include "ui/LayerView.h"

#include <functional>
#include <vector>

namespace irvo {

// The island's small level visualiser: five thin bars on layers that ease
// toward target levels twenty times a second while the owner keeps them
// active, and sink to short resting bars when stopped. A tick moves layers
// only; the tree the view is embedded in is not rebuilt. No timer runs while
// the view is out of a window. Main thread only.
class WaveBarsView final : public ui::LayerView {
public:
    static constexpr int barCount = 5;
    static constexpr double width = 25;
    static constexpr double barWidth = 3;
    static constexpr double pitch = 5.5;
    static constexpr double restHeight = 3;
    static constexpr double tickInterval = 0.05;
    static constexpr double tickTolerance = 0.01;
    static constexpr double flattenDuration = 0.35;

    static const std::vector<ui::Color>& pink(); // music
    static const std::vector<ui::Color>& green(); // microphone

    // `colors` must not be empty: bar i takes colour i modulo their count.
    WaveBarsView(double height, const std::vector<ui::Color>& colors);

    // The target level of each bar, 0...1; absent: all 0.
    std::function<std::vector<double>()> targets;
    // Whether the owner wants the bars animated; the owner calls `start` or
    // `flatten` when it changes this.
    bool active = false;

    double height() const { return m_height; }
    const std::vector<double>& values() const { return m_values; }
    bool isTimerRunning() const { return m_timer.isValid(); }

    void start();
    void flatten();
    void apply(double duration);
    void tick();
    void viewDidMoveToWindow() override;

private:
    double m_height;
    std::vector<double> m_values;
    base::Timer m_timer;
};

} // namespace irvo
