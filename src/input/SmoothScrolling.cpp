#include "input/SmoothScrolling.h"

#include "base/Clock.h"
#include "input/ScrollTapState.h"

#include <cmath>

namespace irvo {

namespace smooth_scrolling_detail {

    // Moves the share `k` of what is pending in one axis; returns the whole
    // pixels to post, truncated toward zero, and keeps the fraction.
    int32_t advance(double& pending, double& carry, double k)
    {
        const double step = pending * k;
        pending -= step;
        const double total = step + carry;
        const double whole = std::trunc(total);
        carry = total - whole;
        return static_cast<int32_t>(whole);
    }

    // A scroll event in pixels, as the system makes one without a source.
    platform::Event pixelScroll(int32_t vertical, int32_t horizontal)
    {
        namespace EventField = platform::EventField;
        platform::Event event;
        event.type = platform::EventType::scrollWheel;
        event.setIntegerField(EventField::scrollWheelEventIsContinuous, 1);
        event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, vertical);
        event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis2, horizontal);
        event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis1, vertical);
        event.setDoubleField(EventField::scrollWheelEventFixedPtDeltaAxis2, horizontal);
        event.setIntegerField(EventField::eventSourceUserData, ScrollTapState::marker);
        return event;
    }

} // namespace smooth_scrolling_detail

void SmoothScrolling::start(ScrollTapState& state)
{
    if (state.smoothTimer)
        return;
    base::RunLoop* loop = state.loop ? state.loop : base::RunLoop::current();
    if (!loop)
        return;
    state.lastTick = base::toSeconds(state.clock.uptime());
    // The timer does not hold the state: the state owns the timer.
    ScrollTapState* target = &state;
    state.smoothTimer = base::Timer::scheduleRepeating(
        *loop, base::Duration::zero(), base::seconds(1.0 / tickRate), [target] { tick(*target); });
}

void SmoothScrolling::tick(ScrollTapState& state)
{
    using namespace smooth_scrolling_detail;
    const double now = base::toSeconds(state.clock.uptime());
    const double dt = std::min(now - state.lastTick, maxTickGap);
    state.lastTick = now;
    const double k = 1 - std::exp(-dt / state.scrollTau.load(std::memory_order_relaxed));
    const int32_t y = advance(state.pendingY, state.carryY, k);
    const int32_t x = advance(state.pendingX, state.carryX, k);
    if (y != 0 || x != 0) {
        // Made without a source, the event is where the pointer is.
        platform::Event event = pixelScroll(y, x);
        event.location = state.events.pointerLocation();
        state.events.post(platform::TapLocation::session, std::move(event));
    }
    if (std::abs(state.pendingY) < stopBelow && std::abs(state.pendingX) < stopBelow)
        abandon(state);
}

void SmoothScrolling::abandon(ScrollTapState& state)
{
    state.pendingX = state.pendingY = 0;
    state.carryX = state.carryY = 0;
    if (state.smoothTimer) {
        state.smoothTimer->invalidate();
        state.smoothTimer.reset();
    }
}

} // namespace irvo
