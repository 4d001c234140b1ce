/*
 * Lays out, draws and runs a pop-up menu. menuSize and the row helpers measure the items.
 * MenuWindow, a panel that can become key, paints the rows and turns mouse and key events into a
 * chosen row index. MenuSession owns that window and the event monitors around it. A choice
 * travels from the window's callback into the session, which closes everything first and only then
 * runs the item's action. A shared alive flag is cleared when the session's Impl is destroyed, so
 * callbacks and posted tasks that outlive the session do nothing.
 */
#include "appkit/Menu.h"

#include "appkit/AppKit.h"
#include "appkit/Panel.h"
#include "appkit/WindowChrome.h"
#include "platform/Appearance.h"
#include "platform/WindowServer.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <algorithm>

namespace irvo::ui {

namespace {
    // Top and bottom inset of the item column: rowFrame starts the first row at this y, and
    // menuSize adds it twice.
    constexpr double verticalPadding = 5;
    constexpr double rowHeight = 22;
    constexpr double separatorHeight = 11;
    constexpr double cornerRadius = 7;
    const Font itemFont = Font::system(13);

    // True when any item shows a checkmark or a symbol; then every row's title moves right to
    // leave one shared column for them.
    bool hasLeadingColumn(const Menu& menu)
    {
        return std::any_of(
            menu.items.begin(), menu.items.end(), [](const MenuItem& i) { return i.checked || !i.symbol.empty(); });
    }
    // Title x, 30 with the leading column and 14 without. menuSize and drawChrome both call it, so
    // the measured widths and the drawn widths agree.
    double textX(const Menu& menu) { return hasLeadingColumn(menu) ? 30 : 14; }

    // Empty when the item has no key equivalent. Only a single lowercase ASCII letter is
    // upper-cased, so "q" becomes "⌘Q"; "," and longer strings stay as given.
    std::string keyLabel(const MenuItem& item)
    {
        if (item.keyEquivalent.empty())
            return {};
        std::string k = item.keyEquivalent;
        if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z')
            k[0] = char(k[0] - 'a' + 'A');
        return "⌘" + k;
    }
}

// Height adds the padding twice, 22 per row and 11 per separator, so two rows around a separator
// give 10 + 22 + 11 + 22 = 65. Width is the widest row: title x, plus the title, plus 24; plus the
// key label and another 24 when there is one; plus 20 for a submenu chevron. Separators add no
// width, and the result is at least 140, rounded up to whole points.
platform::Size menuSize(const Menu& menu)
{
    double width = 0, height = 2 * verticalPadding;
    for (const auto& item : menu.items) {
        if (item.isSeparator) {
            height += separatorHeight;
            continue;
        }
        height += rowHeight;
        double w = textX(menu) + measureLine(item.title, itemFont).width + 24;
        if (auto k = keyLabel(item); !k.empty())
            w += measureLine(k, itemFont).width + 24;
        if (item.submenu)
            w += 20;
        width = std::max(width, w);
    }
    return {std::ceil(std::max(width, 140.0)), height};
}

namespace {
    // Panel that draws a menu and reports through m_chosen either a row index or -1 for a
    // dismissal. It keeps its own highlight and press state; what a choice does is left to the
    // session.
    class MenuWindow final : public Panel {
    public:
        // topLeftFrame is global top-left. The whole rect is converted so that its bottom-left y
        // becomes the origin that PanelOptions expects, with the width and height taken from
        // menuSize.
        MenuWindow(
            platform::Platform& platform, std::shared_ptr<const Menu> menu, platform::Rect topLeftFrame,
            std::function<void(int)> chosen)
            : Panel(
                platform,
                PanelOptions {
                    .contentSize = menuSize(*menu),
                    .origin = platform::
                        Point {topLeftFrame.x, platform::toBottomLeft(topLeftFrame, platform.screens.screens()).y},
                    .level = platform::WindowLevel::popUpMenu,
                    .canBecomeKey = true,
                    .hasShadow = true})
            , m_menu(std::move(menu))
            , m_chosen(std::move(chosen))
        {
        }

        // Row index, or -1 for none. Set it through setHighlighted so that a change repaints.
        int highlighted = -1;

        // Sums heights from the top, so a row's y depends on every separator above it: item 2
        // after a row and a separator starts at 5 + 22 + 11 = 38. An index past the end gives an
        // empty rect.
        platform::Rect rowFrame(size_t index) const
        {
            double y = verticalPadding;
            for (size_t i = 0; i < m_menu->items.size(); ++i) {
                double h = m_menu->items[i].isSeparator ? separatorHeight : rowHeight;
                if (i == index)
                    return platform::Rect(0, y, frame().width, h);
                y += h;
            }
            return {};
        }

