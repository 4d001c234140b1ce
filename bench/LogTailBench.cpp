#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <fstream>

using namespace irvo;

namespace {

// The diagnostics package's log: the last 1,500 lines of two full 1 MB log
// files, read on the log's queue while the main thread waits, with the home
// folder's path shortened to "~".
void BM_LogTail1500(benchmark::State& state)
{
    test::TempHome home;
    sim::Mac mac({home.path(), true, sim::Scenario::makeDefault()});
    AppContext::Installation context(mac.platform());
    const auto folder = home.path() / "Library" / "Logs" / "Irvo";
    std::filesystem::create_directories(folder);
    for (const char* name : {"Irvo.1.log", "Irvo.log"}) {
        std::ofstream out(folder / name, std::ios::binary);
        uint64_t written = 0;
        for (int i = 0; written < SupportLog::rotationThreshold; ++i) {
            const std::string line = "2026-12-14T20:00:00Z [destek] Satır " + std::to_string(i) + ": "
                + home.path().string() + "/Downloads/dosya.txt okundu\n";
            out << line;
            written += line.size();
        }
    }
    size_t length = 0;
    for (auto _ : state) {
        auto tail = SupportLog::tail(1500);
        length = tail.size();
        benchmark::DoNotOptimize(tail);
    }
    if (length == 0)
        state.SkipWithError("the tail came back empty");
}
BENCHMARK(BM_LogTail1500)->Unit(benchmark::kMillisecond);

} // namespace
