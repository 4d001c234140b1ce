#pragma once

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace irvo {

// A small spin lock with no queue and no fairness, for a few words shared
// with an audio callback: both sides hold it only to copy them, so a waiter
// spins for nanoseconds and never sleeps in the kernel.
class UnfairLock {
public:
    void lock()
    {
        while (m_flag.test_and_set(std::memory_order_acquire)) {
            while (m_flag.test(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
                _mm_pause();
#endif
            }
        }
    }
    void unlock() { m_flag.clear(std::memory_order_release); }

private:
    std::atomic_flag m_flag;
};

} // namespace irvo
