// The window catalog's hot paths: the listing every Command-Tab and Dock
// preview runs (30 apps with 10 windows each, and 100 with 5 to show it stays
// linear), and the thumbnail cache's memory after many windows came and went;
// and Command-Tab itself, from the key to the frame with the switcher shown.

#include "appkit/AppKit.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "ui/Host.h"
#include "windows/SwitcherModel.h"
#include "windows/WindowCatalog.h"
#include "windows/WindowSwitcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace irvo;

namespace {

struct World {
    World()
    {
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
        mac->privacy().setTrusted(true);
        mac->privacy().setScreenCapture(true);
        application = std::make_unique<ui::Application>(mac->platform());
        catalog = std::make_unique<WindowCatalog>(mac->platform(), *application);
    }
    int32_t launch(int i)
    {
        sim::SimWorkspace::ProcessSpec spec;
        spec.name = "App " + std::to_string(i);
        spec.bundleIdentifier = "com.example.app" + std::to_string(i);
        return mac->workspace().launch(spec);
    }
    test::TempHome home;
    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<ui::Application> application;
    std::unique_ptr<WindowCatalog> catalog;
};

void BM_ListWindows300(benchmark::State& state)
{
    const int apps = int(state.range(0)), perApp = int(state.range(1));
    World world;
    for (int a = 0; a < apps; ++a) {
        const auto pid = world.launch(a);
        for (int w = 0; w < perApp; ++w) {
            const auto n = world.mac->windowServer().addAppWindow(
                pid, "Belge " + std::to_string(w), platform::Rect(20.0 * w, 30.0 * a, 600, 400));
            if (w % 4 == 3)
                world.mac->appWindows().setMinimized(n, true);
            else if (w % 4 == 2)
                world.mac->appWindows().moveToSpace(n, 2);
        }
    }
    size_t listed = 0;
    for (auto _ : state) {
        auto list = world.catalog->windows();
        listed = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["windows"] = double(listed);
    state.SetItemsProcessed(state.iterations() * apps * perApp);
}
BENCHMARK(BM_ListWindows300)->Args({30, 10})->Args({100, 5})->Unit(benchmark::kMillisecond);

// 5,000 windows come and go, each shown once in a batch of thumbnails at the
// switcher's size; the cache ends holding only the windows still open.
void BM_ThumbnailCacheAfterChurn(benchmark::State& state)
{
    size_t bytes = 0, entries = 0;
    for (auto _ : state) {
        World world;
        const auto pid = world.launch(0);
        std::vector<uint32_t> open;
        for (int i = 0; i < 5000; ++i) {
            open.push_back(world.mac->windowServer().addAppWindow(pid, "w", platform::Rect(0, 0, 1000, 500)));
            if (open.size() > 10) {
                world.mac->appWindows().close(open.front());
                open.erase(open.begin());
            }
            if (i % 10 == 9) {
                auto list = world.catalog->windows();
                world.catalog->thumbnails(list, 220, {});
                world.mac->runUntilIdle();
            }
        }
        world.catalog->windows();
        bytes = world.catalog->cachedThumbnails().heldBytes();
        entries = world.catalog->cachedThumbnails().size();
    }
    state.counters["cachedBytes"] = double(bytes);
    state.counters["cachedWindows"] = double(entries);
}
BENCHMARK(BM_ThumbnailCacheAfterChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

// Command-Tab held over N windows of 30 apps: the key down reaches the
// switcher, the list loads on the next turn, the panel shows 0.12 s later and
// fades in while the thumbnails come, and the built-in screen is drawn at 2×.
// The virtual clock stands still in between: the time is the work. Counters:
// the cards on screen and the component bodies built per opening, which
// follow the cards on screen, not the windows.
void switcherOpen(benchmark::State& state, bool cold)
{
    const int count = int(state.range(0));
    World world;
    auto& p = world.mac->platform();
    std::vector<int32_t> pids;
    for (int a = 0; a < std::min(30, count); ++a)
        pids.push_back(world.launch(a));
    for (int i = 0; i < count; ++i)
        world.mac->windowServer().addAppWindow(
            pids[size_t(i) % pids.size()], "Belge " + std::to_string(i),
            platform::Rect(40.0 + (i % 40) * 12, 80.0 + (i % 25) * 10, 900, 560));
    auto switcher = WindowSwitcher::make(p, *world.catalog, [] { return true; });
    ui::Compositor compositor(p);
    const auto screen = p.screens.mainScreen();
    if (!screen) {
        state.SkipWithError("no built-in screen");
        return;
    }
    world.mac->runUntilIdle();
    // The screen was on show before the key: its windows are drawn already.
    (void)compositor.renderScreen(screen->number, 2);
    auto key = [&](uint16_t code) {
        platform::Event e = platform::Event::keyboard(code, true);
        e.flags = platform::EventFlags::command;
        switcher->handle(e.type, e);
    };
    uint64_t bodies = 0, opens = 0;
    // Where the time goes, in milliseconds per open: the key and its loop
    // turn, the delay before the panel shows, its fade-in, the frame drawn.
    double phases[4] = {};
    const char* const phaseNames[4] = {"key", "show", "fade", "render"};
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t = Clock::now();
        const auto lap = [&](int phase) {
            const auto n = Clock::now();
            phases[phase] += std::chrono::duration<double, std::milli>(n - t).count();
            t = n;
        };
        const uint64_t before = switcher->panel() ? switcher->panel()->host()->bodyCount() : 0;
        key(48);
        world.mac->runUntilIdle();
        lap(0);
        world.mac->advance(base::seconds(WindowSwitcher::showDelay));
        lap(1);
        world.mac->advance(base::seconds(0.15));
        lap(2);
        auto bitmap = compositor.renderScreen(screen->number, 2);
        lap(3);
        benchmark::DoNotOptimize(bitmap.surface());
        state.PauseTiming();
        bodies += switcher->panel()->host()->bodyCount() - before;
        ++opens;
        key(53);
        world.mac->runUntilIdle();
        // The screen as it shows once the panel is gone, as the next key finds it.
        bitmap = {};
        (void)compositor.renderScreen(screen->number, 2);
        if (cold) // past the sweeps: what a hidden panel kept is gone
            world.mac->advance(base::seconds(2 * ui::appkit::State::sweepDelay + 1));
        state.ResumeTiming();
    }
    for (int phase = 0; phase < 4; ++phase)
        state.counters[phaseNames[phase]] = opens ? phases[phase] / double(opens) : 0;
    const auto [first, last] = switcher->model.shownCards.peek();
    state.counters["cardsShown"] = double(std::min(last, count) - first);
    state.counters["bodiesPerOpen"] = opens ? double(bodies) / double(opens) : 0;
}
// Opened again soon after it closed: the panel's picture and backdrop are
// still kept.
void BM_SwitcherOpen(benchmark::State& state) { switcherOpen(state, false); }
BENCHMARK(BM_SwitcherOpen)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
// The first open after a while: the sweeps let go of what the hidden panel
// kept, and everything is drawn and blurred afresh.
void BM_SwitcherOpenCold(benchmark::State& state) { switcherOpen(state, true); }
BENCHMARK(BM_SwitcherOpenCold)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

// The switcher's filter after one typed character over 500 windows: the
// cards the panel shows are recomputed from the folded names (under 1 ms).
static void BM_SwitcherFilter500(benchmark::State& state)
{
    SwitcherModel model;
    std::vector<WindowInfo> windows;
    for (uint32_t i = 0; i < 500; ++i)
        windows.push_back(WindowInfo {
            i + 1, int32_t(400 + i % 40), "Uygulama " + std::to_string(i % 40),
            "Belge " + std::to_string(i) + " — Çalışma Taslağı", false});
    model.windows.set(std::move(windows));
    const char* typed[] = {"ç", "t", "1", "ş"};
    size_t n = 0;
    for (auto _ : state) {
        model.query.set(std::string("belge ") + typed[n++ % 4]);
        benchmark::DoNotOptimize(model.visible());
    }
}
BENCHMARK(BM_SwitcherFilter500)->Unit(benchmark::kMicrosecond);
