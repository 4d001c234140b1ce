/*
 * Benchmarks two menu-bar paths: reading a large system-profiler JSON dump into headphone battery
 * data, with the bare JSON parse of the same text as the baseline, and one step of the status-bar
 * dropdown's height animation drawn at 2×. Both parse benchmarks share one generated text built on
 * first use, and both report bytes processed so their throughputs can be compared directly.
 */
#include "appkit/Application.h"
#include "appkit/EventMonitor.h"
#include "base/Json.h"
#include "menu/HeadphoneBattery.h"
#include "menu/PanelControls.h"
#include "menu/StatusBarController.h"
#include "sim/Mac.h"
#include "ui/Views.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace irvo;

namespace {

// A system profiler's output of about 200 KB: many connected devices, most of
// them not audio, as a busy Mac's Bluetooth list can be.
std::string bigProfilerOutput()
{
    // Six hundred devices at i % 3 == 0 give 200 headphones among 400 keyboards and speakers.
    base::Json connected = base::Json::array();
    for (int i = 0; i < 600; ++i) { // about 330 bytes each
        base::Json properties = {
            {"device_address", "00:11:22:33:44:55"},
            {"device_batteryLevelLeft", std::to_string(i % 100) + "%"},
            {"device_batteryLevelRight", std::to_string((i * 7) % 100) + "%"},
            {"device_firmwareVersion", "6A326"},
            {"device_minorType",
             i % 3 == 0       ? "Headphones"
                 : i % 3 == 1 ? "Keyboard"
                              : "Speaker"},
            {"device_productID", "0x2014"},
            {"device_vendorID", "0x004C"},
        };
        // Each entry is an object with one key, the device's name, holding its properties.
        connected.push_back(base::Json::object({{"Aygıt " + std::to_string(i), properties}}));
    }
    base::Json root = {{"SPBluetoothDataType", base::Json::array({{{"device_connected", connected}}})}};
    // Dumped with an indent of two, so the whitespace counts toward the text's size.
    return root.dump(2);
}

const std::string& profilerOutput()
{
    // Built once, on the first call; the calls before each timing loop keep that cost out of the
    // measurement.
    static const std::string output = bigProfilerOutput();
    return output;
}

// The reference: the JSON reader alone.
void BM_ProfilerOutputJsonAlone(benchmark::State& state)
{
    (void)profilerOutput();
    for (auto _ : state) {
        auto json = base::Json::parse(profilerOutput(), nullptr, false);
        benchmark::DoNotOptimize(json);
    }
    // Iterations times the text's size, so the report gives throughput comparable with the parse
    // benchmark.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(profilerOutput().size()));
}
BENCHMARK(BM_ProfilerOutputJsonAlone)->Unit(benchmark::kMicrosecond);

void BM_ProfilerOutputParse(benchmark::State& state)
{
    (void)profilerOutput();
    for (auto _ : state) {
        auto devices = HeadphoneBattery::parse(profilerOutput());
        benchmark::DoNotOptimize(devices);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(profilerOutput().size()));
}
BENCHMARK(BM_ProfilerOutputParse)->Unit(benchmark::kMicrosecond);

// One frame of the dropdown's height animation: the frame set of the step,
// then the panel drawn at 2× as the compositor draws it, with twenty rows of
// cards.
void BM_PanelHeightStep(benchmark::State& state)
{
    // The process ID keeps the folder distinct per process; the inner block ends the Mac's
    // lifetime before the folder is removed.
    const auto home = std::filesystem::temp_directory_path() / ("irvo-menu-bench-" + std::to_string(getpid()));
    {
        sim::Mac mac(sim::Mac::Options {home, true, sim::Scenario::makeDefault()});
        ui::Application application(mac.platform());
        auto content = [] {
            ui::Children cards;
            for (int i = 0; i < 20; ++i)
                cards.push_back(
                    Module({ModuleTitle("Uygulama " + std::to_string(i + 1), "%" + std::to_string(i * 5))}));
            return ui::VStack({.spacing = 10}, std::move(cards)).padding(12).frame(ui::Frame {.width = 340});
        };
        auto controller = StatusBarController::make(mac.platform(), application, content);
        mac.runUntilIdle();
        controller->open(PanelMode::mixer);
        // Half a second of simulated time passes after the panel opens, before any step is timed.
        mac.advance(base::seconds(0.5));
        bool tall = false;
        for (auto _ : state) {
            const double start = ui::mediaTime(mac.platform());
            // The target alternates, 700 on the first iteration and then 500, so every step
            // changes the height.
            controller->contentHeightChanged((tall = !tall) ? 700 : 500);
            // Steps the animation to 0.15 s after the media time read at this iteration's start.
            controller->stepHeight(start + 0.15);
            auto picture = controller->panel().snapshot(2);
            benchmark::DoNotOptimize(picture);
        }
        controller.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_PanelHeightStep)->Unit(benchmark::kMillisecond);

} // namespace
