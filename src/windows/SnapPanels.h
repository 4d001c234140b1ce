#pragma once

#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "ui/View.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Panel;
}

namespace irvo {

// The feedback of a window drag: the overlay, a rounded accent-tinted
// rectangle that previews where the window goes, and the edge hints, three
// soft accent bars along the left, right and top edges of the pointer's
// screen. Both are click-through panels made on first use and kept; showing
// fades them in, hiding fades them out and orders them out only if nothing
// showed them again meanwhile. Main thread.
class SnapPanels {
public:
    explicit SnapPanels(platform::Platform& platform);
    ~SnapPanels();
    SnapPanels(const SnapPanels&) = delete;
    SnapPanels& operator=(const SnapPanels&) = delete;

    // `frame` in screen coordinates; the panel goes directly below window
    // `below`, or in front of the normal windows without it.
    void showOverlay(const platform::Rect& frame, std::optional<uint32_t> below);
    void hideOverlay();
    void showHints(const platform::ScreenInfo& screen);
    void hideHints();

    ui::Panel* overlay() const { return m_overlay.get(); }
    ui::Panel* hints() const { return m_hints.get(); }

    // One hint bar, in the hints view's coordinates (origin bottom left, as
    // the panel's layers lie); a bar wider than high fades left to right.
    struct Bar {
        platform::Rect frame;
        bool horizontal = false;
        bool operator==(const Bar&) const = default;
    };
    // Left, right and top bars for a screen of `size` with a menu bar of `menuBar` points.
    static std::array<Bar, 3> hintBars(platform::Size size, double menuBar);
    static std::unique_ptr<ui::Panel> makeOverlay(platform::Platform& platform);
    static ui::View hintsView(platform::Platform& platform, platform::Size size, double menuBar);

    static constexpr double overlayInset = 4;
    static constexpr double growShare = 0.04;
    static constexpr double moveDuration = 0.18;
    static constexpr double overlayFadeIn = 0.2;
    static constexpr double overlayFadeOut = 0.12;
    static constexpr double hintsFadeIn = 0.25;
    static constexpr double hintsFadeOut = 0.15;

private:
    void hide(ui::Panel* panel, double duration, uint64_t& shows, bool& hiding);

    platform::Platform& m_platform;
    std::unique_ptr<ui::Panel> m_overlay;
    std::unique_ptr<ui::Panel> m_hints;
    // Counted so a fade-out's end leaves a panel shown again meanwhile.
    uint64_t m_overlayShows = 0;
    uint64_t m_hintsShows = 0;
    bool m_overlayHiding = false;
    bool m_hintsHiding = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
