/*
 * Shows and hides the two drag-feedback panels, each made on first use and then kept. The overlay
 * glides to a new frame while it is shown; when it is not shown, it grows in from slightly inset
 * and transparent. The hints panel is resized and redrawn only when the pointer's screen changes.
 * Both hides share one fade-out whose completion orders the panel out only if no show ran
 * meanwhile, which a per-panel show counter detects. That completion holds only a weak reference
 * to a liveness flag the destructor clears.
 */
#include "windows/SnapPanels.h"

#include "appkit/Panel.h"
#include "platform/Appearance.h"
#include "platform/Platform.h"
#include "ui/Views.h"
#include "windows/OverlayPanel.h"

namespace irvo {

using platform::Rect;

namespace snap_panels_detail {

    // The accent colour as fixed colours, read when a panel's content is made.
    ui::Color accent(platform::Platform& platform, double alpha)
    {
        // Scales the accent's own alpha by `alpha`, so over an opaque accent 0.55 gives 0.55, and
        // 0 gives a fully clear gradient stop.
        const auto c = platform.appearance.controlAccentColor();
        return ui::Color(c.red, c.green, c.blue, c.alpha * alpha);
    }

    void orderBelow(ui::Panel& panel, std::optional<uint32_t> below)
    {
        // Without a window number the panel is brought to the front even though its app may not be
        // active.
        if (below)
            panel.orderBelow(*below);
        else
            panel.orderFrontRegardless();
    }

} // namespace snap_panels_detail

namespace spd = snap_panels_detail;

SnapPanels::SnapPanels(platform::Platform& platform)
    : m_platform(platform)
{
}

// Pending fade-out completions see this flag through their weak references and return before
// touching any member of this object.
SnapPanels::~SnapPanels() { *m_alive = false; }

std::unique_ptr<ui::Panel> SnapPanels::makeOverlay(platform::Platform& platform)
{
    // The panel sits at the normal level, so it can be ordered directly below another app's
    // window.
    auto panel = makeOverlayPanel(platform, platform::WindowLevel::normal, "snap");
    panel->setContent(ui::RoundedRectangle(12)
                          .fill(spd::accent(platform, 0.12))
                          .overlay(ui::RoundedRectangle(12).strokeBorder(spd::accent(platform, 0.55), 2)));
    return panel;
}

std::array<SnapPanels::Bar, 3> SnapPanels::hintBars(platform::Size size, double menuBar)
{
    const double w = size.width, h = size.height;
    // `e` is the margin at each end of the side bars, 8 % of the height; `c` is their length,
    // leaving `e` at the bottom and `e` plus the menu bar at the top. Example: 1000 high with a
    // 25-point menu bar gives e = 80 and c = 815, so the side bars span y 80 to 895.
    const double e = 0.08 * h;
    const double c = h - 2 * e - menuBar;
    // The left bar starts 2 in, the right bar's 4-point body ends 2 short of the edge, and the top
    // bar covers the middle 60 % of the width, its top 2 below the screen's.
    return {
        Bar {{2, e, 4, c}, false},
        Bar {{w - 6, e, 4, c}, false},
        Bar {{0.2 * w, h - 6, 0.6 * w, 4}, true},
    };
}

ui::View SnapPanels::hintsView(platform::Platform& platform, platform::Size size, double menuBar)
{
    const auto gradient
        = ui::Gradient::colors({spd::accent(platform, 0), spd::accent(platform, 0.55), spd::accent(platform, 0)});
    const auto bars = hintBars(size, menuBar);
    return ui::Canvas([bars, gradient](ui::GraphicsContext& g, ui::Size canvas) {
               for (const auto& bar : bars) {
                   // The bars lie bottom-up; the canvas draws top-down.
                   const Rect& f = bar.frame;
                   // Example: a bar spanning y 80 to 895 in a 1000-high canvas is drawn from top
                   // 105.
                   const ui::Rect r {f.x, canvas.height - f.maxY(), f.width, f.height};
                   // The gradient is clear at both ends and strongest in the middle, along the
                   // bar's long side.
                   const auto paint = bar.horizontal
                       ? ui::Paint::linear(gradient, ui::UnitPoint::leading(), ui::UnitPoint::trailing())
                       : ui::Paint::linear(gradient, ui::UnitPoint::top(), ui::UnitPoint::bottom());
                   g.fill(ui::Shape {.kind = ui::Shape::Kind::roundedRectangle, .cornerRadius = 2}.path(r), paint);
               }
           })
        .frame(size.width, size.height);
}

void SnapPanels::showOverlay(const Rect& frame, std::optional<uint32_t> below)
{
    if (!m_overlay)
        m_overlay = makeOverlay(m_platform);
    auto& panel = *m_overlay;
    // The overlay is 4 points smaller than the zone on every side.
    const Rect target = frame.insetBy(overlayInset, overlayInset);
    // A panel still fading out counts as hidden: it grows in again.
    const bool showing = panel.isVisible() && panel.alphaValue() > 0 && !m_overlayHiding;
    // Bumping the count first makes the completion of any fade-out still running see a newer show
    // and leave the panel ordered in.
    ++m_overlayShows;
    m_overlayHiding = false;
    if (showing) {
        // The panel is already showing, so it only moves and keeps its alpha.
        panel.animate({.frame = target}, ui::Animation::easeInOut(moveDuration));
        spd::orderBelow(panel, below);
        return;
    }
    // The panel starts 4 % of the target's size in on each side: a 500 by 400 target starts at 460
    // by 368, so it grows while it fades in.
    panel.setFrame(target.insetBy(target.width * growShare, target.height * growShare), false);
    panel.setAlphaValue(0);
    spd::orderBelow(panel, below);
    panel.animate({.alpha = 1, .frame = target}, ui::Animation::easeInOut(overlayFadeIn));
}

void SnapPanels::hideOverlay() { hide(m_overlay.get(), overlayFadeOut, m_overlayShows, m_overlayHiding); }

void SnapPanels::showHints(const platform::ScreenInfo& screen)
{
    if (!m_hints)
        m_hints = makeOverlayPanel(m_platform, platform::WindowLevel::floating, "snap");
    auto& panel = *m_hints;
    // A panel mid fade-out counts as not visible, so it fades in again rather than finishing its
    // hide.
    const bool visible = panel.isVisible() && !m_hintsHiding;
    if (visible && panel.frame() == screen.frame)
        return; // a drag calls this for every move: nothing to do on the same screen
    panel.setFrame(screen.frame, false);
    // The content is rebuilt because the bars depend on the new screen's size and menu bar.
    panel.setContent(hintsView(m_platform, screen.frame.size(), screen.menuBarHeight()));
    // A panel already shown on another screen only needed its new frame and content, with no
    // second fade.
    if (visible)
        return;
    ++m_hintsShows;
    m_hintsHiding = false;
    panel.setAlphaValue(0);
    panel.orderFrontRegardless();
    panel.animate({.alpha = 1}, ui::Animation::easeInOut(hintsFadeIn));
}

void SnapPanels::hideHints() { hide(m_hints.get(), hintsFadeOut, m_hintsShows, m_hintsHiding); }

void SnapPanels::hide(ui::Panel* panel, double duration, uint64_t& shows, bool& hiding)
{
    // A panel never made, already ordered out or already fading is left alone, so one fade has at
    // most one completion.
    if (!panel || !panel->isVisible() || hiding)
        return;
    hiding = true;
    panel->animate(
        {.alpha = 0}, ui::Animation::easeInOut(duration),
        [panel, &shows, &hiding, since = shows, alive = std::weak_ptr<bool>(m_alive)] {
            auto a = alive.lock();
            // A show since the fade began owns the panel now and has already cleared `hiding`.
            if (!a || !*a || shows != since)
                return;
            hiding = false;
            if (panel->alphaValue() <= 0)
                panel->orderOut();
        });
}

} // namespace irvo
