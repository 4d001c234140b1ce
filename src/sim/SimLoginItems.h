#pragma once

#include "platform/LoginItems.h"

#include <optional>

namespace irvo::sim {

// The login items of the simulated Mac: the app's own item, with the failure
// and the pending approval a test can ask for.
class SimLoginItems final : public platform::LoginItems {
public:
    Status mainAppStatus() const override { return m_status; }
    std::expected<void, std::string> registerMainApp() override;
    std::expected<void, std::string> unregisterMainApp() override;

    // Drivers.
    void setStatus(Status status) { m_status = status; }
    // Every registration and unregistration fails with this description while set.
    void setFailure(std::optional<std::string> description) { m_failure = std::move(description); }
    // A registration leaves the item waiting for the user's approval.
    void setNeedsApproval(bool on) { m_needsApproval = on; }

private:
    Status m_status = Status::notRegistered;
    std::optional<std::string> m_failure;
    bool m_needsApproval = false;
};

} // namespace irvo::sim
