// The island's drawing: one tick of the level bars (layer moves only, no tree
// rebuild) and one frame of the island panel at 2x, with and without the
// liquid bubble (a blurred, thresholded layer).

#include "island-views/CompactRow.h"
#include "island-views/IslandShape.h"
#include "island-views/LiquidBubble.h"
#include "island-views/WaveBarsView.h"
#include "island/NotchIsland.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

using namespace irvo;

namespace {

// Holds a simulated Mac and an island with no players, a live call and a file transfer at 0.4. The
// destructor resets the island, then the Mac, before m_home is destroyed; since m_home is declared
// last, it would otherwise go first.
class IslandWorld {
public:
    IslandWorld()
    {
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home.path(), true, sim::Scenario::makeDefault()});
        island = std::make_unique<NotchIsland>(
            mac->platform(), NotchIsland::Options {.players = std::vector<std::shared_ptr<IslandPlayer>> {}});
        // The call's start is 75 s before the simulated clock's current time, so it has been
        // running for a while when the row draws.
        island->call = NotchIsland::Call {"us.zoom.xos", "Zoom", mac->clock().now() - base::seconds(75)};
        island->transfer = NotchIsland::Transfer {"a.zip", std::nullopt, false, 0.4};
        mac->runUntilIdle();
    }
    ~IslandWorld()
    {
        island.reset();
        mac.reset();
    }
    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<NotchIsland> island;

private:
    test::TempHome m_home;
};

void BM_WaveBarsTick(benchmark::State& state)
{
    IslandWorld world;
    WaveBarsView view(18, WaveBarsView::green());
    double level = 0;
    // The closure captures level by reference, so each tick reads the value the loop just set: at
    // 0.9 the targets are {0.9, 0.1, 0.9, 0.1, 0.9}.
    view.targets = [&level] { return std::vector<double> {level, 1 - level, level, 1 - level, level}; };
    for (auto _ : state) {
        // Starting from 0, the level alternates 0.9, 0.1, 0.9, …, so every tick gives the bars new
        // targets.
        level = level > 0.5 ? 0.1 : 0.9;
        view.tick();
    }
    benchmark::DoNotOptimize(view.values());
}
BENCHMARK(BM_WaveBarsTick)->Unit(benchmark::kMicrosecond);

void BM_IslandFrame(benchmark::State& state)
{
    IslandWorld world;
    NotchIsland& island = *world.island;
    const bool bubble = state.range(0) != 0;
    // 185 + 2 × 58 = 301 points wide; the black shape behind the row is 12 points wider, 313.
    const double width = 185 + 2 * 58, height = 32;
    ui::Children layers {
        ui::ShapeView(IslandShape {6, 12}.shape()).fill(ui::Paint(ui::Color::black())).frame(width + 12, height),
        ui::View(CompactRow(island, NotchIsland::Live::call())).frame(width, height),
    };
    // With the bubble argument, the liquid bubble goes on top of the shape and the row as a third
    // layer of the stack.
    if (bubble)
        layers.push_back(LiquidBubble(island, NotchIsland::Live::transfer(), 0.5, width / 2, 12, height, {}));
    ui::Host host(
        ui::ZStack(ui::Alignment::top(), std::move(layers))
            .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()}),
        {.loop = &world.mac->loop(),
         .colorScheme = ui::ColorScheme::dark,
         .size = {NotchIsland::panelWidth, NotchIsland::panelHeight}});
    // One update before the loop builds and lays out the tree, so each iteration times only the 2×
    // render.
    host.update();
    for (auto _ : state)
        benchmark::DoNotOptimize(host.render(2));
}
BENCHMARK(BM_IslandFrame)->Arg(0)->Arg(1)->ArgName("bubble")->Unit(benchmark::kMicrosecond);

} // namespace
