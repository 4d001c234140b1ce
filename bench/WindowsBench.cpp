// The window catalog's hot paths: the listing every Command-Tab and Dock
// preview runs (30 apps with 10 windows each, and 100 with 5 to show it stays
// linear), and the thumbnail cache's memory after many windows came and went.

#include "appkit/Application.h"
#include "platform/ScreenCapture.h"
#include "sim/Mac.h"
#include "support/TempHome.h"
#include "windows/SwitcherModel.h"
#include "windows/WindowCatalog.h"

#include <benchmark/benchmark.h>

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
        bytes = 0;
        for (const auto& [id, image] : world.catalog->cachedThumbnails())
            bytes += image.pixels->byteCount();
        entries = world.catalog->cachedThumbnails().size();
    }
    state.counters["cachedBytes"] = double(bytes);
    state.counters["cachedWindows"] = double(entries);
}
BENCHMARK(BM_ThumbnailCacheAfterChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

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
