#include "appkit/Compositor.h"

#include "appkit/AppKit.h"
#include "appkit/Desktop.h"
#include "appkit/MenuBar.h"
#include "appkit/WindowChrome.h"
#include "base/RunLoop.h"
#include "platform/Appearance.h"
#include "platform/Application.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "ui/Backdrop.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

namespace irvo::ui {

using namespace irvo::platform;

namespace {
    std::string fmt(double v)
    {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", v);
        return b;
    }

    // The menus of the apps the simulated Mac runs, as their menu bars show them.
    std::vector<std::string> appMenus(const std::string& app, bool turkish)
    {
        if (turkish) {
            if (app == "Finder")
                return {"Dosya", "Düzen", "Görüntü", "Git", "Pencere", "Yardım"};
            if (app == "Safari")
                return {"Dosya", "Düzen", "Görüntü", "Geçmiş", "Yer İşaretleri", "Pencere", "Yardım"};
            if (app == "Müzik" || app == "Music")
                return {"Dosya", "Düzen", "Şarkı", "Görüntü", "Denetimler", "Pencere", "Yardım"};
            return {"Dosya", "Düzen", "Görüntü", "Pencere", "Yardım"};
        }
        if (app == "Finder")
            return {"File", "Edit", "View", "Go", "Window", "Help"};
        if (app == "Safari")
            return {"File", "Edit", "View", "History", "Bookmarks", "Window", "Help"};
        return {"File", "Edit", "View", "Window", "Help"};
    }

    struct Cached {
        std::string key;
        Bitmap bitmap;
    };

    Bitmap drawn(int w, int h, double scale, const std::function<void(cairo_t*)>& body)
    {
        Bitmap b = Bitmap::create(std::max(1, w), std::max(1, h), scale);
        cairo_t* cr = cairo_create(b.surface());
        cairo_scale(cr, scale, scale);
        body(cr);
        cairo_destroy(cr);
        cairo_surface_flush(b.surface());
        return b;
    }

    // A screen-sized picture whose pixels are all painted over at once (the
    // desktop comes first, copied): no need to clear it beforehand.
    Bitmap uninitialised(int w, int h, double scale)
    {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
        auto* data = static_cast<unsigned char*>(std::malloc(size_t(stride) * size_t(h)));
        if (!data)
            return Bitmap::create(w, h, scale);
        cairo_surface_t* s = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, w, h, stride);
        static cairo_user_data_key_t key;
        cairo_surface_set_user_data(s, &key, data, std::free);
        Bitmap b(s, scale);
        cairo_surface_destroy(s);
        return b;
    }

