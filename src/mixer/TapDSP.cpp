#include "mixer/TapDSP.h"

#include "base/RunLoop.h"
#include "mixer/Denormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace irvo {

namespace {

    // The word shared with the callback:
    //   bits 0-3   section count of the active bank (0...10)
    //   bit 4      active bank
    //   bit 5      the callback is inside a cycle and reads the bank it found active
    //   bit 6      ...and that bank has since become the inactive one
    //   bits 32-63 reset generation: the callback clears the filter memory when it changes
    constexpr uint64_t countMask = 0xF;
    constexpr uint64_t bankBit = 1u << 4;
    constexpr uint64_t readingBit = 1u << 5;
    constexpr uint64_t readerOnInactiveBit = 1u << 6;
    constexpr int generationShift = 32;

    int countOf(uint64_t word) { return int(word & countMask); }
    int bankOf(uint64_t word) { return (word & bankBit) ? 1 : 0; }
    uint32_t generationOf(uint64_t word) { return uint32_t(word >> generationShift); }

    using FrameRunner = void (*)(const float*, int, int, float, float&, float&, const Biquad*, float*, float*, float*);

    // The frame loop is compiled twice: for the baseline instruction set, and
    // where the processor has them with fused multiply-add and AVX2, which
    // shorten each section's dependency chain. One is picked at start-up.
    namespace baseline {
#include "mixer/TapDSPKernel.inc"
    }
#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
    namespace fused {
#include "mixer/TapDSPKernel.inc"
    }
#pragma GCC pop_options
#endif

    const std::array<FrameRunner, TapDSP::maxSections + 1>& pickFrameRunners()
    {
#if defined(__x86_64__) && defined(__GNUC__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return fused::runners;
#endif
        return baseline::runners;
    }
    // Chosen while the program loads, so the render path never meets a
    // first-use guard.
    const std::array<FrameRunner, TapDSP::maxSections + 1>& frameRunners = pickFrameRunners();

    void zeroOutputs(std::span<const platform::AudioBuffer> output)
    {
        for (const auto& buffer : output) {
            if (buffer.data)
                std::memset(buffer.data, 0, buffer.dataByteSize);
        }
    }

} // namespace

TapDSP::TapDSP(float target, float current, base::RunLoop& loop)
    : target(target)
    , m_loop(loop)
    , m_current(current)
    , m_coefficients(new Biquad[2 * maxSections])
    , m_state(new float[stateFloats]())
    , m_scratch(new float[2 * maxFrames]())
{
}

TapDSP::~TapDSP() = default;

int TapDSP::activeBank() const { return bankOf(m_selection.load(std::memory_order_acquire)); }
int TapDSP::bandCount() const { return countOf(m_selection.load(std::memory_order_acquire)); }

void TapDSP::setFilters(std::span<const Biquad> filters)
{
    m_pendingCount = int(std::min<size_t>(filters.size(), maxSections));
    std::copy_n(filters.begin(), m_pendingCount, m_pending.begin());
    m_hasPending = true;
    installPending();
}

void TapDSP::installPending()
{
    if (!m_hasPending)
        return;
    const int n = m_pendingCount;
    uint64_t word = m_selection.load(std::memory_order_acquire);
    const int active = bankOf(word);
    const int count = countOf(word);
    const Biquad* activeSections = m_coefficients.get() + active * maxSections;
    if (n == count && std::equal(m_pending.begin(), m_pending.begin() + n, activeSections)) {
        m_hasPending = false;
        return;
    }
    const int next = 1 - active;
    if (n > 0) {
        // The callback may still be inside a cycle that began before the last
        // switch, reading the bank we would overwrite: try again next turn.
        if (word & readerOnInactiveBit) {
            scheduleRetry();
            return;
        }
        std::copy_n(m_pending.begin(), n, m_coefficients.get() + next * maxSections);
    }
    // Filters starting from none begin with clear memory; the callback does
    // the clearing, since the memory is its own.
    const uint64_t generationStep = (n > 0 && count == 0) ? (uint64_t(1) << generationShift) : 0;
    uint64_t desired;
    do {
        const bool reading = word & readingBit;
        // A cycle in progress reads the bank that was active when it began;
        // after this switch that bank is the inactive one, or (for a second
        // switch within the cycle, possible only for an empty set) the active one again.
        const bool readerOnInactive = reading && !(word & readerOnInactiveBit);
        desired = ((word & ~((uint64_t(1) << generationShift) - 1)) + generationStep) | uint64_t(n)
            | (next ? bankBit : 0) | (reading ? readingBit : 0) | (readerOnInactive ? readerOnInactiveBit : 0);
    } while (!m_selection.compare_exchange_weak(word, desired, std::memory_order_release, std::memory_order_acquire));
    m_hasPending = false;
}

