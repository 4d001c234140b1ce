#pragma once

#include "platform/Screens.h"

#include <optional>
#include <vector>

namespace irvo::host {

// Where the simulated screens sit in the host's window: side by side, left to
// right in the order of their global positions, tops aligned, scaled alike so
// the row fits the window, and centred in it. Maps window pixels back to
// global top-left points for the pointer.
struct ScreenLayout {
    struct Placement {
        uint32_t number = 0; // ScreenInfo::number
        platform::Rect global; // the screen, global top-left points
        platform::Rect inWindow; // where it is drawn, window pixels
    };

    double scale = 1; // window pixels per point
    std::vector<Placement> placements;

    // `gap` pixels between screens; the row is never drawn larger than 1:1.
    static ScreenLayout fit(const std::vector<platform::ScreenInfo>& screens, platform::Size window, double gap = 8);
    // The window size that shows the row whole at the largest scale up to 1
    // that fits `available`.
    static platform::Size
    preferredWindowSize(const std::vector<platform::ScreenInfo>& screens, platform::Size available, double gap = 8);

    // The global point under a window pixel. Between or beside the screens
    // the pointer stays at the nearest point of the nearest screen, as a real
    // pointer stops at the screens' edges. None without screens.
    std::optional<platform::Point> toGlobal(platform::Point windowPixel) const;
};

} // namespace irvo::host
