// The localization lookups run in view bodies on every redraw: one settings
// read and one hash lookup each.
#include "app/AppLanguage.h"
#include "app/Localization.h"
#include "sim/Mac.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

using namespace irvo;

namespace {

struct World {
    std::filesystem::path home
        = std::filesystem::temp_directory_path() / ("irvo-bench-l10n-" + std::to_string(::getpid()));
    sim::Mac mac {sim::Mac::Options {home, true, sim::Scenario::makeDefault()}};
    // Members initialise in declaration order, so the Mac is built on home and the installation on
    // the Mac.
    AppLanguage::Installation installation {mac.platform()};

    explicit World(const char* language)
    {
        // With a null language the setting stays unset, and the language is left to the simulated
        // locale's preferred languages.
        if (language)
            mac.defaults().set(AppLanguage::settingsKey, language);
    }
    ~World()
    {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
};

void BM_L_English(benchmark::State& state)
{
    World world("en");
    for (auto _ : state)
        benchmark::DoNotOptimize(L("Pencereyi sol üçte ikiye yerleştir"));
}
BENCHMARK(BM_L_English);

void BM_L_Detected(benchmark::State& state)
{
    World world(nullptr);
    // None of these preferred languages is Turkish or English, so this case times the lookup with
    // a detected language.
    world.mac.locale().setPreferredLanguages({"de-DE", "fr-FR", "es-ES"});
    for (auto _ : state)
        benchmark::DoNotOptimize(L("Pencereyi sol üçte ikiye yerleştir"));
}
BENCHMARK(BM_L_Detected);

void BM_Lc_FallsBackToThePlainRow(benchmark::State& state)
{
    World world("es");
    // A lookup keyed by both the text and the context "tema", with the Spanish setting.
    for (auto _ : state)
        benchmark::DoNotOptimize(Lc("Kapalı", "tema"));
}
BENCHMARK(BM_Lc_FallsBackToThePlainRow);

void BM_L_Turkish(benchmark::State& state)
{
    World world("tr");
    for (auto _ : state)
        benchmark::DoNotOptimize(L("Pencereyi sol üçte ikiye yerleştir"));
}
BENCHMARK(BM_L_Turkish);

} // namespace
