// The island's panel over the notch and the pointer tracking that opens it.
#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "island/NotchIsland.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"

namespace irvo {

namespace islandpanel_detail {
    // Mouse moved and left mouse dragged.
    constexpr uint64_t pointerMask = platform::eventMaskBit(platform::EventType::mouseMoved)
        | platform::eventMaskBit(platform::EventType::leftMouseDragged);
}

// Returns the first screen in the list that has a notch.
std::optional<platform::ScreenInfo> NotchIsland::notchedScreen(const platform::Screens& screens)
{
    for (auto& screen : screens.screens())
        if (screen.hasNotch())
            return screen;
    return std::nullopt;
}

void NotchIsland::refresh()
{
    // A disabled or shut-down island is treated like having no notched screen and is torn down.
    const auto screen = isEnabled.peek() && !m_shutDown ? notchedScreen(m_platform.screens) : std::nullopt;
    if (!screen) {
        teardown();
        return;
    }
    // The notch width is what the two auxiliary top areas leave of the screen width, and its
    // height is the top safe-area inset. For example, 1512 − 654 − 654 gives 204.
    const auto& left = *screen->auxiliaryTopLeftArea;
    const auto& right = *screen->auxiliaryTopRightArea;
    m_notch.set({screen->frame.width - left.width - right.width, screen->safeAreaInsets.top});
    m_screenFrame = screen->frame;
    // The primary screen's height is kept for flipping event coordinates in pointerMoved.
    m_primaryHeight = platform::primaryHeight(m_platform.screens.screens());
    // The panel is made once and then only moved by later refreshes.
    if (!m_panel)
        m_panel = makePanel();
    const double width = m_notch.peek().width;
    // Centres the panel on the notch with its top at the screen top. For example, left.maxX 654,
    // notch 204 and panelWidth 600 give x = 654 + 102 − 300 = 456.
    m_panel->setFrame(
        {left.maxX() + width / 2 - panelWidth / 2, m_screenFrame.maxY() - panelHeight, panelWidth, panelHeight}, true);
    m_panel->orderFrontRegardless();
    if (!m_mouseTap)
        startMouseTap();
}

std::unique_ptr<ui::Panel> NotchIsland::makePanel()
{
    namespace CB = ui::CollectionBehavior;
    auto panel = std::make_unique<ui::Panel>(
        m_platform,
        ui::PanelOptions {
            .contentSize = {0, 0},
            .origin = platform::Point {0, 0},
            .styleMask = ui::WindowStyle::nonactivatingPanel,
            .level = platform::WindowLevel::status,
            .canBecomeKey = false,
            .canBecomeMain = false,
            .opaque = false,
            .hasShadow = false,
            .backgroundColor = ui::Color::clear(),
            .ignoresMouseEvents = true,
            .movable = false,
            // The first click on the island acts even while another app is active.
            .acceptsFirstMouse = true,
            .collectionBehavior = CB::canJoinAllSpaces | CB::stationary | CB::ignoresCycle | CB::fullScreenAuxiliary,
        });
    // The content builder receives the island itself, after the panel options are set.
    panel->setContent(m_content(*this));
    return panel;
}

void NotchIsland::shutdown()
{
    // The flag makes every later refresh tear down as well, so the island stays gone.
    m_shutDown = true;
    teardown();
}

void NotchIsland::teardown()
{
    if (m_mouseTap)
        m_mouseTap->setEnabled(false);
    // The tap is disabled before it is released.
    m_mouseTap.reset();
    m_hoverTimer.invalidate();
    if (m_panel) {
        m_panel->orderOut();
        m_panel.reset();
    }
    // Hover is cleared directly instead of through setHovering, since the panel and hover timer
    // are already gone.
    m_hovering.set(false);
    expanded = std::nullopt;
    // Nothing shows the music's level without the panel.
    stopLevelTap();
}

void NotchIsland::startMouseTap()
{
    using platform::EventType;
    // A listen-only session tap for pointer moves and drags. Its callback always hands the event
    // back unchanged.
    m_mouseTap = m_platform.events.createTap(
        platform::TapLocation::session, platform::TapPlacement::tailAppend, platform::TapOptions::listenOnly,
        islandpanel_detail::pointerMask,
        [this](EventType type, platform::Event& event) -> std::optional<platform::Event> {
            // The system disables a tap after a timeout or user input; it is re-enabled here so
            // pointer tracking goes on.
            if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
                if (m_mouseTap)
                    m_mouseTap->setEnabled(true);
            } else {
                pointerMoved(event.location);
            }
            return event;
        });
    if (m_mouseTap) {
        m_mouseTap->addToRunLoop(m_platform.mainLoop);
        m_mouseTap->setEnabled(true);
        return;
    }
    // Without a tap (no Accessibility permission) the app's monitors watch the
    // pointer instead: the global one over other apps, the local one over its
    // own windows. They are added once and kept.
    if (m_globalMonitor)
        return;
    m_globalMonitor = ui::EventMonitor::global(
        m_platform, islandpanel_detail::pointerMask, [this](const platform::Event& e) { pointerMoved(e.location); });
    m_localMonitor = ui::EventMonitor::local(
        m_platform, islandpanel_detail::pointerMask,
        [this](const platform::Event& e) -> std::optional<platform::Event> {
            pointerMoved(e.location);
            return e;
        });
}

