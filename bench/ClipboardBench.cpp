// The clipboard history's file written on every change, the panel's search
// on every keystroke in its field, and at 10,000 records a copy and a typed
// key up to the frame drawn.
#include "app/AppContext.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardPanelView.h"
#include "clipboard/ClipboardSearch.h"
#include "menu/StatusBarController.h"
#include "platform/Screens.h"
#include "sim/Mac.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irvo;

namespace {

struct World {
    std::filesystem::path home
        = std::filesystem::temp_directory_path() / ("irvo-bench-clipboard-" + std::to_string(::getpid()));
    sim::Mac mac {sim::Mac::Options {home, true, sim::Scenario::makeDefault()}};
    AppContext::Installation installation {mac.platform()};
    ClipboardHistory history {mac.platform()};

    // `count` different texts of about `size` bytes of Turkish prose each.
    World(int count, size_t size)
    {
        history.setLimit(std::max(count, 200));
        const std::string prose = "Toplantı notları: salı günü İstanbul ofisinde ılık bir öğle arası, ";
        for (int i = 0; i < count; ++i) {
            std::string text = std::to_string(i) + " ";
            while (text.size() < size)
                text += prose;
            mac.pasteboard().copyText(text);
            history.poll();
        }
    }
    ~World()
    {
        history.flushStore();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

// One save of 200 text records of 1 KB, as every change asks for: a removal
// that finds nothing. The file is written on the store's queue.
void BM_ClipboardSave(benchmark::State& state)
{
    World world(200, 1024);
    const ClipItem nothing {"no such record", std::string(), {}, std::nullopt};
    for (auto _ : state)
        world.history.remove(nothing);
    state.SetLabel(std::to_string(world.history.items().size()) + " records");
}
BENCHMARK(BM_ClipboardSave)->Unit(benchmark::kMillisecond);

// One keystroke's search over N records of S bytes (200 of 10 KB, 10,000 of
// 1 KB) in the Turkish locale, where "I" folds to "ı"; a few records match.
// Each key a query that holds none of those before it and was not typed
// lately, so that no earlier matches are there to start from and every
// record is looked at.
void BM_ClipboardSearchKeystroke(benchmark::State& state)
{
    World world(int(state.range(0)), size_t(state.range(1)));
    const auto& items = world.history.items();
    std::vector<std::string> queries;
    for (int i = 0; i < 4 * int(ClipboardSearch::keptQueries); ++i)
        queries.push_back(std::to_string(100 + i) + " TOPLANTI");
    ClipboardSearch search;
    (void)search.results(items, 1, "x", "tr"); // the texts folded once, as the first key does
    size_t n = 0, found = 0;
    for (auto _ : state) {
        auto results = search.results(items, 1, queries[n++ % queries.size()], "tr");
        found += results.size();
        benchmark::DoNotOptimize(results);
    }
    state.SetLabel(std::to_string(found / std::max<size_t>(n, 1)) + " matches");
}
BENCHMARK(BM_ClipboardSearchKeystroke)->Args({200, 10 * 1024})->Args({10000, 1024})->Unit(benchmark::kMillisecond);

// Another app copies a new 1 KB text into a history of N records: the poll
// that notices it, up to the record stored in memory and handed to the file's
// queue. Main thread only; the writes coalesce behind it.
void BM_ClipboardCopy(benchmark::State& state)
{
    const int count = int(state.range(0));
    World world(count, 1024);
    const std::string prose(1000, 'k');
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.mac.pasteboard().copyText("yeni " + std::to_string(n++) + " " + prose);
        state.ResumeTiming();
        world.history.poll();
    }
    world.history.flushStore();
    state.SetLabel(std::to_string(world.history.items().size()) + " records");
}
BENCHMARK(BM_ClipboardCopy)->Arg(10000)->Unit(benchmark::kMillisecond);

// The dropdown open in clipboard mode over N records of 1 KB, its field
// holding "999 toplant": one key typed (or Backspace, in turn), then the
// built-in screen drawn at 2×. The query matches a few records only; the key
// looks again only at what the query before it found, and Backspace returns
// to a query already answered.
void BM_ClipboardKeystrokeFrame(benchmark::State& state)
{
    const int count = int(state.range(0));
    World world(count, 1024);
    auto& p = world.mac.platform();
    ui::Application application(p);
    ClipboardHistory* history = &world.history;
    auto dropdown = StatusBarController::make(
        p, application, [history] { return ui::View(ClipboardPanelView()).environmentObject(*history); });
    world.mac.runUntilIdle();
    dropdown->open(PanelMode::clipboard);
    world.mac.advance(base::seconds(1));
    world.mac.runUntilIdle();
    ui::Compositor compositor(p);
    const auto screen = p.screens.mainScreen();
    ui::Host& host = *dropdown->panel().host();
    host.update();
    auto field = host.find(ui::Query::id(std::string("search")));
    if (!screen || !field) {
        state.SkipWithError("no screen or no search field");
        return;
    }
    field.type("999 toplant");
    world.mac.runUntilIdle();
    host.update();
    (void)compositor.renderScreen(screen->number, 2);
    bool typed = false;
    // The frame's two halves apart: the key up to the panel rebuilt and laid
    // out, and the screen composed with the panel drawn.
    using Clock = std::chrono::steady_clock;
    Clock::duration rebuilding {}, drawing {};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (typed)
            host.pressKey("Backspace");
        else
            host.find(ui::Query::id(std::string("search"))).type("ı");
        typed = !typed;
        world.mac.runUntilIdle();
        host.update();
        const auto built = Clock::now();
        auto bitmap = compositor.renderScreen(screen->number, 2);
        benchmark::DoNotOptimize(bitmap.surface());
        rebuilding += built - start;
        drawing += Clock::now() - built;
    }
    const auto perFrameMs = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(std::max<int64_t>(state.iterations(), 1));
    };
    state.counters["rebuild_ms"] = perFrameMs(rebuilding);
    state.counters["draw_ms"] = perFrameMs(drawing);
    state.SetLabel(std::to_string(host.findAll(ui::Query::type<ClipRow>()).size()) + " rows");
    dropdown.reset();
}
BENCHMARK(BM_ClipboardKeystrokeFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
