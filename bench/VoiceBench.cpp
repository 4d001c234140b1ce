#include "siri/VoiceAnalyzer.h"
#include "siri/VoiceTrack.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace irvo;

namespace {

// A voice-like signal: a 140 Hz fundamental with a few harmonics whose
// loudness swells at syllable rate, plus a little noise.
std::vector<float> voiceLike(size_t count, double rate)
{
    std::vector<float> samples(count);
    uint32_t seed = 2024;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
        double s = 0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin(2 * M_PI * 140 * h * t) / h;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.01;
        samples[i] = float(0.2 * envelope * s + noise);
    }
    return samples;
}

// One measurement of a 1024-sample block, as the microphone's audio thread
// makes about 40 a second. Budget: 20 µs.
void BM_VoiceMeasure1024(benchmark::State& state)
{
    const auto samples = voiceLike(48000, 48000);
    VoiceAnalyzer analyzer;
    size_t offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.measure(std::span(samples).subspan(offset, 1024), 48000, 1024.0 / 48000));
        offset = (offset + 1024) % (samples.size() - 1024);
    }
}
BENCHMARK(BM_VoiceMeasure1024)->Unit(benchmark::kMicrosecond);

// Pre-analysing a 30 s voice file: 3,601 frames. Budget: 300 ms.
void BM_VoiceTrack30s(benchmark::State& state)
{
    const auto samples = voiceLike(30 * 48000, 48000);
    for (auto _ : state) {
        VoiceTrack track(samples, 48000);
        benchmark::DoNotOptimize(track.drives().data());
    }
    state.counters["frames"] = double(VoiceTrack(samples, 48000).drives().size());
}
BENCHMARK(BM_VoiceTrack30s)->Unit(benchmark::kMillisecond);

} // namespace
