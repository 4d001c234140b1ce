#include "displays/DisplayController.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

using namespace irvo;

namespace {

// One step of a brightness slider's drag on the main thread: the level is
// set, listed and stored, and then sent to the monitor's queue (argument 0,
// a display with DDC/CI) or shown by the dimming window (argument 1).
void BM_BrightnessDragStep(benchmark::State& state)
{
    test::TempHome home;
    sim::Mac mac({home.path(), true, sim::Scenario::makeDefault()});
    const bool ddc = state.range(0) == 0;
    if (ddc)
        mac.displayServices().attachMonitor(2);
    DisplayController controller(mac.platform());
    controller.waitForChannels();
    mac.runUntilIdle();
    if (controller.displays.peek()[0].supportsDDC != ddc)
        state.SkipWithError("the display is not paired as expected");
    int step = 0;
    for (auto _ : state) {
        controller.setBrightness(0.2 + 0.6 * double(step++ % 100) / 100, 2);
        benchmark::ClobberMemory();
        if (step % 1024 == 0) { // the main loop's own turns, outside the measure
            state.PauseTiming();
            mac.runUntilIdle();
            state.ResumeTiming();
        }
    }
    controller.waitForChannels();
    mac.runUntilIdle();
    state.SetLabel(ddc ? "DDC/CI" : "dimmed");
}
BENCHMARK(BM_BrightnessDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
