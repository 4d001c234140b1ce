/*
 * Drives five layer bars toward target levels. start schedules a repeating timer whose tick eases
 * each value toward its target and applies the new frames. flatten stops the timer and sinks every
 * value to zero over flattenDuration. Leaving a window stops the timer but keeps the values, and
 * re-entering restarts it only if active is set.
 */
#include "island-views/WaveBarsView.h"

#include <algorithm>

namespace irvo {

const std::vector<ui::Color>& WaveBarsView::pink()
{
    static const std::vector<ui::Color> colors {ui::Color(1, 0.216, 0.373, 1), ui::Color(1, 0.392, 0.51, 1)};
    return colors;
}

const std::vector<ui::Color>& WaveBarsView::green()
{
    static const std::vector<ui::Color> colors {ui::Color(0.2, 0.84, 0.29, 1), ui::Color(0.42, 0.9, 0.47, 1)};
    return colors;
}

WaveBarsView::WaveBarsView(double height, const std::vector<ui::Color>& colors)
    : ui::LayerView({width, height})
    , m_height(height)
    , m_values(barCount, 0.0)
{
    // Bar i takes colors[i % size]. With two colours, bars 0, 2 and 4 take the first one.
    for (size_t i = 0; i < m_values.size(); ++i)
        addLayer(colors[i % colors.size()], 1.5);
    // apply(0) places the bars at rest height with no animation.
    apply(0);
}

void WaveBarsView::apply(double duration)
{
    ui::LayerTransaction tx {
        .duration = duration,
        .curve = duration > 0.1 ? ui::Animation::Curve::easeOut : ui::Animation::Curve::linear,
        .disableActions = duration == 0,
        // Each tick asks for its frame; the settling after `flatten` runs at the display's rate.
        .framedBySteps = duration <= tickInterval,
    };
    animate(tx, [&] {
        for (size_t i = 0; i < m_values.size(); ++i) {
            // Bars never drop below restHeight. For example, height 20 with value 0.1 gives 2,
            // which is shown as 3.
            double h = std::max(m_height * m_values[i], restHeight);
            // Bars are centred vertically and start every 5.5 points, so the fifth runs from 22 to
            // 25, the view's full width.
            setFrame(i, {double(i) * pitch, (m_height - h) * 0.5, barWidth, h});
        }
    });
}

void WaveBarsView::start()
{
    // Nothing happens if the timer is already running or the view is outside a window.
    // viewDidMoveToWindow starts it later.
    if (m_timer.isValid() || !isInWindow())
        return;
    // The timer is owned by the view, so it never fires after the view is gone.
    m_timer = base::Timer::schedule(
        mainLoop(), base::seconds(tickInterval), true, [this] { tick(); }, base::seconds(tickTolerance));
}

void WaveBarsView::tick()
{
    std::vector<double> t = targets ? targets() : std::vector<double> {};
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Bars without a target, including every bar when targets is unset, sink toward 0.
        double target = i < t.size() ? t[i] : 0.0;
        double v = m_values[i];
        // A rising bar closes 70 % of the gap per tick and a falling bar 25 %. Rising from 0
        // toward 1 gives 0.7, then 0.91. Falling from 1 toward 0 gives 0.75.
        double k = v < target ? 0.7 : 0.25;
        m_values[i] = v + (target - v) * k;
    }
    apply(tickInterval);
}

void WaveBarsView::flatten()
{
    m_timer.invalidate();
    std::ranges::fill(m_values, 0.0);
    apply(flattenDuration);
}

void WaveBarsView::viewDidMoveToWindow()
{
    if (isInWindow()) {
        if (active)
            start();
    } else {
        // The levels stay, so the bars resume from them.
        m_timer.invalidate();
    }
}

} // namespace irvo
