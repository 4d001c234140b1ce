#pragma once

#include "appkit/Menu.h"
#include "appkit/Window.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace irvo::ui {

class Panel;

// A window the app declares by identifier and opens on demand, one at a time
// (a single-instance window scene). Its content is built anew each time the
// window opens; closing the window discards it with its state.
struct WindowScene {
    std::string identifier;
    std::string title;
    platform::Size defaultSize {1000, 680};
    TitlebarStyle titlebar = TitlebarStyle::standard;
    uint32_t styleMask = WindowStyle::standard;
    // The window takes its content's ideal size instead of `defaultSize`.
    bool sizeToContent = false;
    std::function<View()> content;
    // Called with the new window before it shows (extra settings, observers).
    std::function<void(Window&)> configure {};
};

// The app object (NSApp) of one simulated Mac: the activation policy and
// activation, the app's windows and the scenes it opens by identifier, and the
// main menu that the menu bar shows while the app is the active regular app
// (a click on its titles opens them; their key equivalents work in any key
// window of the app). Main thread only; one per platform.
class Application {
public:
    explicit Application(platform::Platform& platform);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    platform::Platform& platform() const { return m_platform; }

    platform::ActivationPolicy activationPolicy() const;
    bool setActivationPolicy(platform::ActivationPolicy policy);
    void activate();
    bool isActive() const;
    void terminate();

    // Every window of the app (windows, panels, alerts, status items' buttons,
    // menus), in creation order.
    std::vector<Window*> windows() const;
    // The first window whose identifier is exactly `identifier`, or starts with it.
    Window* window(const std::string& identifier) const;
    Window* firstWindow(const std::string& identifierPrefix) const;
    // Whether a titled window other than `except` is on screen.
    bool hasVisibleTitledWindow(const Window* except = nullptr) const;

    void addWindowScene(WindowScene scene);
    // Shows the scene's window, making it when needed, as key and in front;
    // none for an unknown identifier. It does not activate the app.
    Window* openWindow(const std::string& identifier);
    void dismissWindow(const std::string& identifier);
    // The environment's open-window action: calls `openWindow`.
    std::function<void(const std::string&)> openWindowAction();

    // The menus after the app's own menu (whose title is the app's name).
    void setMainMenu(std::shared_ptr<Menu> appMenu, std::vector<std::shared_ptr<Menu>> menus);
    const std::shared_ptr<Menu>& appMenu() const { return m_appMenu; }
    const std::vector<std::shared_ptr<Menu>>& menus() const { return m_menus; }
    // Runs an enabled item of the app menu (empty `menuTitle`) or of a menu.
    bool performMenuItem(const std::string& menuTitle, const std::string& itemTitle);
    // The menu open from the menu bar, if any.
    MenuSession* openMenu() const { return m_openMenu.get(); }
    // Opens a menu-bar menu as a click on its title does: -1 the app menu, else an index of `menus()`.
    bool openMainMenu(int index);

    // The system asks the app to handle a re-open (opened again from the Finder
    // or the Dock); the delegate's answer runs here with whether a window shows.
    std::function<void(bool hasVisibleWindows)> onReopen {};
    void reopen();

private:
    void updateMenuBarStrip();
    void installKeyEquivalents();
    std::shared_ptr<Menu> defaultAppMenu();
    std::vector<std::shared_ptr<Menu>> defaultMenus();
    Window* sceneWindow(const std::string& identifier) const;

    platform::Platform& m_platform;
    std::shared_ptr<appkit::State> m_state;
    std::map<std::string, WindowScene> m_scenes;
    std::map<std::string, std::unique_ptr<Window>> m_sceneWindows;
    std::map<std::string, base::Subscription> m_sceneClosing;
    std::shared_ptr<Menu> m_appMenu;
    std::vector<std::shared_ptr<Menu>> m_menus;
    std::unique_ptr<Panel> m_strip; // the clickable menu titles while the app owns the menu bar
    std::unique_ptr<MenuSession> m_openMenu;
    std::vector<base::Subscription> m_subscriptions;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo::ui
