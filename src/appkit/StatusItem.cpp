/*
 * Status items in the menu bar. StatusBar, one per platform and kept in the app state, lays out
 * visible items right to left on each screen and hands each item its frames, one per screen.
 * StatusItem keeps one ButtonWindow per screen, places or hides them from those frames, and draws
 * its image and title in them. A press in a button window either toggles a MenuSession below the
 * button or runs the item's action. Items join the bar on construction and leave it on
 * destruction, and setters that change the width ask the bar to lay out again.
 */
#include "appkit/StatusItem.h"

#include "appkit/AppKit.h"
#include "appkit/Desktop.h"
#include "appkit/MenuBar.h"
#include "appkit/Panel.h"
#include "appkit/WindowChrome.h"
#include "platform/Appearance.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <cmath>

namespace irvo::ui {

namespace {
    const Font titleFont = Font::system(13);
    // A button's image is 16 points high, two thirds of the glyphs' 24-unit
    // grid, so that a light stroke (1.5 units) is one point wide and strokes
    // three units apart (the waveform's bars) are two points apart. Set half a
    // point off the whole points, such strokes cover whole pixels at 1× and
    // at 2× alike: sharp, and as dark as the bar's text, not smeared grey.
    constexpr double imageSide = 16;
    constexpr FontWeight imageWeight = FontWeight::light;
}

// ---- The button's window ---------------------------------------------------------------

class StatusItem::ButtonWindow final : public Panel {
public:
    // Status-level panel that never becomes key. placeAt sets its frame and visibility, and it
    // forwards presses to its item.
    ButtonWindow(platform::Platform& platform, StatusItem& item)
        : Panel(
            platform,
            PanelOptions {
                .contentSize = {30, 24},
                .origin = platform::Point {0, 0},
                .level = platform::WindowLevel::status,
                .canBecomeKey = false})
        , m_item(item)
    {
    }

    void refresh() { setNeedsDisplay(); }
    // Set by the last placeAt. Unplaced windows are ordered out and never reported as buttons.
    bool placed = false;

    void handleEvent(const platform::Event& event) override
    {
        using platform::EventType;
        // Only presses act; releases and moves are ignored.
        if (event.type == EventType::leftMouseDown)
            m_item.clicked(false, this);
        else if (event.type == EventType::rightMouseDown)
            m_item.clicked(true, this);
    }

protected:
    void drawChrome(cairo_t* cr, double) override
    {
        const bool dark = platform().appearance.systemAppearance() == platform::AppearanceName::darkAqua;
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        const platform::Rect f = frame();
        const double h = f.height;
        // Drawn only in the active window, so with several screens only the button that was
        // pressed shows the highlight.
        if (m_item.m_highlighted && m_item.activeWindow() == this) {
            cairo_new_path(cr);
            chrome::roundedRect(cr, Rect(0, 3, f.width, h - 6), 5);
            cairo_set_source_rgba(cr, dark ? 1 : 0, dark ? 1 : 0, dark ? 1 : 0, dark ? 0.22 : 0.12);
            cairo_fill(cr);
        }
        const Color text = desktop::menuBarText(scheme);
        const Color tint = m_item.m_tint ? m_item.m_tint->resolved(scheme) : text;
        double x = 0;
        const bool hasImage = !m_item.m_image.empty() && symbolKnown(m_item.m_image);
        if (hasImage) {
            // With an image alone, the image centres in the full width. With a title too, it
            // centres in the first 30 points and the title starts at 26. A square symbol in a 30
            // by 24 box lands at floor(7) + 0.5 = 7.5, floor(4) + 0.5 = 4.5.
            const double boxW = m_item.m_title.empty() ? f.width : menubar::imageItemWidth;
            const double width = imageSide * symbolAspect(m_item.m_image);
            Rect box(std::floor((boxW - width) / 2) + 0.5, std::floor((h - imageSide) / 2) + 0.5, width, imageSide);
            drawSymbolInto(cr, m_item.m_image, box, tint, tint.opacity(0.5), imageWeight);
            x = boxW - 4;
        }
        if (!m_item.m_title.empty()) {
            double left = hasImage ? x : menubar::titlePadding;
            chrome::drawLabel(cr, m_item.m_title, left, h / 2, titleFont, text, f.width - left);
        }
    }

private:
    StatusItem& m_item;
};

// ---- The item -----------------------------------------------------------------------

StatusItem::StatusItem(platform::Platform& platform, double length)
    : m_platform(platform)
    , m_state(appkit::state(platform))
    , m_length(length)
{
    // Creates the shared bar if needed; the bar lays out at once, so the new item gets its windows
    // immediately.
    StatusBar::system(platform).add(this);
}

StatusItem::~StatusItem()
{
    *m_alive = false;
    // m_alive is cleared first, so an onClose that still runs skips setHighlighted. Destroying the
    // session removes its monitors.
    m_session.reset();
    if (m_state->statusBar)
        m_state->statusBar->remove(this);
}

// Uses the bar's thickness from the first screen, or 24 when there is no bar.
double StatusItem::width() const { return widthIn(m_state->statusBar ? m_state->statusBar->thickness() : 24); }

// A non-negative length is a fixed width, and square gives the bar height capped at 28. Otherwise
// it is measured: 30 for an image, plus the title rounded up, plus 4 with an image or 16 without.
// A 20.3-wide title with an image gives 30 + 21 + 4 = 55. An item with neither gets 30.
double StatusItem::widthIn(double barHeight) const
{
    if (m_length >= 0)
        return m_length;
    if (m_length == StatusItemLength::square)
        return std::min(barHeight, 28.0);
    const bool hasImage = !m_image.empty() && symbolKnown(m_image);
    double w = 0;
    if (hasImage)
        w = menubar::imageItemWidth;
    if (!m_title.empty())
        w += std::ceil(measureLine(m_title, titleFont).width)
            + (hasImage ? menubar::titlePadding - 4 : 2 * menubar::titlePadding);
    return std::max(w, hasImage || !m_title.empty() ? w : menubar::imageItemWidth);
}

void StatusItem::redraw()
{
    for (auto& window : m_windows)
        window->refresh();
}

void StatusItem::setImage(const std::string& symbolName, const std::string& accessibilityDescription)
{
    m_image = symbolName;
    m_accessibility = accessibilityDescription;
    redraw();
    // An image can change the width, so the bar lays out again. Tint and highlight changes only
    // redraw.
    if (m_state->statusBar)
        m_state->statusBar->layout();
}

void StatusItem::setImageTint(std::optional<Color> tint)
{
    m_tint = tint;
    redraw();
}

void StatusItem::setTitle(const std::string& title)
{
    if (m_title == title)
        return;
    m_title = title;
    redraw();
    if (m_state->statusBar)
        m_state->statusBar->layout();
}

void StatusItem::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    redraw();
}

