// One simulated audio cycle end to end: processes play, taps capture and
// mute them, each tap's IOProc runs its DSP on its own queue, the sinks mix.

#include "base/Json.h"
#include "mixer/AudioTap.h"
#include "mixer/Equalizer.h"
#include "sim/Mac.h"
#include "sim/SimAudioRender.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace irvo;

namespace {

constexpr int cycleFrames = 512;
constexpr double sampleRate = 48000;
constexpr double cycleBudgetUs = 1e6 * cycleFrames / sampleRate; // 10.7 ms
const std::vector<double> rockGains {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5};

// A simulated Mac in a temporary home with one output and `apps` playing
// processes, each taken over (`withTaps`) by a tap with the ten-band equaliser.
class World {
public:
    World(int apps, bool withTaps, bool remainder)
    {
        char pattern[] = "/tmp/irvo-audio-bench-XXXXXX";
        m_home = mkdtemp(pattern);
        sim::Scenario scenario;
        scenario.name = "bench";
        scenario.setDescription({{"audio", base::Json::object()}});
        m_mac = std::make_unique<sim::Mac>(sim::Mac::Options {m_home, true, scenario});
        auto& audio = m_mac->audio();
        audio.plug(
            sim::DeviceSpec::speakers("BuiltInSpeakerDevice", "Hoparlör", platform::hal::transport::builtIn), true);
        std::vector<platform::AudioObjectID> tapped {audio.ownProcessObject()};
        for (int i = 0; i < apps; ++i) {
            auto params = sim::AudioProcessSpec::make(1000 + i, "com.example.app" + std::to_string(i), true);
            params.signal = sim::TestSignal {sim::TestSignal::Kind::sine, 220.0 * (i + 1), 0.1f};
            auto process = audio.addProcess(params);
            tapped.push_back(process);
            if (withTaps)
                addTap(AudioTap::Source::processes({process}), 0.8f, "App " + std::to_string(i));
        }
        if (remainder)
            addTap(AudioTap::Source::device(tapped), 0.9f, "Sistem");
        render().setCycleFrames(cycleFrames);
        render().runCycles(4); // the graph is built before timing starts
    }
    ~World()
    {
        m_taps.clear();
        m_mac.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    sim::SimAudioRender& render() { return m_mac->audio().render(); }

private:
    void addTap(AudioTap::Source source, float gain, const std::string& name)
    {
        auto tap = AudioTap::make(m_mac->platform(), std::move(source), "BuiltInSpeakerDevice", gain, name);
        if (!tap)
            std::abort();
        (*tap)->dsp().setFilters(Equalizer::filters(rockGains, (*tap)->sampleRate()));
        m_taps.push_back(std::move(*tap));
    }

    std::filesystem::path m_home;
    std::unique_ptr<sim::Mac> m_mac;
    std::vector<std::unique_ptr<AudioTap>> m_taps;
};

void runCycles(benchmark::State& state, World& world)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        world.render().runCycles(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count()
        / double(state.iterations());
    state.counters["us_per_cycle"] = us;
    state.counters["budget_pct"] = 100 * us / cycleBudgetUs;
}

// The figure: 512 frames through 8 app taps with ten equaliser
// sections each, against the 10.7 ms a cycle lasts at 48 kHz.
void BM_AudioCycle8Taps(benchmark::State& state)
{
    World world(8, true, false);
    runCycles(state, world);
}
BENCHMARK(BM_AudioCycle8Taps)->UseRealTime();

// The same with the remainder tap that re-renders everything else.
void BM_AudioCycle8TapsAndRemainder(benchmark::State& state)
{
    World world(8, true, true);
    runCycles(state, world);
}
BENCHMARK(BM_AudioCycle8TapsAndRemainder)->UseRealTime();

// The floor: eight processes mixed into the sink, no taps, no queues.
void BM_AudioCycleNoTaps(benchmark::State& state)
{
    World world(8, false, false);
    runCycles(state, world);
}
BENCHMARK(BM_AudioCycleNoTaps)->UseRealTime();

} // namespace
