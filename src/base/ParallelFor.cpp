/*
 * Splits an index range in two and runs both halves at once: the first half goes to a single
 * helper thread shared by the whole process, and the second half runs on the caller's thread. The
 * caller then blocks until the helper reports that its half is done. The caller and the helper
 * share a mutex-guarded slot holding a pointer to the work, its bounds and a done flag. `start`
 * fills the slot, the helper's loop runs the work outside the lock, and `wait` empties the slot
 * again. Whenever the hand-off cannot happen, the caller runs the whole range itself.
 */
#include "base/ParallelFor.h"

#include "base/ThreadName.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace irvo::base {

namespace parallel_for_detail {

    // One thread that sleeps until a caller hands it a part, so that a frame's
    // pixel loops cost no thread start. It wakes for nothing else.
    class Helper {
    public:
        Helper()
            : m_thread(namedThread("ui.pixels", [this] { run(); }))
        {
        }
        // The quit flag is set under the lock so that `run`'s wait sees it. A part that is already
        // running finishes before `run` checks the flag again, so the join waits for that part.
        ~Helper()
        {
            {
                const std::lock_guard lock(m_mutex);
                m_quit = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }

        // Starts `work` over [from, to) unless a part is running already.
        bool start(const std::function<void(int, int)>& work, int from, int to)
        {
            const std::lock_guard lock(m_mutex);
            // `m_work` stays set until `wait` clears it, so a second caller, or a nested call made
            // while this part runs, gets false and runs its range whole.
            if (m_work || m_quit)
                return false;
            // Only the address of the caller's function is kept. This works because the caller
            // stays in `parallelFor` until `wait` returns.
            m_work = &work;
            m_from = from;
            m_to = to;
            m_done = false;
            m_wake.notify_one();
            return true;
        }
        void wait()
        {
            std::unique_lock lock(m_mutex);
            m_finished.wait(lock, [this] { return m_done; });
            // The slot is cleared here, not in `run`, so the helper stays reserved until its owner
            // has collected the result.
            m_work = nullptr;
        }

    private:
        void run()
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                // `!m_done` stops a finished part from running again while it waits for `wait` to
                // clear it.
                m_wake.wait(lock, [this] { return m_quit || (m_work && !m_done && !m_running); });
                if (m_quit)
                    return;
                m_running = true;
                const auto* work = m_work;
                const int from = m_from, to = m_to;
                // The lock is dropped during the work so that `start`, `wait` and other callers
                // are not blocked on the mutex.
                lock.unlock();
                (*work)(from, to);
                lock.lock();
                m_running = false;
                m_done = true;
                m_finished.notify_one();
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_wake, m_finished;
        const std::function<void(int, int)>* m_work = nullptr;
        int m_from = 0, m_to = 0;
        bool m_done = false, m_running = false, m_quit = false;
        std::thread m_thread;
    };

    Helper* helper()
    {
        // Computed once. If fewer than two threads are reported (including 0, which means
        // unknown), no helper thread is ever created.
        static const bool twoCores = std::thread::hardware_concurrency() >= 2;
        if (!twoCores)
            return nullptr;
        static Helper one;
        return &one;
    }

} // namespace parallel_for_detail

using namespace parallel_for_detail;

void parallelFor(int begin, int end, int minimum, const std::function<void(int from, int to)>& work)
{
    if (end <= begin)
        return;
    // Example: begin 0, end 7 gives mid 3, so the helper runs [0, 3) and the caller runs [3, 7).
    const int mid = begin + (end - begin) / 2;
    // A minimum below 1 counts as 1. Example: a range of 10 with minimum 6 gives 10 < 12, so the
    // range is not split.
    Helper* h = end - begin >= 2 * std::max(minimum, 1) ? helper() : nullptr;
    if (!h || !h->start(work, begin, mid)) {
        work(begin, end);
        return;
    }
    work(mid, end);
    h->wait();
}

} // namespace irvo::base
