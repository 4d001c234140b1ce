/*
 * Maps the input meter's level to five bar targets and drives a green WaveBarsView from the meter,
 * starting or flattening the bars only when their running state changes.
 */
#include "island-views/MicBars.h"

#include "audio/InputMeter.h"
#include "island-views/WaveBarsView.h"

#include <algorithm>

namespace irvo {

std::array<double, 5> MicBars::targets(float level)
{
    // Levels up to 0.35 give 0 and e reaches 1 at 0.8. For example, level 0.62 gives (0.62 - 0.35)
    // / 0.45 = 0.6.
    float e = std::max(0.0f, (level - 0.35f) / 0.45f);
    // The weights peak at the middle bar. With e at 0.6 the targets are 0.33, 0.51, 0.6, 0.48 and
    // 0.36, and each is capped at 1.
    constexpr std::array<double, 5> weights {0.55, 0.85, 1, 0.8, 0.6};
    std::array<double, 5> out {};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::min(1.0, double(e) * weights[i]);
    return out;
}

ui::View MicBars::body(ui::Context&) const
{
    // Read here so that the bars start and stop with the meter.
    bool running = meter && !muted && meter->isRunning.get();
    double h = height;
    return ui::Representable<WaveBarsView>(
        [h] { return std::make_shared<WaveBarsView>(h, WaveBarsView::green()); },
        [meter = meter, muted = muted, running](WaveBarsView& view) {
            // The closure reads the level each time it is called, so every tick uses the meter's
            // current value.
            view.targets = [meter] {
                auto t = targets(meter ? meter->level.peek() : 0.0f);
                return std::vector<double>(t.begin(), t.end());
            };
            // When muted or without a meter, the bars are flattened only if they were moving, so
            // repeated updates don't restart the settling animation.
            if (muted || !meter) {
                bool was = view.active;
                view.active = false;
                if (was)
                    view.flatten();
                return;
            }
            // Only a change in running calls start or flatten. WaveBarsView leaves both calls to
            // its owner when active changes.
            if (view.active != running) {
                view.active = running;
                if (running)
                    view.start();
                else
                    view.flatten();
            }
        });
}

} // namespace irvo