void StatusItem::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // Hiding closes an open menu. The session object stays until the next click replaces it.
    if (!visible && m_session)
        m_session->close();
    if (m_state->statusBar)
        m_state->statusBar->layout();
}

void StatusItem::setLength(double length)
{
    m_length = length;
    if (m_state->statusBar)
        m_state->statusBar->layout();
}

// The pressed screen's window if it is placed, else the first window if placed, else null. Menus
// open and the highlight draws against this window.
StatusItem::ButtonWindow* StatusItem::activeWindow() const
{
    if (m_active < m_windows.size() && m_windows[m_active]->placed)
        return m_windows[m_active].get();
    if (!m_windows.empty() && m_windows.front()->placed)
        return m_windows.front().get();
    return nullptr;
}

Window* StatusItem::buttonWindow() const { return activeWindow(); }

std::optional<platform::Rect> StatusItem::buttonFrame() const
{
    const auto* window = activeWindow();
    if (!window)
        return std::nullopt;
    return window->frame();
}

std::vector<Window*> StatusItem::buttonWindows() const
{
    std::vector<Window*> shown;
    for (auto& window : m_windows)
        if (window->placed)
            shown.push_back(window.get());
    return shown;
}

// frames holds one entry per screen, in the bar's screen order. Each placed window gets its frame
// in bottom-left coordinates and comes to the front without activating; the others are ordered
// out.
void StatusItem::placeAt(const std::vector<std::optional<platform::Rect>>& frames)
{
    // One window per screen; without screens, one that stays out of sight.
    const size_t count = std::max<size_t>(frames.size(), 1);
    while (m_windows.size() < count)
        m_windows.push_back(std::make_unique<ButtonWindow>(m_platform, *this));
    // Shrinking destroys the windows for screens that went away.
    m_windows.resize(count);
    auto screens = m_platform.screens.screens();
    // The primary screen's last, so that it comes first in the window list.
    for (size_t i = m_windows.size(); i-- > 0;) {
        auto& window = *m_windows[i];
        const bool place = i < frames.size() && frames[i];
        window.placed = place;
        if (!place) {
            window.orderOut();
            continue;
        }
        window.setFrame(platform::toBottomLeft(*frames[i], screens));
        window.orderFrontRegardless();
        window.refresh();
    }
    // Falls back to the first window when the list shrank below the pressed index.
    if (m_active >= m_windows.size())
        m_active = 0;
}

