#include "siri/DropField.h"

#include <benchmark/benchmark.h>

using namespace irvo;

namespace {

// A fully grown drop hanging from a 200 × 32 notch at half a point per drop unit.
DropFrame restingFrame()
{
    DropFrame f;
    const double cx = 200, cy = 51.5, scale = 0.5;
    f.island = {cx + (100 - cx) / scale, cy + (0 - cy) / scale, 200 / scale, 32 / scale};
    f.drop = {float(cx), float(cy), 85, 63};
    f.exponent = 2.4f;
    f.presence = 1;
    f.neck = 6;
    f.extra = {1, 0, float(scale), 0};
    return f;
}

// One 180-point outline, traced once per displayed frame on the main thread:
// 180 rays × 54 field evaluations. Budget: 1 ms.
void BM_DropOutline180(benchmark::State& state)
{
    const DropField field(restingFrame());
    for (auto _ : state)
        benchmark::DoNotOptimize(field.outline(180));
}
BENCHMARK(BM_DropOutline180)->Unit(benchmark::kMicrosecond);

} // namespace
