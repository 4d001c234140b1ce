#pragma once

#include "base/Signal.h"

#include <functional>
#include <optional>

namespace irvo::platform {

// The two named appearances an application can take.
enum class AppearanceName {
    aqua, // light
    darkAqua, // dark
};

// The application's own appearance and the system's light or dark setting.
// Main loop only. Setting an appearance cannot fail.
class Appearance {
public:
    virtual ~Appearance() = default;

    // The appearance the app has set for itself; none while it follows the system.
    virtual std::optional<AppearanceName> applicationAppearance() const = 0;
    virtual void setApplicationAppearance(std::optional<AppearanceName> appearance) = 0;

    // The system-wide setting in System Settings › Appearance.
    virtual AppearanceName systemAppearance() const = 0;

    // What the app's windows draw in: the app's own appearance, else the system's.
    AppearanceName effectiveAppearance() const { return applicationAppearance().value_or(systemAppearance()); }

    // Called after every change of the effective appearance.
    [[nodiscard]] virtual base::Subscription observeEffectiveAppearance(std::function<void()> fn) = 0;
};

} // namespace irvo::platform
