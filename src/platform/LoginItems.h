#pragma once

#include <expected>
#include <string>

namespace irvo::platform {

// The app's own login item (ServiceManagement's main-app service): whether the
// app opens at login, and its registration. Main thread only.
class LoginItems {
public:
    enum class Status {
        notRegistered,
        enabled,
        requiresApproval, // registered, waiting for the user in System Settings
        notFound,
    };

    virtual ~LoginItems() = default;

    virtual Status mainAppStatus() const = 0;
    // On failure, the system's localized description of the error.
    virtual std::expected<void, std::string> registerMainApp() = 0;
    virtual std::expected<void, std::string> unregisterMainApp() = 0;
};

} // namespace irvo::platform