        // Gives -1 for points outside the width, in the padding, or on a separator or disabled
        // row. This keeps both the highlight and a mouse choice on enabled rows only.
        int rowAt(Point p) const
        {
            if (p.x < 0 || p.x >= frame().width)
                return -1;
            for (size_t i = 0; i < m_menu->items.size(); ++i) {
                auto r = rowFrame(i);
                if (p.y >= r.y && p.y < r.maxY())
                    return m_menu->items[i].isEnabled() ? int(i) : -1;
            }
            return -1;
        }

        void setHighlighted(int row)
        {
            if (row == highlighted)
                return;
            highlighted = row;
            setNeedsDisplay();
        }

        // Moves by direction with wraparound, skipping disabled rows. With no highlight it starts
        // at the first or last row. With 4 items, highlight 0 and direction -1, it tries (0 - 1 +
        // 4) % 4 = 3. It makes at most n tries, so a menu without an enabled row keeps its
        // highlight unchanged.
        void step(int direction)
        {
            const int n = int(m_menu->items.size());
            int i = highlighted;
            for (int k = 0; k < n; ++k) {
                i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
                if (m_menu->items[size_t(i)].isEnabled()) {
                    setHighlighted(i);
                    return;
                }
            }
        }

        void handleEvent(const platform::Event& event) override
        {
            using platform::EventType;
            // Converted to window coordinates once for the mouse cases; the key cases do not use
            // it.
            const Point p = toUi(event.location);
            switch (event.type) {
            case EventType::mouseMoved:
            case EventType::leftMouseDragged:
                setHighlighted(rowAt(p));
                return;
            // A press only highlights. The choice waits for the release, and m_pressed makes a
            // release that had no press in this window choose nothing.
            case EventType::leftMouseDown:
            case EventType::rightMouseDown:
                setHighlighted(rowAt(p));
                m_pressed = true;
                return;
            case EventType::leftMouseUp:
            case EventType::rightMouseUp: {
                if (!m_pressed)
                    return;
                m_pressed = false;
                int row = rowAt(p);
                if (row >= 0) {
                    auto chosen = m_chosen; // the choice closes (destroys) this window
                    chosen(row);
                }
                return;
            }
            case EventType::keyDown: {
                // The two codes that call step move the highlight forward or back. The next three
                // choose the highlighted row if there is one. The last reports -1, which the
                // session treats as a dismissal without action.
                switch (event.keyCode()) {
                case 125:
                    step(1);
                    return;
                case 126:
                    step(-1);
                    return;
                case 36:
                case 76:
                case 49:
                    if (highlighted >= 0) {
                        auto chosen = m_chosen;
                        chosen(highlighted);
                    }
                    return;
                case 53: {
                    auto chosen = m_chosen;
                    chosen(-1);
                    return;
                }
                default:
                    return;
                }
            }
            default:
                return;
            }
        }