void StatusItem::performClick() { clicked(false, nullptr); }

// Records which window was pressed; performClick passes none and keeps the previous one. With a
// menu, a press while it is open closes it. The session's own click monitor also posts a close for
// that press, which then finds the session gone. Otherwise a menu opens 1 point below the button
// and keeps the button highlighted until onClose.
void StatusItem::clicked(bool rightButton, const ButtonWindow* from)
{
    for (size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].get() == from)
            m_active = i;
    if (m_menu) {
        if (m_session && m_session->isOpen()) {
            m_session->close();
            m_session.reset();
            return;
        }
        auto frame = buttonFrame();
        if (!frame)
            return;
        auto screens = m_platform.screens.screens();
        platform::Rect tl = platform::toTopLeft(*frame, screens);
        setHighlighted(true);
        std::weak_ptr<bool> alive = m_alive;
        m_session
            = std::make_unique<MenuSession>(m_platform, m_menu, platform::Point {tl.x, tl.maxY() + 1}, [this, alive] {
                  if (auto a = alive.lock(); a && *a)
                      setHighlighted(false);
              });
        return;
    }
    // Without a menu, a right press runs the action only when m_rightMouse allows it.
    if (rightButton && !m_rightMouse)
        return;
    if (m_action) {
        auto action = m_action; // the action may remove this item
        action();
    }
}

// ---- The bar ------------------------------------------------------------------------

StatusBar& StatusBar::system(platform::Platform& platform)
{
    // Created lazily and shared through the app state; items test for its absence before using it.
    auto state = appkit::state(platform);
    if (!state->statusBar)
        state->statusBar = std::make_shared<StatusBar>(platform);
    return *state->statusBar;
}

StatusBar::StatusBar(platform::Platform& platform)
    : m_platform(platform)
{
    // Any change to the screens lays out every item again.
    m_screens = platform.screens.didChangeScreenParameters().connect([this] { layout(); });
}

StatusBar::~StatusBar() = default;

double StatusBar::thickness() const
{
    auto screens = m_platform.screens.screens();
    return screens.empty() ? 24 : thickness(screens.front());
}

// A menuBarHeight of 0 or less falls back to 24.
double StatusBar::thickness(const platform::ScreenInfo& screen)
{
    double h = screen.menuBarHeight();
    return h > 0 ? h : 24;
}

void StatusBar::add(StatusItem* item)
{
    m_items.push_back(item);
    layout();
}

void StatusBar::remove(StatusItem* item)
{
    // Removes every copy of the pointer, then lays out the rest.
    std::erase(m_items, item);
    layout();
}

// Builds an items-by-screens table of frames, then hands each item its row. On each screen, items
// run right to left in registration order, so the first added sits rightmost. Hidden items get no
// frame. An item that would cross the screen's left edge is skipped, but later, narrower ones may
// still fit.
void StatusBar::layout()
{
    auto screens = m_platform.screens.screens();
    std::vector<std::vector<std::optional<platform::Rect>>> frames(
        m_items.size(), std::vector<std::optional<platform::Rect>>(screens.size()));
    // Every screen's menu bar shows the items, from its own right end.
    for (size_t s = 0; s < screens.size(); ++s) {
        const platform::ScreenInfo& screen = screens[s];
        const platform::Rect area = platform::toTopLeft(screen.frame, screens);
        const double h = thickness(screen);
        // The notch, in global top-left points: nothing shows behind it.
        std::optional<std::pair<double, double>> notch;
        if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
            notch = std::make_pair(screen.auxiliaryTopLeftArea->maxX(), screen.auxiliaryTopRightArea->minX());
        // On a 1440-wide screen at x 0, this starts at 1440 - (10 + 124 + 64) - 4 = 1238, and a
        // 30-wide item then goes at 1208.
        double right = area.maxX() - menubar::systemAreaWidth - menubar::statusItemGap;
        bool blocked = false;
        for (size_t i = 0; i < m_items.size(); ++i) {
            StatusItem* item = m_items[i];
            if (!item->m_visible)
                continue;
            const double w = std::ceil(item->widthIn(h));
            const double x = right - w;
            // The item spans x to right; it collides when that span overlaps the gap between the
            // two auxiliary areas.
            if (notch && x < notch->second && right > notch->first)
                blocked = true; // this and every item after it would sit under the notch
            if (blocked || x < area.x)
                continue;
            // y is the screen's top in global top-left coordinates, and the height is that
            // screen's bar thickness.
            frames[i][s] = platform::Rect(x, area.y, w, h);
            right = x;
        }
    }
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->placeAt(frames[i]);
}

} // namespace irvo::ui
