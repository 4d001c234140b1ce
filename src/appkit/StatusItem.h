#pragma once

#include "appkit/Menu.h"
#include "base/Signal.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::ui {

class Window;
namespace appkit {
    struct State;
}

// Status item lengths, with the Mac's values.
namespace StatusItemLength {
    constexpr double variable = -1; // as wide as the image or title
    constexpr double square = -2; // as wide as the menu bar is high
}

// An item of the system status bar (NSStatusItem with its button). Its button
// is a small window of the app at the status level in the menu bar of every
// screen, placed right to left from the system's part (items made earlier sit
// further right); on a screen where it would reach under the notch it stays
// hidden, as on the Mac. A click on it runs its action (on mouse down), or
// opens its menu below it. Destroying the item removes it from the bar. Main
// thread only.
class StatusItem {
public:
    explicit StatusItem(platform::Platform& platform, double length = StatusItemLength::variable);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // The button. An image is a symbol name. Without a tint it is a template
    // image: drawn in the menu bar's text colour (as dark as the system's
    // items, white in a dark menu bar), sharp at the screen's backing scale.
    // With a tint it is drawn in that colour (a palette configuration). An
    // unknown symbol name leaves the button without an image.
    void setImage(const std::string& symbolName, const std::string& accessibilityDescription = {});
    void setImageTint(std::optional<Color> tint);
    void setTitle(const std::string& title);
    void setToolTip(const std::string& toolTip) { m_toolTip = toolTip; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // A menu opens on click instead of the action.
    void setMenu(std::shared_ptr<Menu> menu) { m_menu = std::move(menu); }
    // Also send the action on a right click.
    void setSendsActionOnRightMouse(bool sends) { m_rightMouse = sends; }
    void setHighlighted(bool highlighted);
    void setVisible(bool visible);
    void setLength(double length);

    const std::string& image() const { return m_image; }
    const std::string& accessibilityDescription() const { return m_accessibility; }
    const std::optional<Color>& imageTint() const { return m_tint; }
    const std::string& title() const { return m_title; }
    const std::string& toolTip() const { return m_toolTip; }
    const std::shared_ptr<Menu>& menu() const { return m_menu; }
    bool isHighlighted() const { return m_highlighted; }
    bool isVisible() const { return m_visible; }
    double length() const { return m_length; }

    // The button's window and its frame (bottom-left global): the one in the
    // menu bar last clicked, else the primary screen's; none while the item is
    // hidden or has no room there.
    Window* buttonWindow() const;
    std::optional<platform::Rect> buttonFrame() const;
    // The button in each screen's menu bar that has room for it, in the
    // order of the screen list.
    std::vector<Window*> buttonWindows() const;
    // A click on the button, as the user would make it.
    void performClick();
    // The menu open from this item, if any.
    MenuSession* openMenu() const { return m_session.get(); }

    // The width the button takes in the primary screen's bar.
    double width() const;

private:
    friend class StatusBar;
    class ButtonWindow;
    void clicked(bool rightButton, const ButtonWindow* from);
    void redraw();
    double widthIn(double barHeight) const;
    // Where the button shows in each screen's bar (top-left global), in the
    // order of the screen list; none where it has no room.
    void placeAt(const std::vector<std::optional<platform::Rect>>& frames);
    ButtonWindow* activeWindow() const;

    platform::Platform& m_platform;
    std::shared_ptr<appkit::State> m_state;
    double m_length;
    std::string m_image;
    std::string m_accessibility;
    std::optional<Color> m_tint;
    std::string m_title;
    std::string m_toolTip;
    std::function<void()> m_action;
    std::shared_ptr<Menu> m_menu;
    bool m_rightMouse = false;
    bool m_highlighted = false;
    bool m_visible = true;
    std::vector<std::unique_ptr<ButtonWindow>> m_windows; // one per screen, placed or not
    size_t m_active = 0; // the screen whose button was clicked last
    std::unique_ptr<MenuSession> m_session;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The system status bar of one simulated Mac: the app's status items in
// order, laid out again when one changes or the screens change.
class StatusBar {
public:
    static StatusBar& system(platform::Platform& platform);
    explicit StatusBar(platform::Platform& platform);
    ~StatusBar();

    const std::vector<StatusItem*>& items() const { return m_items; }
    // The menu bar's height on the primary screen (the thickness of the bar).
    double thickness() const;
    static double thickness(const platform::ScreenInfo& screen);
    void layout();

private:
    friend class StatusItem;
    void add(StatusItem* item);
    void remove(StatusItem* item);

    platform::Platform& m_platform;
    std::vector<StatusItem*> m_items;
    base::Subscription m_screens;
};

} // namespace irvo::ui