    void paintBitmap(cairo_t* cr, const Bitmap& b, double x, double y, double alpha, double scale)
    {
        cairo_save(cr);
        // Whole device pixels: no resampling on the way.
        x = std::round(x * scale) / scale;
        y = std::round(y * scale) / scale;
        cairo_translate(cr, x, y);
        cairo_scale(cr, 1 / b.scale(), 1 / b.scale());
        cairo_set_source_surface(cr, b.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        if (alpha >= 1)
            cairo_paint(cr);
        else
            cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    chrome::ShadowStyle shadowFor(appkit::Frame style, double cornerRadius, bool active)
    {
        switch (style) {
        case appkit::Frame::window:
            return {active ? 26.0 : 18.0, active ? 14.0 : 8.0, active ? 0.42 : 0.30, cornerRadius};
        case appkit::Frame::menu:
            return {10, 4, 0.30, cornerRadius};
        case appkit::Frame::panel:
            return {16, 6, 0.30, cornerRadius};
        case appkit::Frame::none:
            break;
        }
        return {};
    }
}

struct Compositor::State {
    explicit State(Platform& p)
        : platform(p)
        , appkit(appkit::state(p))
    {
    }

    Platform& platform;
    std::shared_ptr<appkit::State> appkit;
    base::Signal<> needsDisplay;
    bool posted = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<base::Subscription> subscriptions;
    base::Timer clockTimer;
    base::Timer frameTimer;
    std::map<uint32_t, Cached> wallpapers, menuBars, docks, appWindows;
    // The last picture of each screen.
    std::map<uint32_t, Bitmap> frames;
    // The blurred backdrops of our windows' materials, by window number.
    std::map<uint32_t, BackdropCache> backdrops;
    uint64_t backdropBlurs = 0;
    int32_t menuBarOwner = 0;

    void changed()
    {
        if (posted)
            return;
        posted = true;
        std::weak_ptr<bool> weak = alive;
        platform.mainLoop.post([this, weak] {
            auto a = weak.lock();
            if (!a || !*a)
                return;
            posted = false;
            needsDisplay.emit();
        });
    }

    // Wakes at the next whole minute of the wall clock, when the clock text changes.
    void scheduleClock()
    {
        auto now = platform.clock.now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        auto whole = std::chrono::system_clock::from_time_t(t);
        std::tm tm {};
        localtime_r(&t, &tm);
        auto next = whole + std::chrono::seconds(60 - tm.tm_sec);
        auto delay = std::chrono::duration_cast<base::Duration>(next - now);
        if (delay <= base::Duration::zero())
            delay = base::seconds(60);
        std::weak_ptr<bool> weak = alive;
        clockTimer = base::Timer::schedule(platform.mainLoop, delay, false, [this, weak] {
            auto a = weak.lock();
            if (!a || !*a)
                return;
            changed();
            scheduleClock();
        });
    }

    ColorScheme systemScheme() const
    {
        return platform.appearance.systemAppearance() == AppearanceName::darkAqua ? ColorScheme::dark
                                                                                  : ColorScheme::light;
    }

    bool turkish() const
    {
        auto langs = platform.locale.preferredLanguages();
        return langs.empty() || langs.front().rfind("tr", 0) == 0;
    }

    const Bitmap& wallpaper(const ScreenInfo& screen, double scale)
    {
        const ColorScheme scheme = systemScheme();
        std::string key = fmt(screen.frame.width) + "x" + fmt(screen.frame.height) + "@" + fmt(scale)
            + (scheme == ColorScheme::dark ? "d" : "l");
        auto& c = wallpapers[screen.number];
        if (c.key != key) {
            c.key = key;
            Size size {screen.frame.width, screen.frame.height};
            c.bitmap = drawn(
                int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), scale,
                [&](cairo_t* cr) { desktop::drawWallpaper(cr, size, scheme); });
        }
        return c.bitmap;
    }

    void updateMenuBarOwner()
    {
        auto front = platform.workspace.frontmostApplication();
        const int32_t own = platform.workspace.currentApplication().processIdentifier;
        // An accessory app has no menu bar: the last regular app keeps it.
        if (front
            && (front->processIdentifier != own
                || platform.application.activationPolicy() == ActivationPolicy::regular))
            menuBarOwner = front->processIdentifier;
        if (menuBarOwner == own && platform.application.activationPolicy() != ActivationPolicy::regular)
            menuBarOwner = 0;
    }

    desktop::MenuBarLook menuBarLook(const ScreenInfo& screen)
    {
        desktop::MenuBarLook look;
        look.width = screen.frame.width;
        look.height = screen.menuBarHeight() > 0 ? screen.menuBarHeight() : 24;
        look.scheme = systemScheme();
        look.clock = menubar::clockText(platform.clock.now(), platform.locale.preferredLanguages());
        if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea) {
            look.notchX = screen.auxiliaryTopLeftArea->maxX() - screen.frame.x;
            look.notchWidth = screen.auxiliaryTopRightArea->minX() - screen.auxiliaryTopLeftArea->maxX();
        }
        const int32_t own = platform.workspace.currentApplication().processIdentifier;
        std::optional<RunningApplication> owner;
        if (menuBarOwner)
            owner = platform.workspace.runningApplication(menuBarOwner);
        if (!owner) {
            for (auto& app : platform.workspace.runningApplications())
                if (app.bundleIdentifier == "com.apple.finder")
                    owner = app;
        }
        look.appName = owner && owner->localizedName ? *owner->localizedName : "Finder";
        if (owner && owner->processIdentifier == own) {
            look.menus = appkit->mainMenuTitles.empty() ? appMenus("", turkish()) : appkit->mainMenuTitles;
            look.openMenu = appkit->openMainMenuIndex;
        } else {
            look.menus = appMenus(look.appName, turkish());
        }
        return look;
    }

