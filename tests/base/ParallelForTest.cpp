#include "base/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace irvo::base {
namespace {

    // Every index of the range is worked exactly once, whichever way it is
    // split: halves at once, or whole on the caller's thread.
    TEST(ParallelForTest, EveryIndexIsWorkedOnce)
    {
        struct Case {
            int begin, end, minimum;
        };
        for (const Case& c : {Case {0, 0, 1}, Case {5, 6, 1}, Case {0, 7, 1}, Case {-3, 1000, 10}, Case {0, 10, 100}}) {
            SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " min " << c.minimum);
            std::vector<std::atomic<int>> seen(size_t(std::max(0, c.end - c.begin)));
            parallelFor(c.begin, c.end, c.minimum, [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    ++seen[size_t(i - c.begin)];
            });
            for (const auto& n : seen)
                EXPECT_EQ(n.load(), 1);
        }
    }

    // A loop within a loop, or two callers at once, find the helper busy and
    // work on their own thread instead of waiting for it.
    TEST(ParallelForTest, NestedAndConcurrentCallsNeverWaitForEachOther)
    {
        std::atomic<long> sum {0};
        const auto inner = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                sum += i;
        };
        const auto outer = [&] {
            parallelFor(0, 64, 1, [&](int from, int to) {
                for (int i = from; i < to; ++i)
                    parallelFor(0, 100, 1, inner);
            });
        };
        std::thread other(outer);
        outer();
        other.join();
        EXPECT_EQ(sum.load(), 2L * 64 * (99 * 100 / 2));
    }

    // On a machine of two cores or more the halves run on two threads.
    TEST(ParallelForTest, LargeRangesUseASecondThread)
    {
        if (std::thread::hardware_concurrency() < 2)
            GTEST_SKIP() << "one core";
        std::mutex mutex;
        std::set<std::thread::id> threads;
        parallelFor(0, 1000, 10, [&](int, int) {
            const std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        EXPECT_EQ(threads.size(), 2u);
    }

} // namespace
} // namespace irvo::base
