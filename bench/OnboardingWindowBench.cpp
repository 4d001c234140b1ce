// The onboarding window's whole content as its timelines redraw it at 2×,
// on the tour page: the glowing backdrop, the live tour cards and the bar.

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/Permissions.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "base/Defaults.h"
#include "island/NotchIsland.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingRoot.h"
#include "onboarding/ReadyStep.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Canvas.h"
#include "ui/Host.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>

using namespace irvo;

namespace {

void BM_OnboardingFrame(benchmark::State& state)
{
    test::TempHome home;
    auto mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
    {
        AppContext::Installation context {mac->platform()};
        // A first run whose choices are made: the tour comes first.
        mac->defaults().set("appLanguage", base::Value(std::string("tr")));
        mac->defaults().set("appTheme", base::Value(std::string("light")));
        LanguageStore languages {mac->platform()};
        ThemeStore themes {mac->platform()};
        auto permissions = std::make_shared<Permissions>(mac->platform());
        permissions->refresh();
        NotchIsland island {mac->platform()};
        OnboardingModel model {mac->platform()};
        ui::Application application {mac->platform()};
        const ui::Size size {OnboardingRoot::width, OnboardingRoot::height};
        {
            ui::Host host(
                ui::View(OnboardingRoot(mac->platform()))
                    .environmentObject(model)
                    .environmentObject(*permissions)
                    .environmentObject(languages)
                    .environmentObject(themes)
                    .environmentObject(island)
                    .environmentObject(application),
                // A window gives its content the platform; the root draws
                // nothing without it.
                ui::HostOptions {
                    .loop = &mac->loop(),
                    .size = size,
                    .environment = ui::Environment {}.withObject(mac->platform()),
                });
            host.update();
            // Past the entrances: the last card comes in 0.35 s late on a spring
            // that settles in about 1.2 s.
            mac->advance(base::seconds(2));
            host.update();
            if (model.phase.peek() != OnboardingPhase::tour || !host.find(ui::Query::type<ReadyStep>()))
                state.SkipWithError("not on the tour page");
            ui::Bitmap target = ui::Bitmap::create(int(size.width * 2), int(size.height * 2), 2);
            cairo_t* cr = cairo_create(target.surface());
            cairo_scale(cr, 2, 2); // the host draws in points
            host.draw(cr, 2); // the first frame renders what later frames reuse
            for (auto _ : state) {
                mac->advance(base::seconds(1.0 / 30));
                host.update();
                host.draw(cr, 2);
                cairo_surface_flush(target.surface());
            }
            cairo_destroy(cr);
        }
    }
}
BENCHMARK(BM_OnboardingFrame)->Unit(benchmark::kMillisecond);

} // namespace
