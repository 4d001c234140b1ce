// The settings search runs on every keystroke in the toolbar field: the query
// is folded once and looked for in the page texts and the index, folded once
// per language.
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "settings/SettingsSearch.h"
#include "sim/Mac.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace irvo;

namespace {

struct World {
    std::filesystem::path home
        = std::filesystem::temp_directory_path() / ("irvo-bench-search-" + std::to_string(::getpid()));
    sim::Mac mac {sim::Mac::Options {home, true, sim::Scenario::makeDefault()}};
    AppContext::Installation installation {mac.platform()};

    explicit World(const char* language) { mac.defaults().set(AppLanguage::settingsKey, language); }
    ~World()
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

// One keystroke's search over the whole index, with the screens looked at as
// the sidebar does, in each language; the query matches several pages and
// settings.
void BM_SearchKeystroke(benchmark::State& state)
{
    static const char* languages[] = {"tr", "en", "es"};
    static const char* queries[] = {"ses", "volume", "volumen"};
    World world(languages[state.range(0)]);
    const char* query = queries[state.range(0)];
    const OfferedPages offered = OfferedPages::of(&world.mac.platform());
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchResults(query, offered));
    state.SetLabel(languages[state.range(0)]);
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
