// The onboarding window's backdrop: one frame at 780 × 590 points at 2×, as
// the animation timeline redraws it (the glows move; each was blurred once).

#include "onboarding/OnboardingBackground.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Canvas.h"
#include "ui/Host.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace irvo;

namespace {

void BM_OnboardingBackground(benchmark::State& state)
{
    test::TempHome home;
    auto mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    ui::Host host(
        ui::View(OnboardingBackground(true)),
        ui::HostOptions {.loop = &mac->loop(), .colorScheme = ui::ColorScheme::dark, .size = {780, 590}});
    host.update();
    ui::Bitmap target = ui::Bitmap::create(1560, 1180, 2);
    cairo_t* cr = cairo_create(target.surface());
    host.draw(cr, 2); // the first frame blurs the glows
    for (auto _ : state) {
        mac->advance(base::seconds(1.0 / 30));
        host.update();
        host.draw(cr, 2);
        cairo_surface_flush(target.surface());
    }
    cairo_destroy(cr);
}
BENCHMARK(BM_OnboardingBackground)->Unit(benchmark::kMillisecond);

} // namespace