void TapDSP::scheduleRetry()
{
    if (m_retryPosted)
        return;
    m_retryPosted = true;
    m_loop.post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.lock())
            return;
        m_retryPosted = false;
        installPending();
    });
}

void TapDSP::render(const platform::AudioBufferList* input, platform::AudioBufferList* output)
{
    std::span<const platform::AudioBuffer> in;
    std::span<const platform::AudioBuffer> out;
    if (input)
        in = {input->buffers(), input->numberBuffers};
    if (output)
        out = {output->buffers(), output->numberBuffers};
    render(in, out);
}

void TapDSP::render(std::span<const platform::AudioBuffer> input, std::span<const platform::AudioBuffer> output)
{
    float goal = target.load(std::memory_order_relaxed);
    if (!std::isfinite(goal))
        goal = 0;

    const platform::AudioBuffer* source = input.empty() ? nullptr : &input.back();
    if (!source || source->numberChannels == 0 || !source->data) {
        zeroOutputs(output);
        m_current.store(goal, std::memory_order_relaxed);
        return;
    }
    const int channels = int(source->numberChannels);
    const int frames = int(std::min<uint64_t>(source->dataByteSize / (4ull * channels), maxFrames));

    if (frames > 0) {
        ScopedFlushDenormals flush;
        // Claim the active bank for this cycle; the writer leaves it alone until we let go.
        const uint64_t word = m_selection.fetch_or(readingBit, std::memory_order_acquire);
        if (generationOf(word) != m_resetSeen) {
            m_resetSeen = generationOf(word);
            std::fill_n(m_state.get(), stateFloats, 0.0f);
        }
        float cur = m_current.load(std::memory_order_relaxed);
        if (!std::isfinite(cur))
            cur = goal;
        float env = m_envelope.load(std::memory_order_relaxed);
        const Biquad* sections = m_coefficients.get() + bankOf(word) * maxSections;
        frameRunners[countOf(word)](
            static_cast<const float*>(source->data), channels, frames, goal, cur, env, sections, m_state.get(),
            m_scratch.get(), m_scratch.get() + maxFrames);
        m_selection.fetch_and(~(readingBit | readerOnInactiveBit), std::memory_order_release);
        m_current.store(cur, std::memory_order_relaxed);
        m_envelope.store(env, std::memory_order_relaxed);
    }

    const float* left = m_scratch.get();
    const float* right = m_scratch.get() + maxFrames;
    for (const auto& buffer : output) {
        if (!buffer.data || buffer.numberChannels == 0)
            continue;
        const int k = int(buffer.numberChannels);
        float* out = static_cast<float*>(buffer.data);
        const int capacity = int(buffer.dataByteSize / (4u * k));
        const int n = std::min(capacity, frames);
        if (k == 2) {
            for (int i = 0; i < n; ++i) {
                out[2 * i] = left[i];
                out[2 * i + 1] = right[i];
            }
        } else {
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < k; ++j)
                    out[i * k + j] = (j & 1) ? right[i] : left[i];
            }
        }
        const size_t written = size_t(n) * k * 4;
        if (written < buffer.dataByteSize)
            std::memset(reinterpret_cast<std::byte*>(buffer.data) + written, 0, buffer.dataByteSize - written);
    }
}

} // namespace irvo
