#pragma once

// Caches that let go of what went unused. The app runs all day and most of
// its pictures and text layouts serve one page or one panel: once that is
// gone and nothing has used them for a while, they are dropped and the
// memory they held goes back to the system. A cache stamps each entry with
// `cacheEpoch()` when it is used; `markCacheEpoch()` starts a new epoch, and
// `dropCachesUnusedSince(mark)` later drops, in every registered cache, what
// was not used since.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace irvo::base {

// The sweep count, read when an entry is used (any thread).
uint64_t cacheEpoch();

// A cache's sweep: drops what was last used before the epoch given and
// returns the bytes it let go. It runs on the thread that sweeps: a cache
// shared between threads takes its own lock inside.
using CacheSweepFunction = std::function<size_t(uint64_t usedBefore)>;

// Keeps a sweep registered for its lifetime.
class CacheSweepRegistration {
public:
    CacheSweepRegistration() = default;
    explicit CacheSweepRegistration(CacheSweepFunction sweep);
    ~CacheSweepRegistration();
    CacheSweepRegistration(const CacheSweepRegistration&) = delete;
    CacheSweepRegistration& operator=(const CacheSweepRegistration&) = delete;

private:
    uint64_t m_id = 0;
};

// Starts a new epoch and returns it.
uint64_t markCacheEpoch();
// Drops, in every registered cache, what was last used before `epoch`.
// Returns the bytes dropped.
size_t dropCachesUnusedSince(uint64_t epoch);

} // namespace irvo::base