    const Bitmap& menuBar(const ScreenInfo& screen, double scale)
    {
        auto look = menuBarLook(screen);
        std::string key = fmt(look.width) + "|" + fmt(look.height) + "|" + fmt(scale) + "|" + look.appName + "|"
            + look.clock + "|" + std::to_string(look.openMenu) + (look.scheme == ColorScheme::dark ? "d" : "l")
            + fmt(look.notchX);
        for (auto& m : look.menus)
            key += "|" + m;
        auto& c = menuBars[screen.number];
        if (c.key != key) {
            c.key = key;
            c.bitmap = drawn(
                int(std::ceil(look.width * scale)), int(std::ceil(look.height * scale)), scale,
                [&](cairo_t* cr) { desktop::drawMenuBar(cr, look); });
        }
        return c.bitmap;
    }

    const Bitmap& dock(const ScreenInfo& screen, double height, double scale)
    {
        desktop::DockLook look;
        look.width = screen.frame.width;
        look.height = height;
        look.scheme = systemScheme();
        const int32_t own = platform.workspace.currentApplication().processIdentifier;
        const bool ownInDock = platform.application.activationPolicy() == ActivationPolicy::regular;
        std::string key
            = fmt(look.width) + "|" + fmt(height) + "|" + fmt(scale) + (look.scheme == ColorScheme::dark ? "d" : "l");
        for (auto& app : platform.workspace.runningApplications()) {
            if (!app.icon || (app.processIdentifier == own && !ownInDock))
                continue;
            if (look.icons.size() >= 14)
                break;
            look.icons.push_back(*app.icon);
            look.running.push_back(true);
            key += "|" + app.icon->label + std::to_string(app.icon->rgba);
        }
        auto& c = docks[screen.number];
        if (c.key != key) {
            c.key = key;
            c.bitmap
                = drawn(int(std::ceil(look.width * scale)), int(std::ceil(height * scale)), scale, [&](cairo_t* cr) {
                      desktop::drawDock(cr, look);
                  });
        }
        return c.bitmap;
    }

    const Bitmap& appWindow(const WindowInfo& info, bool active, double scale)
    {
        desktop::AppWindowLook look;
        look.title = platform.windowServer.params(info.number).title;
        look.ownerName = info.ownerName;
        look.active = active;
        look.scheme = systemScheme();
        std::string key = fmt(info.bounds.width) + "x" + fmt(info.bounds.height) + "@" + fmt(scale)
            + (active ? "a" : "i") + (look.scheme == ColorScheme::dark ? "d" : "l") + look.title;
        auto& c = appWindows[info.number];
        if (c.key != key) {
            c.key = key;
            Size size {info.bounds.width, info.bounds.height};
            c.bitmap = drawn(
                int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), scale,
                [&](cairo_t* cr) { desktop::drawAppWindow(cr, size, look); });
        }
        return c.bitmap;
    }
};

Compositor::Compositor(Platform& platform)
    : m_state(std::make_unique<State>(platform))
{
    auto& s = *m_state;
    auto changed = [&s] { s.changed(); };
    s.subscriptions.push_back(platform.windowServer.didChangeWindows().connect(changed));
    s.subscriptions.push_back(s.appkit->contentChanged.connect(changed));
    s.subscriptions.push_back(platform.screens.didChangeScreenParameters().connect(changed));
    s.subscriptions.push_back(
        platform.workspace.didActivateApplication().connect([&s](const RunningApplication&) { s.changed(); }));
    s.subscriptions.push_back(
        platform.workspace.didLaunchApplication().connect([&s](const RunningApplication&) { s.changed(); }));
    s.subscriptions.push_back(
        platform.workspace.didTerminateApplication().connect([&s](const RunningApplication&) { s.changed(); }));
    s.subscriptions.push_back(platform.appearance.observeEffectiveAppearance(changed));
    s.updateMenuBarOwner();
    s.scheduleClock();
}

Compositor::~Compositor() { *m_state->alive = false; }