// Events carry the pointer where it went, top-left; the island works bottom-left.
void NotchIsland::pointerMoved(platform::Point topLeft)
{
    // Only entering is detected here, with no margin. Leaving is found by hoverTick, which allows
    // an 8-point margin, so the pointer must go clearly outside before the hover ends.
    if (!m_hovering.peek() && hitRect(0).contains(platform::flipped(topLeft, m_primaryHeight)))
        setHovering(true);
}

void NotchIsland::setHovering(bool hovering)
{
    if (hovering == m_hovering.peek())
        return;
    // The state is set before the effects that depend on it.
    m_hovering.set(hovering);
    // Losing hover also closes any expanded activity.
    if (!hovering)
        expanded = std::nullopt;
    // The panel takes mouse events only while hovered; otherwise clicks pass through to what lies
    // beneath it.
    if (m_panel)
        m_panel->setIgnoresMouseEvents(!hovering);
    m_hoverTimer.invalidate();
    if (hovering) {
        m_hoverMisses = 0;
        // A fresh poll timer starts on each entry. The timer scheduled just before was already
        // invalidated, so only one runs.
        m_hoverTimer
            = base::Timer::schedule(m_platform.mainLoop, base::seconds(hoverInterval), true, [this] { hoverTick(); });
    }
}

void NotchIsland::hoverTick()
{
    if (hitRect(8).contains(m_platform.screens.mouseLocation())) {
        m_hoverMisses = 0;
        return;
    }
    // Hover ends only after more than hoverMissLimit misses in a row. With a limit of 2, it ends
    // on the third consecutive miss; any hit resets the count.
    if (++m_hoverMisses > hoverMissLimit)
        setHovering(false);
}

platform::Rect NotchIsland::hitRect(double margin) const
{
    // One derivation serves the three reads: this runs on every pointer move.
    const auto now = shown();
    const auto& n = m_notch.peek();
    // An idle island uses the notch size; any other mode uses the size of what it shows.
    const auto content = now.mode.kind == Mode::Kind::idle ? n : sizeOf(now.mode);
    // When something secondary is shown, each side widens by the notch height plus 4.
    const double extra = secondaryOf(now) ? n.height + 4 : 0;
    // For example, margin 0, content width 200 and no secondary give half 108, so the rect is 216
    // wide.
    const double half = margin + content.width / 2 + 8 + extra;
    const double midX = m_panel ? m_panel->frame().midX() : 0;
    // The rect reaches 4 points above the screen's top edge, so a pointer pushed against the top
    // still counts as on the island.
    return {midX - half, m_screenFrame.maxY() - content.height - margin, 2 * half, margin + content.height + 4};
}

} // namespace irvo
