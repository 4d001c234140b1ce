// Onboarding pages as their timelines redraw them at 2×: the Siri orb at
// side 128 (strands blurred each frame), the whole tour page and the whole
// Siri page (the orb floating over its glow, and the Siri card).

#include "app/AppContext.h"
#include "island/NotchIsland.h"
#include "onboarding/ReadyStep.h"
#include "onboarding/SiriIcon.h"
#include "onboarding/SiriStep.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Canvas.h"
#include "ui/Host.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <optional>

using namespace irvo;

namespace {

void frames(benchmark::State& state, ui::View view, ui::Size size, bool withIsland = false)
{
    test::TempHome home;
    auto mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    AppContext::Installation context {mac->platform()};
    // The Siri page reads its setting from the island; the others do without.
    std::optional<NotchIsland> island;
    if (withIsland)
        view = std::move(view).environmentObject(island.emplace(mac->platform()));
    ui::Host host(std::move(view), ui::HostOptions {.loop = &mac->loop(), .size = size});
    host.update();
    // Past the entrances: the last of a page's parts comes in 0.35 s late on
    // a spring that settles in about 1.2 s.
    mac->advance(base::seconds(2));
    host.update();
    ui::Bitmap target = ui::Bitmap::create(int(size.width * 2), int(size.height * 2), 2);
    cairo_t* cr = cairo_create(target.surface());
    cairo_scale(cr, 2, 2); // the host draws in points
    for (auto _ : state) {
        mac->advance(base::seconds(1.0 / 30));
        host.update();
        host.draw(cr, 2);
        cairo_surface_flush(target.surface());
    }
    cairo_destroy(cr);
}

void BM_SiriIconFrame(benchmark::State& state) { frames(state, ui::View(SiriIcon(true, 128)), {128, 128}); }
BENCHMARK(BM_SiriIconFrame)->Unit(benchmark::kMillisecond);

void BM_TourFrame(benchmark::State& state) { frames(state, ui::View(ReadyStep()), {760, 560}); }
BENCHMARK(BM_TourFrame)->Unit(benchmark::kMillisecond);

void BM_SiriStepFrame(benchmark::State& state) { frames(state, ui::View(SiriStep()), {760, 560}, true); }
BENCHMARK(BM_SiriStepFrame)->Unit(benchmark::kMillisecond);

} // namespace