base::Signal<>& Compositor::needsDisplay() { return m_state->needsDisplay; }

uint64_t Compositor::backdropBlurs() const { return m_state->backdropBlurs; }

Bitmap Compositor::renderScreen(uint32_t screenNumber, double scale)
{
    auto& s = *m_state;
    auto screens = s.platform.screens.screens();
    auto it
        = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& x) { return x.number == screenNumber; });
    if (it == screens.end() || scale <= 0)
        return {};
    const ScreenInfo& screen = *it;
    const bool primary = it == screens.begin();
    const Rect area = toUi(toTopLeft(screen.frame, screens)); // the screen in global top-left points
    s.updateMenuBarOwner();

    // The last frame's pixels are reused once whoever showed it let it go:
    // fresh pages for a screen-sized picture cost more than drawing into it.
    const int pw = int(std::ceil(area.width * scale)), ph = int(std::ceil(area.height * scale));
    Bitmap& last = s.frames[screen.number];
    Bitmap out
        = last && last.pixelWidth() == pw && last.pixelHeight() == ph && last.scale() == scale && last.isUniquelyHeld()
        ? last
        : uninitialised(pw, ph, scale);
    last = out;
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -area.x, -area.y);

    // The desktop picture, copied as is.
    {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        paintBitmap(cr, s.wallpaper(screen, scale), area.x, area.y, 1, scale);
        cairo_restore(cr);
    }

    const int32_t own = s.platform.workspace.currentApplication().processIdentifier;
    auto front = s.platform.workspace.frontmostApplication();
    const int32_t frontPID = front ? front->processIdentifier : 0;
    const auto key = s.platform.windowServer.keyWindow();
    auto list = s.platform.windowServer.windowList(WindowListOption::onScreenOnly);
    // Front to back: the frontmost app's first normal window is its active one.
    std::optional<uint32_t> activeAppWindow;
    for (const auto& w : list)
        if (w.ownerPID == frontPID && w.ownerPID != own && w.layer == WindowLevel::normal) {
            activeAppWindow = w.number;
            break;
        }

    const double dockHeight = primary ? screen.visibleFrame.minY() - screen.frame.minY() : 0;
    bool dockDrawn = dockHeight <= 0;
    bool menuDrawn = false;
    auto drawDock = [&] {
        dockDrawn = true;
        if (dockHeight > 0)
            paintBitmap(cr, s.dock(screen, dockHeight, scale), area.x, area.maxY() - dockHeight, 1, scale);
    };
    auto drawMenuBar = [&] {
        menuDrawn = true;
        paintBitmap(cr, s.menuBar(screen, scale), area.x, area.y, 1, scale);
    };

    bool animating = false;
    for (auto w = list.rbegin(); w != list.rend(); ++w) {
        if (!dockDrawn && w->layer >= WindowLevel::dock)
            drawDock();
        if (!menuDrawn && w->layer >= WindowLevel::mainMenu)
            drawMenuBar();
        const Rect bounds = toUi(w->bounds);
        if (!bounds.intersects(area.insetBy(-40, -40)) || w->alpha <= 0)
            continue;
        auto surface = s.appkit->surfaces.find(w->number);
        if (surface != s.appkit->surfaces.end()) {
            appkit::Surface& sf = *surface->second;
            animating = animating || sf.isAnimating();
            Bitmap b;
            {
                // Drawn for the screen: materials leave their backdrop to us.
                MaterialBackdropScope backdrop;
                b = sf.snapshot(scale);
            }
            auto style = sf.frameStyle();
            if (style != appkit::Frame::none)
                chrome::drawShadow(cr, bounds, shadowFor(style, sf.cornerRadius(), key == w->number), scale, w->alpha);
            const MaterialRecord* materials = materialRecord(b.surface());
            if (materials && materials->backdrop && !materials->regions.empty() && b.scale() == scale) {
                // At the whole device pixel where paintBitmap would put it.
                double px = std::round(bounds.x * scale) / scale, py = std::round(bounds.y * scale) / scale;
                cairo_user_to_device(cr, &px, &py);
                auto& cache = s.backdrops[w->number];
                const uint64_t before = cache.blurs();
                cache.compose(cr, b, *materials, int(std::lround(px)), int(std::lround(py)), w->alpha, scale);
                s.backdropBlurs += cache.blurs() - before;
            } else {
                paintBitmap(cr, b, bounds.x, bounds.y, w->alpha, scale);
            }
        } else if (w->ownerPID != own) {
            const bool active = activeAppWindow == w->number;
            chrome::drawShadow(cr, bounds, shadowFor(appkit::Frame::window, 10, active), scale);
            paintBitmap(cr, s.appWindow(*w, active, scale), bounds.x, bounds.y, w->alpha, scale);
        }
    }
    if (!dockDrawn)
        drawDock();
    if (!menuDrawn)
        drawMenuBar();
    // The camera housing is hardware: nothing covers it.
    if (screen.hasNotch()) {
        double x0 = screen.auxiliaryTopLeftArea->maxX(), x1 = screen.auxiliaryTopRightArea->minX();
        desktop::drawNotch(cr, Rect(x0, area.y, x1 - x0, screen.safeAreaInsets.top));
    }
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());

    // Animations run by time alone: ask for the next frame while they last.
    if (animating && !s.frameTimer.isValid()) {
        std::weak_ptr<bool> weak = s.alive;
        State* state = &s;
        s.frameTimer = base::Timer::schedule(s.platform.mainLoop, base::seconds(1.0 / 60), false, [state, weak] {
            auto a = weak.lock();
            if (!a || !*a)
                return;
            state->frameTimer.invalidate();
            state->changed();
        });
    }
    // Forget windows that are gone.
    auto gone = [&](const auto& e) {
        return std::none_of(list.begin(), list.end(), [&](const WindowInfo& w) { return w.number == e.first; });
    };
    std::erase_if(s.appWindows, gone);
    std::erase_if(s.backdrops, gone);
    return out;
}

