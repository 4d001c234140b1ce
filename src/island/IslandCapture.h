#pragma once

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The demo hook's screenshot of the desktop around the notch: a band 1100 ×
// 420 points at the top centre of the notched screen (else the main screen),
// at the screen's backing scale, without the app's own windows. The other
// apps are hidden first for 1.5 s and shown again afterwards, whatever
// happens. The picture goes to "island-desktop.png" in the log folder, and
// the log says where; only a failed screenshot is logged otherwise.
namespace IslandCapture {
    inline constexpr double bandWidth = 1100;
    inline constexpr double bandHeight = 420;
    inline constexpr double hideDelay = 1.5; // seconds
    inline constexpr const char* fileName = "island-desktop.png";

    // Returns at once; the capture finishes on the main loop.
    void desktop(platform::Platform& platform);
}

} // namespace irvo
