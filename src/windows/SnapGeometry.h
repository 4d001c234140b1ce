#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The window snapper's geometry: which zone a pointer selects, which frame a
// zone stands for on a screen, which screen a point or a window belongs to,
// and how another app's window is found under the pointer, measured and moved
// through Accessibility. Screen coordinates have their origin at the bottom
// left of the primary screen (y up); Accessibility's at its top left (y down).
// Stateless; every Accessibility failure gives nothing (or does nothing).
// Main thread.
struct SnapGeometry {
    enum class Zone : uint8_t {
        left,
        right,
        maximize,
        topLeft,
        topRight,
        bottomLeft,
        bottomRight,
        center,
        topHalf,
        bottomHalf,
        leftThird,
        centerThird,
        rightThird,
        leftTwoThirds,
        rightTwoThirds,
    };

    // How near an edge the pointer must be, and how far beyond it the probe
    // for a neighbouring screen looks.
    static constexpr double leftReach = 3;
    static constexpr double rightReach = 4;
    static constexpr double topReach = 4;
    static constexpr double probe = 8;
    // The corner band: this share of the screen's height, at most `maxBand`.
    static constexpr double bandShare = 0.18;
    static constexpr double maxBand = 140;
    // How far below a window's top a title-bar click may be.
    static constexpr double titleBarLimit = 56;
    static constexpr double toolbarLimit = 90;
    // How long a hit test waits for a hung app.
    static constexpr double hitTimeout = 0.25;

    // Pure geometry over a screen list (the first is the primary).
    static std::optional<platform::ScreenInfo>
    screen(const std::vector<platform::ScreenInfo>& screens, platform::Point p);
    static std::optional<Zone> zone(const std::vector<platform::ScreenInfo>& screens, platform::Point p);
    // `windowFrame` sizes `center`; without it the zone takes 60 % by 70 %.
    static platform::Rect
    frame(Zone zone, const platform::ScreenInfo& screen, std::optional<platform::Rect> windowFrame = std::nullopt);
    // The screen with the largest share of `frame`, the earlier on a tie.
    static std::optional<platform::ScreenInfo>
    screen(const std::vector<platform::ScreenInfo>& screens, const platform::Rect& frame);

    // Accessibility operations.
    static std::optional<platform::Point> position(platform::Platform& platform, platform::AXElement window);
    static std::optional<platform::Rect> frame(platform::Platform& platform, platform::AXElement window);
    static void place(platform::Platform& platform, platform::AXElement window, const platform::Rect& rect);
    // The standard window of another app under `p`.
    static std::optional<platform::AXElement> window(platform::Platform& platform, platform::Point p);
    // The window whose title bar (or unified toolbar) is under `p`.
    static std::optional<platform::AXElement> titleBarWindow(platform::Platform& platform, platform::Point p);
};

} // namespace irvo