bool Compositor::writePNG(uint32_t screenNumber, const std::filesystem::path& path, double scale)
{
    Bitmap b = renderScreen(screenNumber, scale);
    if (!b)
        return false;
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    return b.writePNG(path);
}

Bitmap Compositor::renderWindow(uint32_t windowNumber, int pixelWidth, int pixelHeight)
{
    auto& s = *m_state;
    if (pixelWidth < 1 || pixelHeight < 1)
        return {};
    // Any window the server holds, on screen or not, as a screenshot may take it.
    const auto list = s.platform.windowServer.windowList(WindowListOption::all);
    auto info = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.number == windowNumber; });
    if (info == list.end() || info->bounds.width <= 0 || info->bounds.height <= 0)
        return {};
    const Size size {info->bounds.width, info->bounds.height};
    const double sx = pixelWidth / size.width, sy = pixelHeight / size.height;
    const double scale = std::max(sx, sy);
    const int32_t own = s.platform.workspace.currentApplication().processIdentifier;
    auto surface = s.appkit->surfaces.find(windowNumber);
    if (surface == s.appkit->surfaces.end() && info->ownerPID == own)
        return {};

    Bitmap out = Bitmap::create(pixelWidth, pixelHeight, scale);
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, sx, sy);
    if (surface != s.appkit->surfaces.end()) {
        Bitmap b = surface->second->snapshot(scale);
        cairo_scale(cr, 1 / b.scale(), 1 / b.scale());
        cairo_set_source_surface(cr, b.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    } else {
        // Drawn afresh rather than through the screen's cache, which keeps the screen's scale.
        auto front = s.platform.workspace.frontmostApplication();
        const int32_t frontPID = front ? front->processIdentifier : 0;
        bool active = false;
        for (const auto& w : s.platform.windowServer.windowList(WindowListOption::onScreenOnly))
            if (w.ownerPID == frontPID && w.ownerPID != own && w.layer == WindowLevel::normal) {
                active = w.number == windowNumber;
                break;
            }
        desktop::AppWindowLook look;
        look.title = s.platform.windowServer.params(windowNumber).title;
        look.ownerName = info->ownerName;
        look.active = active;
        look.scheme = s.systemScheme();
        desktop::drawAppWindow(cr, size, look);
    }
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

} // namespace irvo::ui
