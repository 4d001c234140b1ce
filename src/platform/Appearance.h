#pragma once

#include "base/Signal.h"

#include <functional>
#include <optional>

namespace irvo::platform {

// A fixed sRGB colour, components 0 … 1.
struct RGBAColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const RGBAColor&) const = default;
};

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

    // The user's accent colour (System Settings › Appearance), as fixed
    // colours at the time of the call; the system blue unless a system says otherwise.
    virtual RGBAColor controlAccentColor() const { return {0, 122 / 255.0, 1, 1}; }

    // Called after every change of the effective appearance.
    [[nodiscard]] virtual base::Subscription observeEffectiveAppearance(std::function<void()> fn) = 0;
};

} // namespace irvo::platform
