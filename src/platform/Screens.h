#pragma once

#include "base/Signal.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// One display as AppKit describes it. Frames are global, bottom-left origin
// (AppKit); the auxiliary areas beside a notch are global too.
struct ScreenInfo {
    uint32_t number = 0; // "NSScreenNumber", the display ID
    std::string localizedName;
    Rect frame;
    Rect visibleFrame; // without the menu bar and the Dock
    double backingScaleFactor = 1;
    EdgeInsets safeAreaInsets; // top: the notch's height on a notched display
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;
    bool isBuiltin = false;

    bool operator==(const ScreenInfo&) const = default;
    double menuBarHeight() const { return frame.maxY() - visibleFrame.maxY(); }
    // A camera housing at the top, with the menu bar's areas on either side.
    bool hasNotch() const { return safeAreaInsets.top > 0 && auxiliaryTopLeftArea && auxiliaryTopRightArea; }
};

// The displays. `screens()[0]` is the primary display, whose bottom-left is
// the global origin; every flip between the two conventions uses its height.
// Main thread; the change signal is delivered on the main loop.
class Screens {
public:
    virtual ~Screens() = default;
    virtual std::vector<ScreenInfo> screens() const = 0;
    // The screen with the key window, else the primary; none without screens.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    // The pointer, global, bottom-left origin.
    virtual Point mouseLocation() const = 0;
    // "Screen parameters changed": a display was added, removed, moved or resized.
    virtual base::Signal<>& didChangeScreenParameters() = 0;
};

// Height of the primary screen (0 without screens).
inline double primaryHeight(const std::vector<ScreenInfo>& screens)
{
    return screens.empty() ? 0 : screens.front().frame.height;
}

// AppKit (bottom-left) and Quartz (top-left) global coordinates.
inline Rect toTopLeft(const Rect& appKit, const std::vector<ScreenInfo>& screens)
{
    return appKit.flipped(primaryHeight(screens));
}
inline Rect toBottomLeft(const Rect& topLeft, const std::vector<ScreenInfo>& screens)
{
    return topLeft.flipped(primaryHeight(screens));
}
inline Point toTopLeft(Point appKit, const std::vector<ScreenInfo>& screens)
{
    return flipped(appKit, primaryHeight(screens));
}
inline Point toBottomLeft(Point topLeft, const std::vector<ScreenInfo>& screens)
{
    return flipped(topLeft, primaryHeight(screens));
}

} // namespace irvo::platform