    protected:
        // Paints by hand with cairo. First the rounded background, then for each row either a
        // separator line or an optional accent highlight, check or symbol, title, key label and
        // chevron. Last come a thin outer outline and, in dark mode, a faint light inner one.
        // Light or dark follows the effective appearance.
        void drawChrome(cairo_t* cr, double) override
        {
            const bool dark = platform().appearance.effectiveAppearance() == platform::AppearanceName::darkAqua;
            const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
            const platform::Rect f = frame();
            const Rect bounds(0, 0, f.width, f.height);
            cairo_new_path(cr);
            chrome::roundedRect(cr, bounds, cornerRadius);
            if (dark)
                cairo_set_source_rgba(cr, 0.17, 0.17, 0.18, 0.98);
            else
                cairo_set_source_rgba(cr, 0.965, 0.965, 0.965, 0.98);
            cairo_fill(cr);
            const Color text = dark ? Color::white(0.92) : Color(0, 0, 0, 0.88);
            const Color disabled = dark ? Color::white(0.38) : Color(0, 0, 0, 0.3);
            const double tx = textX(*m_menu);
            for (size_t i = 0; i < m_menu->items.size(); ++i) {
                const MenuItem& item = m_menu->items[i];
                auto r = rowFrame(i);
                if (item.isSeparator) {
                    cairo_rectangle(cr, 10, r.y + r.height / 2 - 0.5, f.width - 20, 1);
                    cairo_set_source_rgba(cr, dark ? 1 : 0, dark ? 1 : 0, dark ? 1 : 0, dark ? 0.16 : 0.14);
                    cairo_fill(cr);
                    continue;
                }
                // highlighted only ever comes from rowAt or step, both of which pick enabled rows.
                // The extra test keeps a disabled row from being painted hot.
                const bool hot = int(i) == highlighted && item.isEnabled();
                if (hot) {
                    cairo_new_path(cr);
                    chrome::roundedRect(cr, Rect(5, r.y, f.width - 10, r.height), 4);
                    Color accent = Color::accent().resolved(scheme);
                    cairo_set_source_rgba(cr, accent.r, accent.g, accent.b, 1);
                    cairo_fill(cr);
                }
                // White on the accent when highlighted; otherwise the text colour, or the dimmer
                // disabled colour.
                Color c = hot ? Color::white(1) : item.isEnabled() ? text : disabled;
                if (item.checked)
                    drawSymbolInto(cr, "checkmark", Rect(12, r.y + 5, 12, 12), c, c, FontWeight::semibold);
                else if (!item.symbol.empty())
                    drawSymbolInto(cr, item.symbol, Rect(11, r.y + 4, 14, 14), c, c.opacity(0.5), FontWeight::regular);
                chrome::drawLabel(cr, item.title, tx, r.y + r.height / 2, itemFont, c, f.width - tx - 12);
                if (auto k = keyLabel(item); !k.empty()) {
                    double w = measureLine(k, itemFont).width;
                    // Right-aligned 14 points from the edge. Drawn in the disabled colour unless
                    // the row is highlighted.
                    chrome::drawLabel(cr, k, f.width - 14 - w, r.y + r.height / 2, itemFont, hot ? c : disabled, w + 2);
                }
                if (item.submenu)
                    drawSymbolInto(
                        cr, "chevron.right", Rect(f.width - 22, r.y + 6, 10, 10), c, c, FontWeight::semibold);
            }
            cairo_new_path(cr);
            // Inset by a quarter point, so the half-point stroke spans 0 to 0.5 and stays inside
            // the window.
            chrome::roundedRect(cr, bounds.insetBy(0.25, 0.25), cornerRadius);
            cairo_set_line_width(cr, 0.5);
            cairo_set_source_rgba(cr, 0, 0, 0, dark ? 0.8 : 0.2);
            cairo_stroke(cr);
            if (dark) {
                cairo_new_path(cr);
                chrome::roundedRect(cr, bounds.insetBy(0.75, 0.75), cornerRadius - 0.5);
                cairo_set_source_rgba(cr, 1, 1, 1, 0.16);
                cairo_stroke(cr);
            }
        }

