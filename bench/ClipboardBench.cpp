// The clipboard history rewrites its whole file on every change, and the
// panel searches every record on every keystroke in its field.
#include "app/AppContext.h"
#include "clipboard/ClipboardHistory.h"
#include "clipboard/ClipboardPanelView.h"
#include "sim/Mac.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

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
        history.setLimit(200);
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
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

// One save of 200 text records of 1 KB: a removal that finds nothing copies
// the list and rewrites the file, as every change does.
void BM_ClipboardSave(benchmark::State& state)
{
    World world(200, 1024);
    const ClipItem nothing {"no such record", std::string(), {}, std::nullopt};
    for (auto _ : state)
        world.history.remove(nothing);
    state.SetLabel(std::to_string(world.history.items().size()) + " records");
}
BENCHMARK(BM_ClipboardSave)->Unit(benchmark::kMillisecond);

// One keystroke's search over 200 records of 10 KB in the Turkish locale,
// where "I" folds to "ı"; one record matches.
void BM_ClipboardSearchKeystroke(benchmark::State& state)
{
    World world(200, 10 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardPanelView::results(world.history.items(), "199 TOPLANTI", "tr"));
    state.SetLabel(
        std::to_string(ClipboardPanelView::results(world.history.items(), "199 TOPLANTI", "tr").size()) + " matches");
}
BENCHMARK(BM_ClipboardSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
