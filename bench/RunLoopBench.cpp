/*
 * Times the run loop driven by a manual clock: one benchmark posts batches of 1, 64 or 1024
 * closures and drains them, and the other schedules 256 delayed closures and advances the clock
 * past them.
 */
#include "base/RunLoop.h"

#include <benchmark/benchmark.h>

using namespace irvo::base;

// Posting a batch of closures and draining them: the main loop's fixed cost
// per unit of work.
static void BM_RunLoopPostRun(benchmark::State& state)
{
    ManualClock clock;
    RunLoop loop(clock);
    int64_t counter = 0;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            loop.post([&counter] { ++counter; });
        loop.runUntilIdle();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_RunLoopPostRun)->Arg(1)->Arg(64)->Arg(1024);

static void BM_RunLoopTimers(benchmark::State& state)
{
    ManualClock clock;
    RunLoop loop(clock);
    int64_t counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i)
            loop.postAfter(std::chrono::milliseconds(i % 17), [&counter] { ++counter; });
        loop.advance(std::chrono::milliseconds(20));
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RunLoopTimers);
