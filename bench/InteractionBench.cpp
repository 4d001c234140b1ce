// What a user waits for after an input event, in the whole app on the
// simulated Mac: the event goes in at the hardware level, passes the event
// taps to the settings window, the models change, the views that read them
// rebuild and lay out, and the built-in screen is composited at 2×. Each
// iteration ends with that frame drawn. Milliseconds per event.
//
// BM_MixerPageDragStep/N: the settings window on the Mixer page with N apps
// playing; one step of a drag on the first app's volume slider.
// BM_SettingsSearchKeystrokeFrame: the toolbar search field open with "se";
// alternately an "s" typed and erased, each with the search and the sidebar
// of hits it brings.

#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Window.h"
#include "host/HardwareInput.h"
#include "host/KeyCodes.h"
#include "settings/ToolbarSearch.h"
#include "shell/IrvoApp.h"
#include "sim/Mac.h"
#include "sim/SimWindowServer.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace irvo;

namespace {

constexpr uint32_t builtInScreen = 1;

// The app launched as a returning user finds it: first run done, the
// settings window open on the Mixer page.
class World {
public:
    explicit World(int extraApps)
    {
        char pattern[] = "/tmp/irvo-interaction-bench-XXXXXX";
        m_home = mkdtemp(pattern);
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home, true, sim::Scenario::makeDefault()});
        auto& defaults = mac->defaults();
        defaults.set(AppLanguage::settingsKey, std::string("tr"));
        defaults.set(AppTheme::settingsKey, std::string("system"));
        defaults.set("introTourSeen", base::Value(true));
        defaults.set("whatsNewSeen", base::Value(std::string("1.6")));
        defaults.set("permissionsSnoozedUntil", base::Value(mac->clock().now() + base::seconds(86'400)));
        for (int i = 0; i < extraApps; ++i) {
            auto pid = mac->workspace().launch("com.example.player" + std::to_string(i));
            mac->audio().setRunningOutput(
                pid, true, sim::TestSignal {sim::TestSignal::Kind::sine, 220.0 + double(i), 0.05f});
        }
        installation = std::make_unique<AppContext::Installation>(mac->platform());
        application = std::make_unique<ui::Application>(mac->platform());
        app = std::make_unique<IrvoApp>(mac->platform(), *application);
        app->launch();
        mac->runUntilIdle();
        // The mixer's poll finds every playing app.
        mac->advance(base::seconds(3));
        mac->runUntilIdle();
        window = application->window("main");
        if (!window)
            std::abort();
        compositor = std::make_unique<ui::Compositor>(mac->platform());
        input = std::make_unique<host::HardwareInput>(mac->events(), mac->inputSources(), &mac->loop());
        frame();
    }
    ~World()
    {
        input.reset();
        compositor.reset();
        app.reset();
        application.reset();
        installation.reset();
        mac.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    // A point of the window's content (host coordinates) on the screen.
    platform::Point onScreen(ui::Point p) const
    {
        platform::Rect frame = mac->windowServer().params(window->windowNumber()).frame;
        return {frame.x + p.x, frame.y + window->titlebarHeight() + p.y};
    }
    ui::Host& host() const { return *window->host(); }
    void frame()
    {
        mac->runUntilIdle();
        auto bitmap = compositor->renderScreen(builtInScreen, 2);
        benchmark::DoNotOptimize(bitmap.surface());
    }

    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<AppContext::Installation> installation;
    std::unique_ptr<ui::Application> application;
    std::unique_ptr<IrvoApp> app;
    ui::Window* window = nullptr;
    std::unique_ptr<ui::Compositor> compositor;
    std::unique_ptr<host::HardwareInput> input;

private:
    std::filesystem::path m_home;
};

// The kit's work per event: bodies built, measures and placements computed.
void perIteration(benchmark::State& state, const ui::KitCounters& before, const ui::KitCounters& after)
{
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bodies"] = double(after.bodies - before.bodies) / n;
    state.counters["layouts"] = double(after.layouts - before.layouts) / n;
}

void BM_MixerPageDragStep(benchmark::State& state)
{
    const int apps = int(state.range(0));
    World world(apps);
    auto slider = world.host().find(ui::Query::id(std::string("volume")));
    if (!slider) {
        state.SkipWithError("no app row on the Mixer page");
        return;
    }
    const ui::Rect r = slider.frame();
    const double left = r.x + 20, right = r.maxX() - 20;
    double x = r.midX();
    double step = 2;
    world.input->moveTo(world.onScreen({x, r.midY()}));
    world.input->press(platform::MouseButton::left);
    world.frame();
    const auto before = ui::kitCounters();
    for (auto _ : state) {
        if (x + step > right || x + step < left)
            step = -step;
        x += step;
        world.input->moveTo(world.onScreen({x, r.midY()}));
        world.frame();
    }
    const auto after = ui::kitCounters();
    world.input->release(platform::MouseButton::left);
    world.frame();
    perIteration(state, before, after);
    state.counters["rows"] = double(world.host().findAll(ui::Query::id(std::string("volume"))).size());
}
BENCHMARK(BM_MixerPageDragStep)->Arg(8)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SettingsSearchKeystrokeFrame(benchmark::State& state)
{
    World world(0);
    // A click on the search capsule in the title bar opens the field.
    (void)world.window->snapshot(1); // lays the toolbar out
    auto capsule = world.host().find(ui::Query::type<ToolbarSearch>());
    if (!capsule) {
        state.SkipWithError("no search in the toolbar");
        return;
    }
    const ui::Rect item = capsule.frame();
    world.input->click(world.onScreen({item.x + 8, item.y + item.height / 2}));
    world.mac->advance(base::seconds(0.1)); // the caret lands 0.05 s later
    world.input->type("se");
    world.frame();
    bool typed = false;
    const auto before = ui::kitCounters();
    for (auto _ : state) {
        if (typed) {
            world.input->key(host::KeyCodes::deleteKey, true);
            world.input->key(host::KeyCodes::deleteKey, false);
        } else {
            world.input->type("s");
        }
        typed = !typed;
        world.frame();
    }
    perIteration(state, before, ui::kitCounters());
}
BENCHMARK(BM_SettingsSearchKeystrokeFrame)->Unit(benchmark::kMillisecond);

} // namespace
