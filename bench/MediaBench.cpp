// Now playing over a long session: every track change may leave a cover of
// 300 × 300 pixels (about 360 KB) in the player's cache. The benchmark plays
// 10,000 tracks, each with its cover, and reports how many covers and bytes
// the cache holds afterwards and the process's resident memory; the
// reference is the first track's cost alone.

#include "media/MediaPlayer.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace irvo;

namespace {

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void changeTracks(benchmark::State& state, int changes)
{
    test::TempHome home;
    sim::Mac mac(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    auto player = MediaPlayer::make(mac.platform(), MediaPlayer::Source::music(), nullptr);
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < changes; ++i) {
            const std::string id = "com.apple.Music:" + std::to_string(i);
            player->updateForTesting({id, "Track", "Artist", 200}, true, 0);
            player->storeArtworkForTesting(id, id, ui::Bitmap::create(300, 300));
        }
        benchmark::DoNotOptimize(player->artwork.peek());
    }
    bytes = player->artworkCache().size() * 300 * 300 * 4;
    state.counters["cachedCovers"] = double(player->artworkCache().size());
    state.counters["cacheMB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["residentMB"] = residentMegabytes();
}

void BM_TrackChange(benchmark::State& state) { changeTracks(state, 1); }
BENCHMARK(BM_TrackChange)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TrackChanges10k(benchmark::State& state) { changeTracks(state, 10'000); }
BENCHMARK(BM_TrackChanges10k)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
