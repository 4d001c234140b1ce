#pragma once

#include <cstdint>
#include <functional>

namespace irvo::platform {

// The window server's own hot keys (1 Command-Tab, 2 Command-Shift-Tab, …).
// Switching one needs a private call that a system may lack. Main thread.
class SymbolicHotKeys {
public:
    // The private setter, looked up by name: (hot key, enabled) → error code.
    using Setter = std::function<int32_t(int32_t hotKey, bool enabled)>;
    virtual ~SymbolicHotKeys() = default;
    // Empty when the symbol is absent.
    virtual Setter lookUpSetEnabled() = 0;
};

} // namespace irvo::platform
