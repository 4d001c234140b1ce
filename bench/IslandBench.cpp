// The island's hot paths: the pointer test the event tap runs on every mouse
// move while the island is not hovered, and the derived state (activities,
// mode, bubble, size) that every hover tick and every drawing of the island
// reads. Both are computed from scratch on each read. The reference is the
// bare rectangle test on fixed numbers.

#include "island/NotchIsland.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace irvo;

namespace {

class BenchPlayer final : public IslandPlayer {
public:
    BenchPlayer(std::string id, bool playing, int changed)
        : m_id(std::move(id))
        , m_playing(playing)
        , m_changed(base::Date {} + base::seconds(changed))
    {
    }
    const std::string& bundleID() const override { return m_id; }
    bool hasTrack() const override { return true; }
    bool isPlaying() const override { return m_playing; }
    base::Date lastChange() const override { return m_changed; }
    void refreshProgress() override { }

private:
    std::string m_id;
    bool m_playing;
    base::Date m_changed;
};

class World {
public:
    // Busy: nine players with tracks, a call, a countdown and a transfer.
    explicit World(bool busy)
    {
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home.path(), true, sim::Scenario::makeDefault()});
        NotchIsland::Options options;
        options.players.emplace();
        if (busy)
            for (int i = 0; i < 9; ++i)
                options.players->push_back(
                    std::make_shared<BenchPlayer>("com.example.player" + std::to_string(i), i % 2 == 0, i));
        island = std::make_unique<NotchIsland>(mac->platform(), std::move(options));
        if (busy) {
            island->call = NotchIsland::Call {"us.zoom.xos", "Zoom", {}};
            island->ownCountdown = NotchIsland::Countdown {{}, 60, false, false};
            island->transfer = NotchIsland::Transfer {"a.zip", std::nullopt, false, 0.5};
            island->inFront = {"com.example.player4"};
        }
        mac->runUntilIdle();
    }
    ~World()
    {
        island.reset();
        mac.reset();
    }

    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<NotchIsland> island;

private:
    test::TempHome m_home;
};

// A pointer just below the notch: outside, so hovering never starts.
constexpr platform::Point below {756, 982 - 60};

void BM_RectContainsReference(benchmark::State& state)
{
    platform::Rect rect(655.5, 950, 201, 36);
    platform::Point p = below;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(rect.contains(p));
    }
}
BENCHMARK(BM_RectContainsReference);

void BM_PointerTest(benchmark::State& state)
{
    World world(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(world.island->hitRect(0).contains(below));
}
BENCHMARK(BM_PointerTest)->Arg(0)->Arg(1)->ArgName("busy");

void BM_DerivedState(benchmark::State& state)
{
    World world(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.island->activities());
        benchmark::DoNotOptimize(world.island->mode());
        benchmark::DoNotOptimize(world.island->size());
    }
}
BENCHMARK(BM_DerivedState);

} // namespace
