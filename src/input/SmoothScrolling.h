#pragma once

namespace irvo {

struct ScrollTapState;

// Glides the distance the scroll tap collected from wheel steps out as pixel
// scroll events, 120 a second, each tick moving the share 1 − e^(−dt/τ) of
// what remains, so the motion eases out. Runs on the tap thread's loop; the
// timer exists only while distance is pending.
namespace SmoothScrolling {
    constexpr double tickRate = 120;
    constexpr double maxTickGap = 0.05; // seconds: a stalled thread does not jump
    constexpr double stopBelow = 0.5; // pixels left in both axes end the glide

    // After each swallowed wheel step: starts the timer unless a glide runs.
    void start(ScrollTapState& state);
    // The timer's work.
    void tick(ScrollTapState& state);
    // The thread is ending: the glide is dropped.
    void abandon(ScrollTapState& state);
}

} // namespace irvo
