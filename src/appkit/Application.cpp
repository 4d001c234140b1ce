/*
 * Implements the app object: activation calls pass through to the platform application, scene
 * windows open one per identifier, and the main menu is kept in step with the shared appkit state
 * that the menu bar drawing reads. `mainMenuTitles` and `openMainMenuIndex` in that state tell the
 * drawn menu bar what to show. A `MenuBarStrip` panel over those titles turns clicks into
 * `openMainMenu` calls. Every deferred callback captures a weak `m_alive`, so once the destructor
 * clears it, a posted task, key equivalent or menu action does nothing.
 */
#include "appkit/Application.h"

#include "appkit/AppKit.h"
#include "appkit/Desktop.h"
#include "appkit/Panel.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace irvo::ui {

using platform::ActivationPolicy;

namespace {
    // The app's menu titles in the menu bar, as the compositor draws them.
    desktop::MenuBarLook ownMenuBarLook(
        platform::Platform& platform, const platform::ScreenInfo& screen, const std::vector<std::string>& titles)
    {
        // Only geometry and titles are filled, which is all `menuBarTitleFrames` needs; the height
        // falls back to 24 points when the screen reports none.
        desktop::MenuBarLook look;
        look.width = screen.frame.width;
        look.height = screen.menuBarHeight() > 0 ? screen.menuBarHeight() : 24;
        look.appName = platform.workspace.currentApplication().localizedName.value_or("Irvo");
        look.menus = titles;
        if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea) {
            // The notch is measured from the screen's left edge: with the left area ending at 700,
            // the right area starting at 900 and the frame at x 0, `notchX` is 700 and
            // `notchWidth` is 200.
            look.notchX = screen.auxiliaryTopLeftArea->maxX() - screen.frame.x;
            look.notchWidth = screen.auxiliaryTopRightArea->minX() - screen.auxiliaryTopLeftArea->maxX();
        }
        return look;
    }

    // The menu titles of the app while it owns the menu bar: clicks open the menus.
    class MenuBarStrip final : public Panel {
    public:
        // Starts as a 1×1 panel at the origin, at main-menu level; `updateMenuBarStrip` gives it
        // its real frame before it is ordered front.
        MenuBarStrip(platform::Platform& platform, std::function<void(platform::Point)> clicked)
            : Panel(
                platform,
                PanelOptions {
                    .contentSize = {1, 1}, .origin = platform::Point {0, 0}, .level = platform::WindowLevel::mainMenu})
            , m_clicked(std::move(clicked))
        {
        }
        void handleEvent(const platform::Event& event) override
        {
            if (event.type == platform::EventType::leftMouseDown) {
                // The call runs on a copy, so the callback stays valid even if handling the click
                // replaces or destroys this panel.
                auto clicked = m_clicked;
                clicked(event.location);
            }
        }

    private:
        std::function<void(platform::Point)> m_clicked;
    };
}

Application::Application(platform::Platform& platform)
    : m_platform(platform)
    , m_state(appkit::state(platform))
{
    // `m_state` is set first because `setMainMenu` writes its menu titles and emits its change
    // signal; key equivalents are installed once the menus exist.
    setMainMenu(defaultAppMenu(), defaultMenus());
    m_subscriptions.push_back(platform.workspace.didActivateApplication().connect(
        [this](const platform::RunningApplication&) { updateMenuBarStrip(); }));
    m_subscriptions.push_back(platform.screens.didChangeScreenParameters().connect([this] { updateMenuBarStrip(); }));
    installKeyEquivalents();
    updateMenuBarStrip();
}

Application::~Application()
{
    *m_alive = false;
    m_openMenu.reset();
    m_strip.reset();
    m_sceneWindows.clear();
    m_state->performKeyEquivalent = nullptr;
    m_state->mainMenuTitles.clear();
    // -2 means no menu-bar menu is open; -1 is the app menu.
    m_state->openMainMenuIndex = -2;
}

// ---- Activation ---------------------------------------------------------------------

ActivationPolicy Application::activationPolicy() const { return m_platform.application.activationPolicy(); }

