#include "appkit/StatusItem.h"

#include "appkit/AppKit.h"
#include "appkit/MenuBar.h"
#include "appkit/Panel.h"
#include "appkit/WindowChrome.h"
#include "platform/Appearance.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

namespace irvo::ui {

namespace {
    const Font titleFont = Font::system(13);
}

// ---- The button's window ---------------------------------------------------------------

class StatusItem::ButtonWindow final : public Panel {
public:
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

    void handleEvent(const platform::Event& event) override
    {
        using platform::EventType;
        if (event.type == EventType::leftMouseDown)
            m_item.clicked(false);
        else if (event.type == EventType::rightMouseDown)
            m_item.clicked(true);
    }

protected:
    void drawChrome(cairo_t* cr, double) override
    {
        const bool dark = platform().appearance.systemAppearance() == platform::AppearanceName::darkAqua;
        const platform::Rect f = frame();
        const double h = f.height;
        if (m_item.m_highlighted) {
            cairo_new_path(cr);
            chrome::roundedRect(cr, Rect(0, 3, f.width, h - 6), 5);
            cairo_set_source_rgba(cr, dark ? 1 : 0, dark ? 1 : 0, dark ? 1 : 0, dark ? 0.22 : 0.12);
            cairo_fill(cr);
        }
        const Color text = dark ? Color::white(0.94) : Color(0, 0, 0, 0.88);
        const Color tint
            = m_item.m_tint ? m_item.m_tint->resolved(dark ? ColorScheme::dark : ColorScheme::light) : text;
        double x = 0;
        const bool hasImage = !m_item.m_image.empty() && symbolKnown(m_item.m_image);
        if (hasImage) {
            const double side = 16;
            double boxW = m_item.m_title.empty() ? f.width : menubar::imageItemWidth;
            Size s = symbolSize(m_item.m_image, side);
            double scale = std::min(side / std::max(s.width, 1.0), side / std::max(s.height, 1.0));
            Rect box((boxW - s.width * scale) / 2, (h - s.height * scale) / 2, s.width * scale, s.height * scale);
            drawSymbolInto(cr, m_item.m_image, box, tint, tint.opacity(0.5), FontWeight::regular);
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
    m_window = std::make_unique<ButtonWindow>(platform, *this);
    StatusBar::system(platform).add(this);
}

StatusItem::~StatusItem()
{
    *m_alive = false;
    m_session.reset();
    if (m_state->statusBar)
        m_state->statusBar->remove(this);
}

double StatusItem::width() const
{
    const double thickness = m_state->statusBar ? m_state->statusBar->thickness() : 24;
    if (m_length >= 0)
        return m_length;
    if (m_length == StatusItemLength::square)
        return std::min(thickness, 28.0);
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
    if (m_window)
        m_window->refresh();
}

void StatusItem::setImage(const std::string& symbolName, const std::string& accessibilityDescription)
{
    m_image = symbolName;
    m_accessibility = accessibilityDescription;
    redraw();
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

Window* StatusItem::buttonWindow() const { return m_placed ? m_window.get() : nullptr; }

std::optional<platform::Rect> StatusItem::buttonFrame() const
{
    if (!m_placed)
        return std::nullopt;
    return m_window->frame();
}

void StatusItem::placeAt(std::optional<platform::Rect> topLeft)
{
    m_placed = topLeft.has_value();
    if (!topLeft) {
        m_window->orderOut();
        return;
    }
    auto screens = m_platform.screens.screens();
    m_window->setFrame(platform::toBottomLeft(*topLeft, screens));
    m_window->orderFrontRegardless();
    redraw();
}

void StatusItem::performClick() { clicked(false); }

void StatusItem::clicked(bool rightButton)
{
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
    auto state = appkit::state(platform);
    if (!state->statusBar)
        state->statusBar = std::make_shared<StatusBar>(platform);
    return *state->statusBar;
}

StatusBar::StatusBar(platform::Platform& platform)
    : m_platform(platform)
{
    m_screens = platform.screens.didChangeScreenParameters().connect([this] { layout(); });
}

StatusBar::~StatusBar() = default;

double StatusBar::thickness() const
{
    auto screens = m_platform.screens.screens();
    if (screens.empty())
        return 24;
    double h = screens.front().menuBarHeight();
    return h > 0 ? h : 24;
}

void StatusBar::add(StatusItem* item)
{
    m_items.push_back(item);
    layout();
}

void StatusBar::remove(StatusItem* item)
{
    std::erase(m_items, item);
    layout();
}

void StatusBar::layout()
{
    auto screens = m_platform.screens.screens();
    if (screens.empty()) {
        for (auto* item : m_items)
            item->placeAt(std::nullopt);
        return;
    }
    const platform::ScreenInfo& primary = screens.front();
    const platform::Rect area = platform::toTopLeft(primary.frame, screens);
    const double h = thickness();
    // The notch, in global top-left points: nothing shows behind it.
    std::optional<std::pair<double, double>> notch;
    if (primary.auxiliaryTopLeftArea && primary.auxiliaryTopRightArea)
        notch = std::make_pair(primary.auxiliaryTopLeftArea->maxX(), primary.auxiliaryTopRightArea->minX());
    double right = area.maxX() - menubar::systemAreaWidth - menubar::statusItemGap;
    bool blocked = false;
    for (auto* item : m_items) {
        if (!item->m_visible) {
            item->placeAt(std::nullopt);
            continue;
        }
        const double w = std::ceil(item->width());
        const double x = right - w;
        if (notch && x < notch->second && right > notch->first)
            blocked = true; // this and every item after it would sit under the notch
        if (blocked || x < area.x) {
            item->placeAt(std::nullopt);
            continue;
        }
        item->placeAt(platform::Rect(x, area.y, w, h));
        right = x;
    }
}

} // namespace irvo::ui
