#pragma once

#include <cstdint>

namespace irvo::platform {

// The general pasteboard, as far as the app watches it. Main thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Rises by one with every new content any app puts there.
    virtual int64_t changeCount() = 0;
};

} // namespace irvo::platform