bool Application::setActivationPolicy(ActivationPolicy policy)
{
    // The strip and a redraw follow whatever the platform answers, since the policy decides
    // whether the app owns the menu bar.
    bool ok = m_platform.application.setActivationPolicy(policy);
    updateMenuBarStrip();
    m_state->contentChanged.emit();
    return ok;
}

void Application::activate()
{
    m_platform.application.activate();
    updateMenuBarStrip();
}

bool Application::isActive() const { return m_platform.application.isActive(); }

void Application::terminate() { m_platform.application.terminate(); }

void Application::reopen()
{
    // Nothing happens without a delegate.
    if (onReopen)
        onReopen(hasVisibleTitledWindow());
}

// ---- Windows ------------------------------------------------------------------------

std::vector<Window*> Application::windows() const { return m_state->windows; }

Window* Application::window(const std::string& identifier) const
{
    for (Window* w : m_state->windows)
        if (w->identifier() == identifier)
            return w;
    return nullptr;
}

Window* Application::firstWindow(const std::string& prefix) const
{
    for (Window* w : m_state->windows)
        if (!w->identifier().empty() && w->identifier().rfind(prefix, 0) == 0)
            return w;
    return nullptr;
}

bool Application::hasVisibleTitledWindow(const Window* except) const
{
    for (Window* w : m_state->windows)
        if (w != except && w->isTitled() && w->isVisible())
            return true;
    return false;
}

void Application::addWindowScene(WindowScene scene)
{
    // A later scene with the same identifier replaces the earlier one; a window already open keeps
    // its old content.
    auto id = scene.identifier;
    m_scenes[id] = std::move(scene);
}

Window* Application::sceneWindow(const std::string& identifier) const
{
    auto it = m_sceneWindows.find(identifier);
    return it == m_sceneWindows.end() ? nullptr : it->second.get();
}

Window* Application::openWindow(const std::string& identifier)
{
    if (Window* existing = sceneWindow(identifier)) {
        existing->makeKeyAndOrderFront();
        return existing;
    }
    auto it = m_scenes.find(identifier);
    if (it == m_scenes.end())
        return nullptr;
    const WindowScene& scene = it->second;
    WindowOptions options;
    options.title = scene.title;
    options.identifier = scene.identifier;
    options.contentSize = scene.defaultSize;
    options.titlebar = scene.titlebar;
    options.styleMask = scene.styleMask;
    auto window = std::make_unique<Window>(m_platform, options);
    if (scene.content)
        window->setContent(scene.content());
    if (scene.sizeToContent) {
        window->sizeToFitContent();
        window->center();
    }
    Window* raw = window.get();
    // Closing discards the window and its content's state, on the next turn
    // (the close may come from the window's own button).
    std::weak_ptr<bool> alive = m_alive;
    // One subscription per identifier; reopening replaces it. The posted task erases the entry
    // only if the map still holds this very window and it is still hidden, so a window reopened
    // before the next turn survives.
    m_sceneClosing[identifier] = raw->willClose().connect([this, alive, identifier, raw] {
        m_platform.mainLoop.post([this, alive, identifier, raw] {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            auto found = m_sceneWindows.find(identifier);
            if (found != m_sceneWindows.end() && found->second.get() == raw && !raw->isVisible())
                m_sceneWindows.erase(found);
        });
    });
    // Stored before `configure` runs, so lookups by identifier from inside it find the new window.
    m_sceneWindows[identifier] = std::move(window);
    if (scene.configure)
        scene.configure(*raw);
    raw->makeKeyAndOrderFront();
    return raw;
}

void Application::dismissWindow(const std::string& identifier)
{
    if (Window* w = sceneWindow(identifier))
        w->close();
}

std::function<void(const std::string&)> Application::openWindowAction()
{
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive](const std::string& identifier) {
        if (auto a = alive.lock(); a && *a)
            openWindow(identifier);
    };
}

// ---- The main menu ------------------------------------------------------------------

