// This test binary replaces the global allocator with one that counts, so
// that a test can show a real-time path allocates nothing.

// The replacement allocates with malloc and releases with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "mixer/BandMeter.h"
#include "mixer/Equalizer.h"
#include "mixer/TapDSP.h"

#include "base/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {
std::atomic<long> g_allocations {0};

void* countedAllocation(std::size_t size, std::size_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* p = alignment > alignof(std::max_align_t)
        ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
        : std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
}

// Every form of the global allocator is replaced, so that no allocation or
// release goes to another allocator (the sanitizers' among them) than the one
// that made it.
void* operator new(std::size_t size) { return countedAllocation(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return countedAllocation(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return countedAllocation(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return countedAllocation(size, std::size_t(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocation(size, alignof(std::max_align_t));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return countedAllocation(size, std::size_t(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new(size, alignment, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

using namespace irvo;
using platform::AudioBuffer;

namespace {

AudioBuffer view(std::vector<float>& samples, uint32_t channels)
{
    return AudioBuffer {channels, uint32_t(samples.size() * sizeof(float)), samples.data()};
}

TEST(AllocationTest, RenderAllocatesNothing)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    TapDSP dsp(0.5f, 1.0f, loop);
    dsp.setFilters(Equalizer::filters(std::vector<double> {5, 4, 3, 1.5, -0.5, -1, 0.5, 2.5, 3.5, 4.5}, 48000));

    std::vector<float> stereo(2 * 512, 0.3f), mono(512, 0.3f), huge(2 * 10000, 0.3f),
        nan(2 * 16, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> out2(2 * 512), out6(6 * 512), out1(512), outHuge(2 * 10000);
    AudioBuffer outputs[] = {view(out2, 2), view(out6, 6), view(out1, 1), view(outHuge, 2)};
    AudioBuffer inputs[][1] = {{view(stereo, 2)}, {view(mono, 1)}, {view(huge, 2)}, {view(nan, 2)}};

    const long before = g_allocations.load();
    for (int cycle = 0; cycle < 8; ++cycle) {
        for (auto& input : inputs)
            dsp.render(input, outputs);
        dsp.render(std::span<const AudioBuffer>(), outputs);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST(AllocationTest, BandMeterProcessAllocatesNothing)
{
    BandMeter meter(5);
    meter.configure(BandMeter::bandFrequencies, 48000);
    std::vector<float> stereo(2 * 2048, 0.3f);
    AudioBuffer input[] = {view(stereo, 2)};
    const long before = g_allocations.load();
    for (int cycle = 0; cycle < 8; ++cycle)
        meter.process(input);
    EXPECT_EQ(g_allocations.load() - before, 0);
}

} // namespace
