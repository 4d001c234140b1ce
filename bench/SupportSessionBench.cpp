#include "app/AppContext.h"
#include "appkit/Application.h"
#include "audio/AudioApp.h"
#include "base/Json.h"
#include "maintenance/SettingsBackup.h"
#include "mixer/Mixer.h"
#include "shell/AppDelegate.h"
#include "shell/IrvoApp.h"
#include "sim/Mac.h"
#include "support/SupportSession.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace irvo;

namespace {

// The snapshot a running support session builds before each sync: every
// support screen of the launched app on the default simulated Mac with a
// dozen apps in the mixer, the ten backups the app keeps, and the verbose and
// pin state; then its sorted-keys text, to compare with what was sent last.
void BM_SyncSnapshot(benchmark::State& state)
{
    char pattern[] = "/tmp/irvo-sync-bench-XXXXXX";
    const std::filesystem::path home = mkdtemp(pattern);
    {
        sim::Mac mac(sim::Mac::Options {home, true, sim::Scenario::makeDefault()});
        AppContext::Installation installation(mac.platform());
        // Made before the app runs, so that moving the clock between them draws nothing.
        SettingsBackup backups(mac.platform());
        for (int i = 0; i < 12; ++i) {
            backups.make("Yedek " + std::to_string(i));
            mac.advance(base::seconds(61));
        }
        ui::Application application(mac.platform());
        IrvoApp app(mac.platform(), application);
        app.launch();
        mac.runUntilIdle();

        std::vector<AudioApp> apps;
        for (int i = 0; i < 12; ++i) {
            AudioApp listed;
            listed.id = "com.example.player" + std::to_string(i);
            listed.name = "Oynatıcı " + std::to_string(i);
            apps.push_back(listed);
        }
        app.delegate().mixer().apps.set(apps);
        SupportSession& session = app.delegate().support();
        size_t listed = 0;
        if (auto first = session.stateJSON())
            listed = first->first["backups"].size();
        for (auto _ : state) {
            auto snapshot = session.stateJSON();
            benchmark::DoNotOptimize(snapshot);
        }
        state.counters["backups"] = double(listed);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
BENCHMARK(BM_SyncSnapshot)->Unit(benchmark::kMicrosecond);

} // namespace