std::shared_ptr<Menu> Application::defaultAppMenu()
{
    const std::string name = m_platform.workspace.currentApplication().localizedName.value_or("Irvo");
    std::weak_ptr<bool> alive = m_alive;
    MenuItem settings {.title = "Ayarlar…", .keyEquivalent = ","};
    settings.action = [this, alive] {
        // Does nothing unless a "main" scene has been added.
        if (auto a = alive.lock(); a && *a && m_scenes.contains("main"))
            openWindow("main");
    };
    MenuItem quit {.title = name + "'dan Çık", .keyEquivalent = "q"};
    quit.action = [this, alive] {
        if (auto a = alive.lock(); a && *a)
            terminate();
    };
    return std::make_shared<Menu>(
        name,
        std::vector<MenuItem> {
            MenuItem {.title = name + " Hakkında"}, MenuItem::separator(), settings, MenuItem::separator(),
            MenuItem {.title = name + "'yu Gizle", .keyEquivalent = "h"}, MenuItem::separator(), quit});
}

std::vector<std::shared_ptr<Menu>> Application::defaultMenus()
{
    std::weak_ptr<bool> alive = m_alive;
    // Builds an action that applies a member function to the app's titled window whose number is
    // the window server's key window; if the key window belongs to another app, nothing runs.
    auto keyWindowDo = [this, alive](void (Window::*op)()) {
        return [this, alive, op] {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            auto key = m_platform.windowServer.keyWindow();
            for (Window* w : m_state->windows)
                if (key && w->windowNumber() == *key && w->isTitled())
                    (w->*op)();
        };
    };
    MenuItem close {.title = "Kapat", .keyEquivalent = "w"};
    close.action = keyWindowDo(&Window::performClose);
    MenuItem minimise {.title = "Küçült", .keyEquivalent = "m"};
    minimise.action = keyWindowDo(&Window::miniaturize);
    MenuItem zoom {.title = "Büyüt/Küçült"};
    zoom.action = keyWindowDo(&Window::zoom);
    return {
        std::make_shared<Menu>("Dosya", std::vector<MenuItem> {close}),
        std::make_shared<Menu>(
            "Düzen",
            std::vector<MenuItem> {
                MenuItem {.title = "Geri Al", .keyEquivalent = "z"}, MenuItem::separator(),
                MenuItem {.title = "Kes", .keyEquivalent = "x"}, MenuItem {.title = "Kopyala", .keyEquivalent = "c"},
                MenuItem {.title = "Yapıştır", .keyEquivalent = "v"},
                MenuItem {.title = "Tümünü Seç", .keyEquivalent = "a"}}),
        std::make_shared<Menu>("Görüntü", std::vector<MenuItem> {MenuItem {.title = "Tam Ekrana Geç"}}),
        std::make_shared<Menu>("Pencere", std::vector<MenuItem> {minimise, zoom}),
        std::make_shared<Menu>("Yardım", std::vector<MenuItem> {MenuItem {.title = "Irvo Yardım"}}),
    };
}

void Application::setMainMenu(std::shared_ptr<Menu> appMenu, std::vector<std::shared_ptr<Menu>> menus)
{
    // Any open menu is closed first, because its index or menu may not survive the change; a null
    // `appMenu` falls back to the default one.
    m_openMenu.reset();
    m_appMenu = appMenu ? std::move(appMenu) : defaultAppMenu();
    m_menus = std::move(menus);
    m_state->mainMenuTitles.clear();
    // The titles mirror `m_menus` only, without the app menu, matching what the menu bar draws
    // after the app name.
    for (const auto& m : m_menus)
        m_state->mainMenuTitles.push_back(m->title);
    m_state->contentChanged.emit();
    updateMenuBarStrip();
}

bool Application::performMenuItem(const std::string& menuTitle, const std::string& itemTitle)
{
    const Menu* menu = nullptr;
    // An empty title or the app menu's title picks the app menu; otherwise the first menu with
    // that title is used.
    if (menuTitle.empty() || menuTitle == m_appMenu->title)
        menu = m_appMenu.get();
    for (const auto& m : m_menus)
        if (!menu && m->title == menuTitle)
            menu = m.get();
    if (!menu)
        return false;
    for (const auto& item : menu->items)
        if (item.title == itemTitle && item.isEnabled()) {
            // The action is copied before it runs, so it may replace the menus that hold it.
            auto action = item.action;
            action();
            return true;
        }
    return false;
}

