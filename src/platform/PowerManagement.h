#pragma once

#include <cstdint>
#include <string>

namespace irvo::platform {

// IOKit power management: named power assertions that keep the display or the
// system from sleeping. An assertion lasts until released (or the process
// ends). Main thread.
class PowerManagement {
public:
    using AssertionID = uint32_t;
    static constexpr const char* preventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
    static constexpr uint32_t levelOn = 255;

    virtual ~PowerManagement() = default;
    // Creates an assertion of `type` at `level` under `name` (the text power
    // listings show). Returns 0 and sets `outID` on success, else an IOKit
    // error status and leaves `outID` alone.
    virtual int32_t
    createAssertion(const std::string& type, uint32_t level, const std::string& name, AssertionID& outID)
        = 0;
    // Returns 0, or an error status for an unknown assertion.
    virtual int32_t releaseAssertion(AssertionID id) = 0;
};

} // namespace irvo::platform
