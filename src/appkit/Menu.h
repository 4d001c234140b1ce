#pragma once

#include "platform/Geometry.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irvo::ui {

class Menu;
class Panel;

// One row of a menu (NSMenuItem). An item without an action is disabled, as
// AppKit's automatic enabling does, unless `enabled` is forced off anyway.
struct MenuItem {
    std::string title {};
    std::function<void()> action {};
    bool enabled = true;
    bool isSeparator = false;
    bool checked = false;
    std::string keyEquivalent {}; // "q", "," …; shown with ⌘
    std::string symbol {}; // an image before the title
    std::shared_ptr<Menu> submenu {};
    std::string toolTip {};

    static MenuItem separator()
    {
        MenuItem item;
        item.isSeparator = true;
        return item;
    }
    bool isEnabled() const { return !isSeparator && enabled && (action || submenu); }
};

// A menu (NSMenu): a title (the menu bar shows it) and items.
class Menu {
public:
    Menu() = default;
    Menu(std::string title, std::vector<MenuItem> items)
        : title(std::move(title))
        , items(std::move(items))
    {
    }
    std::string title;
    std::vector<MenuItem> items;
};

// A menu on screen: a pop-up window at the pop-up-menu level with its top-left
// corner at a global top-left point. It closes when an item is chosen (the
// item's action runs after the menu closed), on Escape, or on a click
// anywhere else; `onClose` runs then. Main thread only.
class MenuSession {
public:
    MenuSession(
        platform::Platform& platform, std::shared_ptr<const Menu> menu, platform::Point topLeft,
        std::function<void()> onClose = {});
    ~MenuSession();
    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    bool isOpen() const;
    void close();
    // Chooses an enabled item by title, as a click would; false when there is none.
    bool choose(const std::string& title);
    const Menu& menu() const { return *m_menu; }
    uint32_t windowNumber() const;
    // The menu's frame, global top-left.
    platform::Rect frame() const;
    // The row of an item, in the menu window's coordinates.
    platform::Rect itemFrame(size_t index) const;

    struct Impl;

private:
    std::shared_ptr<const Menu> m_menu;
    std::unique_ptr<Impl> m_impl;
};

// The size a menu takes on screen.
platform::Size menuSize(const Menu& menu);

} // namespace irvo::ui