void Application::installKeyEquivalents()
{
    std::weak_ptr<bool> alive = m_alive;
    m_state->performKeyEquivalent = [this, alive](const std::string& key, uint64_t flags) {
        auto a = alive.lock();
        // Only command-key combinations count.
        if (!a || !*a || !(flags & platform::EventFlags::command))
            return false;
        std::vector<const Menu*> all {m_appMenu.get()};
        for (const auto& m : m_menus)
            all.push_back(m.get());
        // The app menu is searched first, then the menus in order; the first enabled item with
        // that key wins, so "w" runs Kapat in the key window.
        for (const Menu* menu : all)
            for (const auto& item : menu->items)
                if (!item.keyEquivalent.empty() && item.keyEquivalent == key && item.isEnabled()) {
                    auto action = item.action;
                    action();
                    return true;
                }
        return false;
    };
}

bool Application::openMainMenu(int index)
{
    auto screens = m_platform.screens.screens();
    if (screens.empty() || index < -1 || index >= int(m_menus.size()))
        return false;
    const auto& primary = screens.front();
    auto frames = desktop::menuBarTitleFrames(ownMenuBarLook(m_platform, primary, m_state->mainMenuTitles));
    // Frame 0 is the app name's title, so menu index i uses frame i+1: -1 takes frames[0] and 0
    // takes frames[1].
    const Rect title = frames[size_t(index + 1)];
    auto menu = index < 0 ? m_appMenu : m_menus[size_t(index)];
    m_openMenu.reset();
    m_state->openMainMenuIndex = index;
    m_state->contentChanged.emit();
    std::weak_ptr<bool> alive = m_alive;
    platform::Rect area = platform::toTopLeft(primary.frame, screens);
    m_openMenu = std::make_unique<MenuSession>(
        m_platform, menu, platform::Point {area.x + title.x, area.y + title.maxY() + 1}, [this, alive] {
            if (auto a = alive.lock(); a && *a) {
                m_state->openMainMenuIndex = -2;
                m_state->contentChanged.emit();
            }
        });
    return true;
}

void Application::updateMenuBarStrip()
{
    auto screens = m_platform.screens.screens();
    // The strip exists only while the app is the active regular app and a screen is present;
    // otherwise it is hidden and kept for later.
    const bool owns = !screens.empty() && activationPolicy() == ActivationPolicy::regular && isActive();
    if (!owns) {
        if (m_strip)
            m_strip->orderOut();
        return;
    }
    if (!m_strip) {
        std::weak_ptr<bool> alive = m_alive;
        m_strip = std::make_unique<MenuBarStrip>(m_platform, [this, alive](platform::Point local) {
            auto a = alive.lock();
            if (!a || !*a)
                return;
            auto scr = m_platform.screens.screens();
            if (scr.empty())
                return;
            auto frames = desktop::menuBarTitleFrames(ownMenuBarLook(m_platform, scr.front(), m_state->mainMenuTitles));
            for (size_t i = 0; i < frames.size(); ++i)
                if (frames[i].contains(Point {local.x, local.y})) {
                    // A click on the title of the menu already open closes it, so a second click
                    // toggles it off.
                    if (m_openMenu && m_openMenu->isOpen() && m_state->openMainMenuIndex == int(i) - 1) {
                        m_openMenu->close();
                        return;
                    }
                    openMainMenu(int(i) - 1);
                    return;
                }
        });
    }
    const auto& primary = screens.front();
    auto frames = desktop::menuBarTitleFrames(ownMenuBarLook(m_platform, primary, m_state->mainMenuTitles));
    // The strip spans from the screen's left edge to the end of the last title; with no titles it
    // is 1 point wide.
    double right = frames.empty() ? 1 : frames.back().maxX();
    platform::Rect area = platform::toTopLeft(primary.frame, screens);
    double height = primary.menuBarHeight() > 0 ? primary.menuBarHeight() : 24;
    // Built in top-left coordinates and converted back to bottom-left for the window frame.
    m_strip->setFrame(platform::toBottomLeft(platform::Rect(area.x, area.y, right, height), screens));
    m_strip->orderFrontRegardless();
}

} // namespace irvo::ui
