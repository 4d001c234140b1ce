#pragma once

#include "base/RunLoop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace irvo::test {

// Runs `loop` until `done` holds, for work that other threads (HTTPS
// transfers, a server) hand back to it; false when `limit` of real time passes.
inline bool pumpUntil(
    base::RunLoop& loop, const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        loop.runUntilIdle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace irvo::test
