#include "app/AppContext.h"
#include "appkit/Application.h"
#include "base/Json.h"
#include "mixer/Mixer.h"
#include "shell/AppDelegate.h"
#include "shell/AppSupportServices.h"
#include "shell/IrvoApp.h"
#include "sim/Mac.h"
#include "support/settings/SupportSettings.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace irvo;

namespace {

// The launched app on the default simulated Mac, with a dozen apps in the
// mixer and smooth scrolling on: eleven screens of about a hundred rows, as
// a support session sees a busy Mac.
class SchemaWorld {
public:
    SchemaWorld()
    {
        char pattern[] = "/tmp/irvo-schema-bench-XXXXXX";
        m_home = mkdtemp(pattern);
        mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home, true, sim::Scenario::makeDefault()});
        installation = std::make_unique<AppContext::Installation>(mac->platform());
        application = std::make_unique<ui::Application>(mac->platform());
        app = std::make_unique<IrvoApp>(mac->platform(), *application);
        app->launch();
        mac->runUntilIdle();
        services = std::make_unique<AppSupportServices>(app->delegate());
        schema = std::make_unique<SupportSettings>(*services);

        std::vector<AudioApp> apps;
        for (int i = 0; i < 12; ++i) {
            AudioApp listed;
            listed.id = "com.example.player" + std::to_string(i);
            listed.name = "Oynatıcı " + std::to_string(i);
            apps.push_back(listed);
        }
        app->delegate().mixer().apps.set(apps);
        (void)schema->apply("pointer.smoothScrolling", true);
        (void)schema->apply("output.limit", true);
    }
    ~SchemaWorld()
    {
        schema.reset();
        services.reset();
        app.reset();
        application.reset();
        installation.reset();
        mac.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    std::unique_ptr<sim::Mac> mac;
    std::unique_ptr<AppContext::Installation> installation;
    std::unique_ptr<ui::Application> application;
    std::unique_ptr<IrvoApp> app;
    std::unique_ptr<AppSupportServices> services;
    std::unique_ptr<SupportSettings> schema;

private:
    std::filesystem::path m_home;
};

// What the support session does once a second: the whole tree afresh, then
// its sorted-keys text to compare with the last one sent.
void BM_SettingsSchemaJSON(benchmark::State& state)
{
    SchemaWorld world;
    size_t rows = 0;
    for (const auto& screen : world.schema->json())
        for (const auto& section : screen["sections"])
            rows += section["rows"].size();
    for (auto _ : state) {
        std::string text = sortedKeysDump(world.schema->json());
        benchmark::DoNotOptimize(text);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_SettingsSchemaJSON)->Unit(benchmark::kMicrosecond);

} // namespace