    private:
        // Shared with the session, which still reads the items after this window is destroyed.
        std::shared_ptr<const Menu> m_menu;
        std::function<void(int)> m_chosen;
        bool m_pressed = false;
    };
}

// Session state behind a pointer: the menu window, the monitor tokens to remove, the key window to
// give back, and the alive flag that closures hold weakly.
struct MenuSession::Impl {
    platform::Platform& platform;
    std::unique_ptr<MenuWindow> window;
    std::function<void()> onClose;
    // Number of the window that was key before the menu opened. It is reset when an app window
    // stays key, so close restores key only when the menu took it.
    std::optional<uint32_t> previousKey;
    std::vector<uint64_t> monitors;
    // Cleared by ~Impl. Closures hold it weakly and act only while it is set.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    explicit Impl(platform::Platform& p)
        : platform(p)
    {
    }
    ~Impl() { *alive = false; }
};

MenuSession::MenuSession(
    platform::Platform& platform, std::shared_ptr<const Menu> menu, platform::Point topLeft,
    std::function<void()> onClose)
    : m_menu(std::move(menu))
    , m_impl(std::make_unique<Impl>(platform))
{
    auto& impl = *m_impl;
    impl.onClose = std::move(onClose);
    // Kept on screen: a menu near the right or bottom edge opens the other way.
    auto size = menuSize(*m_menu);
    auto screens = platform.screens.screens();
    // Only a screen that contains the point changes it. x moves left so the menu ends 4 points
    // short of the right edge: on a 1440-wide screen, a 200-wide menu at x 1400 moves to 1236. A
    // menu that would run past the bottom opens upward from the point, but never above the screen
    // top.
    for (const auto& s : screens) {
        platform::Rect area = platform::toTopLeft(s.frame, screens);
        if (!area.contains(topLeft))
            continue;
        topLeft.x = std::min(topLeft.x, area.maxX() - size.width - 4);
        if (topLeft.y + size.height > area.maxY())
            topLeft.y = std::max(area.y, topLeft.y - size.height);
    }
    impl.previousKey = platform.windowServer.keyWindow();
    std::weak_ptr<bool> alive = impl.alive;
    // Choice callback. -1 just closes. A row's action is copied before close and run after it, so
    // the action still runs even when close's onClose frees the session. The alive check turns
    // calls after destruction into no-ops.
    impl.window = std::make_unique<MenuWindow>(platform, m_menu, platform::Rect(topLeft, size), [this, alive](int row) {
        auto a = alive.lock();
        if (!a || !*a)
            return;
        if (row < 0) {
            close();
            return;
        }
        auto action = m_menu->items[size_t(row)].action;
        close();
        if (action)
            action();
    });
    // The menu takes the keys. While one of the app's windows is key it stays
    // so (its title bar keeps its active look) and a monitor hands the keys over.
    const bool ownKey = impl.previousKey
        && std::any_of(appkit::state(platform)->windows.begin(), appkit::state(platform)->windows.end(),
                       [&](Window* w) { return w->windowNumber() == *impl.previousKey; });
    impl.window->orderFront();
    // When the previous key window is one of the app's, key stays there. A local monitor swallows
    // every key down and up and feeds the downs to the menu, and previousKey is cleared because
    // key never moved. Otherwise the menu window becomes key, and close gives key back.
    if (ownKey) {
        MenuWindow* window = impl.window.get();
        impl.monitors.push_back(platform.windowServer.addLocalMonitor(
            platform::eventMaskBit(platform::EventType::keyDown) | platform::eventMaskBit(platform::EventType::keyUp),
            [window, alive](const platform::Event& e) -> std::optional<platform::Event> {
                auto a = alive.lock();
                // Once the session is gone, the event passes on untouched.
                if (!a || !*a)
                    return e;
                if (e.type == platform::EventType::keyDown)
                    window->handleEvent(e);
                return std::nullopt;
            }));
        impl.previousKey.reset();
    } else {
        impl.window->makeKey();
    }
    // Any click elsewhere closes the menu.
    const uint64_t downs = platform::eventMaskBit(platform::EventType::leftMouseDown)
        | platform::eventMaskBit(platform::EventType::rightMouseDown)
        | platform::eventMaskBit(platform::EventType::otherMouseDown);
    auto closeLater = [this, alive] {
        // After the click has been delivered: the window under it may act first.
        m_impl->platform.mainLoop.post([this, alive] {
            if (auto a = alive.lock(); a && *a)
                close();
        });
    };
    const uint32_t number = impl.window->windowNumber();
    // Presses in other apps' windows close the menu.
    impl.monitors.push_back(
        platform.windowServer.addGlobalMonitor(downs, [closeLater](const platform::Event&) { closeLater(); }));
    impl.monitors.push_back(platform.windowServer.addLocalMonitor(
        downs, [closeLater, number](const platform::Event& e) -> std::optional<platform::Event> {
            // Presses in the app's own windows close the menu unless they land on the menu window.
            // The event is always passed on unchanged.
            if (e.integerField(platform::EventField::mouseEventWindowUnderMousePointer) != number)
                closeLater();
            return e;
        }));
}

// Removes the monitors without calling close, so destroying an open session neither runs onClose
// nor restores key. The window and the alive flag go with Impl afterwards.
MenuSession::~MenuSession()
{
    for (auto token : m_impl->monitors)
        m_impl->platform.windowServer.removeMonitor(token);
}

bool MenuSession::isOpen() const { return m_impl->window != nullptr; }

// The window pointer doubles as the open flag, which makes repeated calls harmless. Order: remove
// the monitors, destroy the window, give key back, then run onClose. onClose is moved out and
// cleared first, so it runs once even if it calls close again.
void MenuSession::close()
{
    auto& impl = *m_impl;
    if (!impl.window)
        return;
    for (auto token : impl.monitors)
        impl.platform.windowServer.removeMonitor(token);
    impl.monitors.clear();
    impl.window.reset();
    if (impl.previousKey)
        impl.platform.windowServer.makeKey(*impl.previousKey);
    auto onClose = std::move(impl.onClose);
    impl.onClose = nullptr;
    if (onClose)
        onClose();
}

// The first enabled item with a matching title wins. The action is copied before close for the
// same reason as in the click path.
bool MenuSession::choose(const std::string& title)
{
    for (const auto& item : m_menu->items) {
        if (item.title == title && item.isEnabled()) {
            auto action = item.action;
            close();
            if (action)
                action();
            return true;
        }
    }
    return false;
}

// 0 once closed.
uint32_t MenuSession::windowNumber() const { return m_impl->window ? m_impl->window->windowNumber() : 0; }

platform::Rect MenuSession::frame() const
{
    if (!m_impl->window)
        return {};
    // Asks the window server for the window's current frame.
    return m_impl->platform.windowServer.params(m_impl->window->windowNumber()).frame;
}

platform::Rect MenuSession::itemFrame(size_t index) const
{
    // Empty when closed or when the index is out of range.
    return m_impl->window ? m_impl->window->rowFrame(index) : platform::Rect();
}

} // namespace irvo::ui
