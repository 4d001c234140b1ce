#include "appkit/AppKit.h"

#include "base/CacheSweep.h"
#include "platform/WindowServer.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace irvo::ui::appkit {

std::shared_ptr<State> state(platform::Platform& platform)
{
    // One state per simulated Mac, found by its window server. Entries whose
    // state died are dropped on the way, so a new Mac at a reused address
    // starts afresh.
    static std::map<const platform::WindowServer*, std::weak_ptr<State>> states;
    std::erase_if(states, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = states[&platform.windowServer];
    if (auto existing = slot.lock())
        return existing;
    auto made = std::make_shared<State>(platform);
    slot = made;
    return made;
}

void State::releaseFreedMemorySoon()
{
    if (releaseFreed.isValid())
        return;
    releaseFreed = base::Timer::schedule(platform.mainLoop, base::seconds(2), false, [this] {
        releaseFreed.invalidate();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

void State::sweepCachesSoon()
{
    // What is used from now on stays; the rest goes at the sweep. A window
    // going while a sweep waits gets a sweep of its own after it.
    pendingMark = base::markCacheEpoch();
    if (cacheSweep.isValid())
        return;
    sweepMark = pendingMark;
    cacheSweep = base::Timer::schedule(platform.mainLoop, base::seconds(sweepDelay), false, [this] {
        cacheSweep.invalidate();
        if (base::dropCachesUnusedSince(sweepMark) > 0)
            releaseFreedMemorySoon();
        if (pendingMark != sweepMark)
            sweepCachesSoon();
    });
}

} // namespace irvo::ui::appkit
