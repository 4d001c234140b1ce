#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace irvo {

// Flushes denormal floats to zero on this thread for the guard's lifetime, then
// restores the previous mode. IIR filter memory decaying after loud input would
// otherwise drift into denormals, which cost the CPU tens of times more per
// operation. Costs one control-register write each way; no system call.
class ScopedFlushDenormals {
public:
    ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        m_saved = _mm_getcsr();
        _mm_setcsr(m_saved | 0x8040); // flush-to-zero and denormals-are-zero
#elif defined(__aarch64__)
        uint64_t fpcr;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
        m_saved = fpcr;
        fpcr |= (uint64_t(1) << 24); // FZ
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    ~ScopedFlushDenormals()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(static_cast<unsigned>(m_saved));
#elif defined(__aarch64__)
        uint64_t fpcr = m_saved;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
    }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    uint64_t m_saved = 0;
};

} // namespace irvo
