/*
 * Builds a temporary home whose reports folder holds 5,000 files dated an hour back, then times
 * CrashReporter::findReports over the past week; the run is marked skipped unless the last scan
 * returned exactly 20.
 */
#include "maintenance/CrashReporter.h"
#include "sim/Mac.h"
#include "sim/SimProcesses.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace irvo;

namespace {

// The launch scan's search of a full reports folder: 5,000 files of which 20
// are this app's, so only their names lead to opening the file.
void BM_CrashScan(benchmark::State& state)
{
    test::TempHome home;
    sim::Mac mac({home.path(), true, sim::Scenario::makeDefault()});
    // The bundle identifier is set to the value the app's own reports carry in their bundleID
    // field.
    mac.application().setInfoDictionaryValue("CFBundleIdentifier", base::Value("app.irvo"));
    const auto folder = home.path() / CrashReporter::reportsFolder;
    std::filesystem::create_directories(folder);
    const auto recent = std::chrono::file_clock::from_sys(mac.platform().clock.now() - std::chrono::hours(1));
    for (int i = 0; i < 5000; ++i) {
        // Every 250th index is ours (0, 250, …, 4750), so 5000 / 250 = 20 files.
        const bool ours = i % 250 == 0;
        const auto path = folder / ((ours ? "Irvo-" : "Other-") + std::to_string(i) + ".ips");
        std::ofstream(path) << R"({"bundleID":")" << (ours ? "app.irvo" : "com.example.other") << "\"}\n"
                            << std::string(4096, 'r');
        // An hour old, each file falls inside the week-long window given to the scan.
        std::filesystem::last_write_time(path, recent);
    }
    const base::Date since = mac.platform().clock.now() - std::chrono::hours(24 * 7);
    size_t found = 0;
    for (auto _ : state) {
        found = CrashReporter::findReports(mac.platform(), since).size();
        benchmark::DoNotOptimize(found);
    }
    if (found != 20)
        state.SkipWithError("the scan did not find the app's 20 reports");
}
BENCHMARK(BM_CrashScan)->Unit(benchmark::kMillisecond);

} // namespace
