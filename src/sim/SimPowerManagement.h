#pragma once

#include "platform/PowerManagement.h"

#include <map>
#include <optional>
#include <vector>

namespace irvo::sim {

// The simulated power management: a table of the assertions held, which
// tests read, and a switch that makes creation fail.
class SimPowerManagement final : public platform::PowerManagement {
public:
    struct Assertion {
        AssertionID id = 0;
        std::string type;
        uint32_t level = 0;
        std::string name;
        bool operator==(const Assertion&) const = default;
    };
    static constexpr int32_t errorUnknownAssertion = int32_t(0xE00002C2); // kIOReturnBadArgument

    int32_t
    createAssertion(const std::string& type, uint32_t level, const std::string& name, AssertionID& outID) override;
    int32_t releaseAssertion(AssertionID id) override;

    // Drivers.
    std::vector<Assertion> assertions() const;
    // While set, every creation fails with this status.
    void setCreationFailure(std::optional<int32_t> status) { m_failure = status; }

private:
    std::map<AssertionID, Assertion> m_held;
    AssertionID m_next = 1;
    std::optional<int32_t> m_failure;
};

} // namespace irvo::sim
