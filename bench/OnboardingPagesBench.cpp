// Onboarding pages as their timelines redraw them at 2×: the Siri orb at
// side 128 (strands blurred each frame) and the whole tour page.

#include "app/AppContext.h"
#include "onboarding/ReadyStep.h"
#include "onboarding/SiriIcon.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Canvas.h"
#include "ui/Host.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace irvo;

namespace {

void frames(benchmark::State& state, ui::View view, ui::Size size)
{
    test::TempHome home;
    auto mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    AppContext::Installation context {mac->platform()};
    ui::Host host(std::move(view), ui::HostOptions {.loop = &mac->loop(), .size = size});
    host.update();
    mac->advance(base::seconds(1)); // past the entrances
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

} // namespace
