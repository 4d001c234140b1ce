#pragma once

#include "platform/Screens.h"

#include <optional>
#include <vector>

namespace irvo::host {

// What the host's window shows and how large.
struct ScreenView {
    std::optional<uint32_t> only {}; // one screen (ScreenInfo::number), else all
    std::optional<double> scale {}; // fixed window pixels per point, else fitted
    bool operator==(const ScreenView&) const = default;
};

// Where the simulated screens sit in the host's window: one screen alone, or
// all of them side by side, left to right in the order of their global
// positions, tops aligned, scaled alike so the row fits the window, and
// centred in it. Maps window pixels back to global top-left points for the
// pointer.
struct ScreenLayout {
    using View = ScreenView;
    // One screen alone is never drawn below this, so that its text stays
    // readable: a window too small shows its top-left part.
    static constexpr double readableScale = 0.75;

    struct Placement {
        uint32_t number = 0; // ScreenInfo::number
        platform::Rect global; // the screen, global top-left points
        platform::Rect inWindow; // where it is drawn, window pixels
    };

    double scale = 1; // window pixels per point
    std::vector<Placement> placements;

    // `gap` pixels between screens; a fitted row is never drawn larger than
    // 1:1. A `view.only` screen that is not there shows all.
    static ScreenLayout
    fit(const std::vector<platform::ScreenInfo>& screens, platform::Size window, double gap = 8, View view = {});
    // The window size that shows the view whole at the largest scale up to 1
    // that fits `available` (at the fixed scale if there is one), no larger
    // than `available`.
    static platform::Size preferredWindowSize(
        const std::vector<platform::ScreenInfo>& screens, platform::Size available, double gap = 8, View view = {});

    // The global point under a window pixel. Between or beside the screens
    // the pointer stays at the nearest point of the nearest screen, as a real
    // pointer stops at the screens' edges. None without screens.
    std::optional<platform::Point> toGlobal(platform::Point windowPixel) const;
};

} // namespace irvo::host
