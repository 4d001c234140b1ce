// This test binary links the counting allocator, so that a test can show a
// real-time path allocates nothing.

#include "mixer/BandMeter.h"
#include "mixer/Equalizer.h"
#include "mixer/TapDSP.h"

#include "base/RunLoop.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace irvo;
using platform::AudioBuffer;

namespace {

// Wraps a vector as an interleaved buffer that points into its storage, so the vector must outlive
// the buffer; the size is in bytes.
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

    // Besides plain stereo and mono blocks, an oversized 10000-frame block and an all-NaN block
    // exercise the unusual render paths too.
    std::vector<float> stereo(2 * 512, 0.3f), mono(512, 0.3f), huge(2 * 10000, 0.3f),
        nan(2 * 16, std::numeric_limits<float>::quiet_NaN());
    std::vector<float> out2(2 * 512), out6(6 * 512), out1(512), outHuge(2 * 10000);
    // Outputs of 2, 6, 1 and 2 channels are written on each render, so channel mapping is covered
    // too.
    AudioBuffer outputs[] = {view(out2, 2), view(out6, 6), view(out1, 1), view(outHuge, 2)};
    AudioBuffer inputs[][1] = {{view(stereo, 2)}, {view(mono, 1)}, {view(huge, 2)}, {view(nan, 2)}};

    // Counting starts after all setup, so only allocations made inside render show up.
    const long before = test::allocationCount();
    for (int cycle = 0; cycle < 8; ++cycle) {
        for (auto& input : inputs)
            dsp.render(input, outputs);
        // An empty input list is rendered as well.
        dsp.render(std::span<const AudioBuffer>(), outputs);
    }
    EXPECT_EQ(test::allocationCount() - before, 0);
}

TEST(AllocationTest, BandMeterProcessAllocatesNothing)
{
    BandMeter meter(5);
    // The meter is configured before counting begins, so only process is measured.
    meter.configure(BandMeter::bandFrequencies, 48000);
    std::vector<float> stereo(2 * 2048, 0.3f);
    AudioBuffer input[] = {view(stereo, 2)};
    const long before = test::allocationCount();
    for (int cycle = 0; cycle < 8; ++cycle)
        meter.process(input);
    EXPECT_EQ(test::allocationCount() - before, 0);
}

} // namespace
