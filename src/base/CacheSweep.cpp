/*
 * Keeps a process-wide registry of cache sweep functions, keyed by ids that each
 * `CacheSweepRegistration` holds, plus a global epoch counter. A sweep copies the registered
 * functions under one mutex and then calls them without it. Meanwhile it holds a second, recursive
 * mutex that unregistration also takes, so a registration can't go away mid-sweep on another
 * thread. Both paths take the two locks in the same order.
 */
#include "base/CacheSweep.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace irvo::base {

namespace {
    // Starts at 1, and `markCacheEpoch` returns the value after its increment. Marking once gives
    // 2, so `dropCachesUnusedSince(2)` lets go of entries stamped 1 and keeps those used since.
    std::atomic<uint64_t> epoch {1};

    struct Registry {
        std::mutex mutex;
        // Held while a sweep runs: a registration going away waits for it.
        std::recursive_mutex running;
        // Shared pointers let a sweep run from the copied list even if its entry is erased
        // meanwhile on the sweeping thread.
        std::map<uint64_t, std::shared_ptr<CacheSweepFunction>> sweeps;
        // Ids start at 1, so an id of 0 marks a default-constructed registration with nothing to
        // remove.
        uint64_t next = 1;
    };
    Registry& registry()
    {
        // Never destroyed: static caches unregister at exit, after it would be.
        static auto& r = *new Registry;
        return r;
    }
}

uint64_t cacheEpoch() { return epoch.load(std::memory_order_relaxed); }

// Takes only the map mutex, so registering while another thread sweeps does not wait; the new
// sweep is not in that sweep's copy.
CacheSweepRegistration::CacheSweepRegistration(CacheSweepFunction sweep)
{
    auto& r = registry();
    const std::lock_guard lock(r.mutex);
    m_id = r.next++;
    r.sweeps.emplace(m_id, std::make_shared<CacheSweepFunction>(std::move(sweep)));
}

CacheSweepRegistration::~CacheSweepRegistration()
{
    if (!m_id)
        return;
    auto& r = registry();
    // Waits for a sweep running on another thread, so the function is not called after its cache
    // is gone. The mutex is recursive, so a sweep that drops a registration on its own thread does
    // not deadlock.
    const std::lock_guard running(r.running);
    const std::lock_guard lock(r.mutex);
    r.sweeps.erase(m_id);
}

// `fetch_add` returns the old value; adding 1 gives the epoch just started.
uint64_t markCacheEpoch() { return epoch.fetch_add(1, std::memory_order_relaxed) + 1; }

size_t dropCachesUnusedSince(uint64_t usedBefore)
{
    auto& r = registry();
    const std::lock_guard running(r.running);
    // The copy is taken under the map mutex and run outside it, so a sweep may register new
    // caches.
    std::vector<std::shared_ptr<CacheSweepFunction>> all;
    {
        const std::lock_guard lock(r.mutex);
        for (const auto& [id, sweep] : r.sweeps)
            all.push_back(sweep);
    }
    size_t dropped = 0;
    for (const auto& sweep : all)
        dropped += (*sweep)(usedBefore);
    return dropped;
}

} // namespace irvo::base
