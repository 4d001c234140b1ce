#include "base/Clock.h"
#include "base/RunLoop.h"
#include "input/ScrollTapState.h"
#include "input/SmoothScrolling.h"
#include "sim/SimScrolling.h"
#include "support/CountingAllocator.h"

#include <benchmark/benchmark.h>

using namespace irvo;
using platform::Event;
using platform::EventType;

namespace {

// An event system that takes the glide's posts and drops them.
class QuietEvents final : public platform::EventSystem {
public:
    std::unique_ptr<platform::EventTap> createTap(
        platform::TapLocation, platform::TapPlacement, platform::TapOptions, uint64_t, platform::TapCallback) override
    {
        return nullptr;
    }
    void post(platform::TapLocation, Event) override { ++posts; }
    platform::Point pointerLocation() const override { return {}; }
    uint64_t currentModifierFlags() const override { return 0; }
    uint64_t posts = 0;
};

struct TapBench {
    base::RealClock clock;
    base::RunLoop loop {clock};
    QuietEvents events;
    ScrollTapState state {events, clock, nullptr};
    TapBench() { state.loop = &loop; }
};

// Runs `callback` on one wheel event per iteration, handing a passed event
// back in for the next, and reports the allocations per event.
template <class Callback> void run(benchmark::State& s, ScrollTapState& state, Callback callback)
{
    Event event = sim::SimScrolling::wheelEvent(1);
    event.type = EventType::scrollWheel;
    const long before = test::allocationCount();
    for (auto _ : s) {
        auto out = callback(&state, EventType::scrollWheel, event);
        if (out)
            event = std::move(*out);
        benchmark::DoNotOptimize(event);
    }
    s.counters["allocations/event"]
        = benchmark::Counter(double(test::allocationCount() - before), benchmark::Counter::kAvgIterations);
}

std::optional<Event> doNothing(ScrollTapState*, EventType, Event& event)
{
    return std::optional<Event>(std::move(event));
}

void BM_ScrollTapDoNothing(benchmark::State& s)
{
    TapBench b;
    run(s, b.state, doNothing);
}
BENCHMARK(BM_ScrollTapDoNothing);

// A mouse event with nothing to change.
void BM_ScrollTapPassThrough(benchmark::State& s)
{
    TapBench b;
    run(s, b.state, scrollTapCallback);
}
BENCHMARK(BM_ScrollTapPassThrough);

// A classic mouse against natural scrolling: the vertical axis inverted.
void BM_ScrollTapInvert(benchmark::State& s)
{
    TapBench b;
    b.state.invertMouseVertical = true;
    run(s, b.state, scrollTapCallback);
}
BENCHMARK(BM_ScrollTapInvert);

// A wheel step swallowed into a running glide.
void BM_ScrollTapWheelToGlide(benchmark::State& s)
{
    TapBench b;
    b.state.smoothScrolling = true;
    Event first = sim::SimScrolling::wheelEvent(1);
    scrollTapCallback(&b.state, EventType::scrollWheel, first); // starts the glide's timer
    run(s, b.state, scrollTapCallback);
}
BENCHMARK(BM_ScrollTapWheelToGlide);

// One tick of a glide with distance always pending: the share moved and one
// pixel event posted.
void BM_SmoothScrollTick(benchmark::State& s)
{
    TapBench b;
    b.state.smoothScrolling = true;
    b.state.lastTick = base::toSeconds(b.clock.uptime());
    for (auto _ : s) {
        b.state.pendingY = 4800;
        b.state.lastTick -= 1.0 / 120;
        SmoothScrolling::tick(b.state);
    }
    benchmark::DoNotOptimize(b.events.posts);
}
BENCHMARK(BM_SmoothScrollTick);

} // namespace
