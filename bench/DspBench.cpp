#include "base/RunLoop.h"
#include "mixer/BandMeter.h"
#include "mixer/Equalizer.h"
#include "mixer/TapDSP.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace irvo;
using platform::AudioBuffer;

namespace {

constexpr int cycleFrames = 512;
constexpr double sampleRate = 48000;
const std::vector<double> rockGains {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5};

// Stereo music-like input: two tones and a little noise per channel.
std::vector<float> stereoInput(int frames)
{
    std::vector<float> samples(2 * size_t(frames));
    uint32_t seed = 12345;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 23) * 0.02f;
        samples[2 * size_t(i)] = 0.3f * std::sin(float(i) * 0.0131f) + 0.1f * std::sin(float(i) * 0.37f) + noise;
        samples[2 * size_t(i) + 1]
            = 0.3f * std::sin(float(i) * 0.0173f + 1) + 0.1f * std::sin(float(i) * 0.29f) - noise;
    }
    return samples;
}

// Times the benchmark loop on the wall clock, so the counters can state plain
// figures: nanoseconds per frame and how many times faster than real time.
class FrameTimer {
public:
    explicit FrameTimer(benchmark::State& state, int frames)
        : m_state(state)
        , m_frames(frames)
        , m_start(std::chrono::steady_clock::now())
    {
    }
    // Call after the loop; returns nanoseconds per frame.
    double report()
    {
        const double elapsed
            = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - m_start).count();
        const double total = double(m_state.iterations()) * m_frames;
        const double perFrame = elapsed / total;
        m_state.counters["ns_per_frame"] = perFrame;
        m_state.counters["x_realtime"] = 1e9 / sampleRate / perFrame;
        m_state.SetItemsProcessed(int64_t(total));
        return perFrame;
    }

private:
    benchmark::State& m_state;
    int m_frames;
    std::chrono::steady_clock::time_point m_start;
};

// Nanoseconds per frame of the ten-section render, for the ratio the
// reference reports in the same run.
double g_tapDSPTenSectionsNs = 0;

// One IOProc cycle: 512 stereo frames in, one stereo output, 0, 5 or 10 sections.
void BM_TapDSPRender(benchmark::State& state)
{
    const int sections = int(state.range(0));
    base::ManualClock clock;
    base::RunLoop loop(clock);
    TapDSP dsp(0.8f, 1.0f, loop);
    auto filters = Equalizer::filters(rockGains, sampleRate);
    filters.resize(size_t(sections));
    dsp.setFilters(filters);
    auto input = stereoInput(cycleFrames);
    std::vector<float> output(2 * cycleFrames);
    AudioBuffer in[] = {AudioBuffer {2, uint32_t(input.size() * 4), input.data()}};
    AudioBuffer out[] = {AudioBuffer {2, uint32_t(output.size() * 4), output.data()}};

    FrameTimer timer(state, cycleFrames);
    for (auto _ : state) {
        dsp.render(in, out);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double perFrame = timer.report();
    if (sections == 10)
        g_tapDSPTenSectionsNs = perFrame;
}
BENCHMARK(BM_TapDSPRender)->Arg(0)->Arg(5)->Arg(10);

// Loud input, then silence: the filter memory decays towards denormals, which
// the render path flushes to zero, so this should cost what a loud cycle does.
void BM_TapDSPRenderDecay(benchmark::State& state)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    TapDSP dsp(1.0f, 1.0f, loop);
    dsp.setFilters(Equalizer::filters(rockGains, sampleRate));
    auto loud = stereoInput(cycleFrames);
    std::vector<float> silence(2 * cycleFrames, 0.0f), output(2 * cycleFrames);
    AudioBuffer loudIn[] = {AudioBuffer {2, uint32_t(loud.size() * 4), loud.data()}};
    AudioBuffer silentIn[] = {AudioBuffer {2, uint32_t(silence.size() * 4), silence.data()}};
    AudioBuffer out[] = {AudioBuffer {2, uint32_t(output.size() * 4), output.data()}};
    dsp.render(loudIn, out);
    FrameTimer timer(state, cycleFrames);
    for (auto _ : state) {
        dsp.render(silentIn, out);
        benchmark::DoNotOptimize(output.data());
    }
    timer.report();
}
BENCHMARK(BM_TapDSPRenderDecay)->Arg(10);

// The same cascade written plainly: double precision, direct form I, one
// channel and one section at a time per frame, no gain or limiter.
void BM_ReferenceCascade(benchmark::State& state)
{
    const int sections = int(state.range(0));
    auto filters = Equalizer::filters(rockGains, sampleRate);
    filters.resize(size_t(sections));
    struct Memory {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    std::vector<Memory> memory(2 * size_t(sections));
    auto input = stereoInput(cycleFrames);
    std::vector<float> output(2 * cycleFrames);

    FrameTimer timer(state, cycleFrames);
    for (auto _ : state) {
        for (int i = 0; i < cycleFrames; ++i) {
            for (int c = 0; c < 2; ++c) {
                double x = input[2 * size_t(i) + size_t(c)];
                for (int k = 0; k < sections; ++k) {
                    const Biquad& q = filters[size_t(k)];
                    Memory& m = memory[size_t(c * sections + k)];
                    const double y = q.b0 * x + q.b1 * m.x1 + q.b2 * m.x2 - q.a1 * m.y1 - q.a2 * m.y2;
                    m.x2 = m.x1;
                    m.x1 = x;
                    m.y2 = m.y1;
                    m.y1 = y;
                    x = y;
                }
                output[2 * size_t(i) + size_t(c)] = float(x);
            }
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    const double perFrame = timer.report();
    // How many times faster the tap DSP ran the same ten sections in this run.
    if (sections == 10 && g_tapDSPTenSectionsNs > 0)
        state.counters["tapdsp_speedup"] = perFrame / g_tapDSPTenSectionsNs;
}
BENCHMARK(BM_ReferenceCascade)->Arg(10);

// Filter design for one tap: ten sections, as every equaliser change does per tap.
void BM_EqualizerFilters(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Equalizer::filters(rockGains, sampleRate));
}
BENCHMARK(BM_EqualizerFilters);

// The level tap's cycle: 2048 stereo frames through five band-passes.
void BM_BandMeterProcess(benchmark::State& state)
{
    constexpr int frames = 2048;
    BandMeter meter(5);
    meter.configure(BandMeter::bandFrequencies, sampleRate);
    auto input = stereoInput(frames);
    AudioBuffer in[] = {AudioBuffer {2, uint32_t(input.size() * 4), input.data()}};
    FrameTimer timer(state, frames);
    for (auto _ : state)
        meter.process(in);
    timer.report();
}
BENCHMARK(BM_BandMeterProcess);

} // namespace
