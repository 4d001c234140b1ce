// The mixer's main-loop paths: a volume slider's drag step, a band slider's
// drag step on the Equalizer page, a full reconciliation, and the app-list
// poll, each in µs per call (a frame at 60 Hz is 16,700 µs).

#include "app/AppContext.h"
#include "audio/DeviceStore.h"
#include "base/Json.h"
#include "mixer/EQPanel.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "sim/Mac.h"
#include "ui/Host.h"
#include "ui/Inspect.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace irvo;

namespace {

const std::vector<const char*> bundles {"com.apple.Music",    "com.spotify.client", "com.apple.Safari",
                                        "com.apple.FaceTime", "com.apple.podcasts", "com.apple.QuickTimePlayerX",
                                        "com.apple.Terminal", "com.apple.clock"};

// A simulated Mac in a temporary home with one output and eight playing apps,
// each turned down (so each has a tap), and the equaliser on.
class World {
public:
    World()
    {
        char pattern[] = "/tmp/irvo-mixer-bench-XXXXXX";
        m_home = mkdtemp(pattern);
        sim::Scenario scenario;
        scenario.name = "bench";
        scenario.setDescription({{"audio", base::Json::object()}});
        m_mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home, true, scenario});
        m_installation = std::make_unique<AppContext::Installation>(m_mac->platform());
        auto& audio = m_mac->audio();
        audio.plug(
            sim::DeviceSpec::speakers("BuiltInSpeakerDevice", "Hoparlör", platform::hal::transport::builtIn), true);
        for (size_t i = 0; i < bundles.size(); ++i) {
            auto pid = m_mac->workspace().launch(bundles[i]);
            audio.setRunningOutput(
                pid, true, sim::TestSignal {sim::TestSignal::Kind::sine, 220.0 * double(i + 1), 0.1f});
        }
        devices = std::make_unique<DeviceStore>(m_mac->platform());
        equalizer = std::make_unique<Equalizer>(m_mac->platform());
        mixer = std::make_unique<Mixer>(m_mac->platform(), *devices, *equalizer);
        equalizer->select(*equalizer->preset(std::string("rock")));
        for (const auto& app : mixer->apps.peek())
            mixer->setVolume(0.8f, app);
        m_mac->runUntilIdle();
        if (mixer->taps().size() != bundles.size())
            std::abort();
    }
    ~World()
    {
        mixer.reset();
        equalizer.reset();
        devices.reset();
        m_installation.reset();
        m_mac.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    void runUntilIdle() { m_mac->runUntilIdle(); }
    base::RunLoop& loop() { return m_mac->platform().mainLoop; }

    std::unique_ptr<DeviceStore> devices;
    std::unique_ptr<Equalizer> equalizer;
    std::unique_ptr<Mixer> mixer;

private:
    std::filesystem::path m_home;
    std::unique_ptr<sim::Mac> m_mac;
    std::unique_ptr<AppContext::Installation> m_installation;
};

// One step of a slider drag: the settings edit, the save of the whole table
// as JSON into the settings store, and the tap's new gain target.
void BM_VolumeDragStep(benchmark::State& state)
{
    World world;
    auto app = world.mixer->apps.peek().front();
    float volume = 0.5f;
    for (auto _ : state) {
        volume = volume > 0.9f ? 0.5f : volume + 0.01f;
        world.mixer->setVolume(volume, app);
    }
    world.runUntilIdle(); // the coalesced write to disk, outside the timing
}
BENCHMARK(BM_VolumeDragStep)->Unit(benchmark::kMicrosecond);

// One step of a band slider's drag on the band panel, end to end: the pointer
// moves, the gain is rounded and set, the preset matched, the "equalizer"
// setting saved, the mixer reconciles and designs and installs the filters on
// every tap, and the panel (sliders and response curve) rebuilds and lays out.
void BM_BandDragStep(benchmark::State& state)
{
    World world;
    ui::Host host(
        ui::View(EQPanel()).environmentObject(*world.equalizer),
        ui::HostOptions {.loop = &world.loop(), .size = {640, 260}});
    host.update();
    const auto frame = host.findAll(ui::Query::type<VerticalGainSlider>()).at(6).frame();
    const double top = frame.y + 10, bottom = frame.maxY() - 10;
    double y = frame.midY();
    double step = 1;
    host.pointerDown({frame.midX(), y});
    for (auto _ : state) {
        if (y + step > bottom || y + step < top)
            step = -step;
        y += step;
        host.pointerMoved({frame.midX(), y});
        host.update();
    }
    host.pointerUp({frame.midX(), y});
    world.runUntilIdle(); // the coalesced write to disk, outside the timing
}
BENCHMARK(BM_BandDragStep)->Unit(benchmark::kMicrosecond);

// A full reconciliation in the steady state: eight app taps updated in place,
// the remainder kept, gains and equaliser filters designed again for each tap.
void BM_Reconcile8Apps(benchmark::State& state)
{
    World world;
    for (auto _ : state)
        world.mixer->reconcile();
}
BENCHMARK(BM_Reconcile8Apps)->Unit(benchmark::kMicrosecond);

// The poll: the process list read, grouped into apps, filtered and sorted,
// then compared with the list shown.
void BM_RefreshApps(benchmark::State& state)
{
    World world;
    for (auto _ : state)
        world.mixer->refresh();
}
BENCHMARK(BM_RefreshApps)->Unit(benchmark::kMicrosecond);

} // namespace
