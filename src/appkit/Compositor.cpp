#include "appkit/Compositor.h"

#include "appkit/AppKit.h"
#include "appkit/Damage.h"
#include "appkit/Desktop.h"
#include "appkit/MenuBar.h"
#include "appkit/Window.h"
#include "appkit/WindowChrome.h"
#include "base/LruCache.h"
#include "base/RunLoop.h"
#include "platform/Appearance.h"
#include "platform/Application.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "ui/Backdrop.h"
#include "ui/BitmapPixels.h"

#include <cairo.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace irvo::ui {

using namespace irvo::platform;

namespace {
    // For the keys of what is drawn, every frame: no locale, no printf.
    std::string fmt(double v)
    {
        char b[32];
        const auto end = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
        return end.ec == std::errc() ? std::string(b, end.ptr) : std::string();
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

    // What a picture is drawn from, as raw bytes compared as they are:
    // gathered every frame without formatting anything, where its key would
    // be formatted only when they changed.
    class Inputs {
    public:
        Inputs() { m_bytes.reserve(160); }
        template <class T>
        requires std::is_arithmetic_v<T> || std::is_enum_v<T> Inputs& operator<<(T v)
        {
            m_bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
            return *this;
        }
        Inputs& operator<<(std::string_view s)
        {
            *this << s.size();
            m_bytes.append(s);
            return *this;
        }
        Inputs& operator<<(const Rect& r) { return *this << r.x << r.y << r.width << r.height; }
        std::string take() { return std::move(m_bytes); }

    private:
        std::string m_bytes;
    };

    struct Cached {
        std::string key;
        std::string inputs; // what `key` was made from, where it is not made every frame
        Bitmap bitmap;
        uint64_t version = 0; // new at every drawing
        uint64_t frame = 0; // the last frame that painted it
    };

    uint64_t mixed(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
    uint64_t bitsOf(double d)
    {
        uint64_t u = 0;
        std::memcpy(&u, &d, sizeof u);
        return u;
    }

    // The device pixels that a rectangle of points reaches in a picture whose
    // origin is `origin` (points) at `scale`, a pixel to spare on each side.
    PixelRect pixelsAround(const Rect& r, Point origin, double scale)
    {
        const int x0 = int(std::floor((r.x - origin.x) * scale)) - 1;
        const int y0 = int(std::floor((r.y - origin.y) * scale)) - 1;
        const int x1 = int(std::ceil((r.maxX() - origin.x) * scale)) + 1;
        const int y1 = int(std::ceil((r.maxY() - origin.y) * scale)) + 1;
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The device pixels wholly inside it, a pixel to spare on each side.
    PixelRect pixelsInside(const Rect& r, Point origin, double scale)
    {
        const int x0 = int(std::ceil((r.x - origin.x) * scale)) + 1;
        const int y0 = int(std::ceil((r.y - origin.y) * scale)) + 1;
        const int x1 = int(std::floor((r.maxX() - origin.x) * scale)) - 1;
        const int y1 = int(std::floor((r.maxY() - origin.y) * scale)) - 1;
        if (x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // Looked up by id: one array sorted once, not a node per entry.
    template <class V> class ById {
    public:
        void add(uint64_t id, V v) { m_entries.emplace_back(id, v); }
        // Entries under one id keep the order they were added in, as their
        // values (an index, an address in one array) grow with it.
        void sort() { std::ranges::sort(m_entries); }
        // The first added under `id`.
        const V* find(uint64_t id) const
        {
            auto at = std::ranges::lower_bound(m_entries, id, {}, &std::pair<uint64_t, V>::first);
            return at != m_entries.end() && at->first == id ? &at->second : nullptr;
        }

    private:
        std::vector<std::pair<uint64_t, V>> m_entries;
    };

    // `skip`: the device pixels left out at the top left, for a part of a drawing.
    Bitmap drawn(int w, int h, double scale, const std::function<void(cairo_t*)>& body, int skipX = 0, int skipY = 0)
    {
        Bitmap b = Bitmap::create(std::max(1, w), std::max(1, h), scale);
        cairo_t* cr = cairo_create(b.surface());
        // Whole device pixels: the part shows what the whole drawing would.
        cairo_translate(cr, -skipX, -skipY);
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

    // One thing the screen shows, as one frame found it.
    struct Item {
        enum class Kind : uint8_t { wallpaper, dock, menuBar, appWindow, ownWindow, notch };
        Kind kind = Kind::wallpaper;
        uint64_t id = 0;
        // Every pixel it paints (its shadow too), within the screen.
        PixelRect bounds;
        // Pixels it paints wholly opaque (may be empty).
        PixelRect opaque;
        // What it shows but for its picture's pixels: place, fade, shadow, which drawing.
        uint64_t look = 0;
        // Its picture's version, and where the last change of it lies on the screen.
        uint64_t picture = 0;
        PixelRect pictureChange;
        // A window with materials: where their backdrop is read (empty: none).
        PixelRect sample;
        // For drawing.
        WindowInfo info;
        Rect frame; // points
        Bitmap bitmap;
        double alpha = 1;
        std::optional<chrome::ShadowStyle> shadow;
        bool materials = false;
        bool active = false; // an app's window: its app's frontmost
        std::string appWindowKey; // an app's window: what it shows, as its kept picture's key
    };
    // What the last frame of a screen showed, to compare the next with.
    struct Shown {
        Item::Kind kind;
        uint64_t id;
        PixelRect bounds;
        uint64_t look;
        uint64_t picture;
    };
    // One screen's kept picture at one scale.
    struct Screen {
        Bitmap frame;
        uint64_t geometry = 0;
        uint64_t serial = 0;
        uint64_t lastUse = 0;
        std::vector<Shown> shown;
        // What each recent picture changed, after the one before it.
        std::deque<std::pair<uint64_t, std::vector<PixelRect>>> history;
    };

    Platform& platform;
    std::shared_ptr<appkit::State> appkit;
    base::Signal<> needsDisplay;
    bool posted = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<base::Subscription> subscriptions;
    base::Timer clockTimer;
    base::Timer frameTimer;
    std::map<uint32_t, Cached> menuBars, docks;
    // The desktops by screen number and scale, as the screens' pictures.
    std::map<std::pair<uint32_t, double>, Cached> wallpapers;
    // The simulated apps' windows by window number, the least recently drawn
    // going first: at 2× a 900 × 560 window is 8 MB.
    base::LruCache<uint32_t, Cached> appWindows {
        maxAppWindows, maxAppWindowBytes, [](const Cached& c) { return pixelBytes(c.bitmap); }};
    Cached unkeptAppWindow; // one alone over the bounds, for the frame that draws it
    uint64_t frames = 0; // the frames painted, for what each app window's picture was last used in
    // Whether a picture of `bytes` can be kept without letting go of one
    // this frame painted: hundreds of windows stacked would otherwise push
    // each other out as they are drawn, frame after frame.
    bool roomForAppWindow(size_t bytes) const
    {
        if (bytes > appWindows.maxBytes() || appWindows.maxCount() == 0)
            return false;
        std::vector<const Cached*> newestFirst;
        appWindows.forEach([&](uint32_t, const Cached& c) { newestFirst.push_back(&c); });
        size_t count = newestFirst.size() + 1, total = appWindows.bytes() + bytes;
        for (auto it = newestFirst.rbegin();
             it != newestFirst.rend() && (count > appWindows.maxCount() || total > appWindows.maxBytes()); ++it) {
            if ((*it)->frame == frames)
                return false;
            --count;
            total -= pixelBytes((*it)->bitmap);
        }
        return true;
    }
    base::CacheSweepRegistration appWindowsSweep {
        [this](uint64_t usedBefore) { return appWindows.dropUnusedBefore(usedBefore); }};
    uint64_t versions = 0;
    // The kept pictures, by screen number and scale.
    std::map<std::pair<uint32_t, double>, Screen> screenPictures;
    uint64_t serials = 0, uses = 0;
    // What our windows' pictures last showed, by window number and scale.
    std::map<std::pair<uint32_t, double>, PictureTracker> pictures;
    // The blurred backdrops of our windows' materials, by window number. A
    // window off screen keeps its own, as it keeps its picture, for a quick
    // return over the same screen, until a sweep finds it unused.
    struct Backdrop {
        BackdropCache cache;
        uint64_t used = 0; // the cache epoch it was last composed in
    };
    std::map<uint32_t, Backdrop> backdrops;
    base::CacheSweepRegistration backdropsSweep {[this](uint64_t usedBefore) {
        size_t bytes = 0;
        std::erase_if(backdrops, [&](const auto& e) {
            if (e.second.used >= usedBefore)
                return false;
            bytes += e.second.cache.bytes();
            return true;
        });
        return bytes;
    }};
    uint64_t backdropBlurs = 0;
    int32_t menuBarOwner = 0;
    bool tracking = true;
    // What the workspace says, asked again only after it tells of a change:
    // an answer costs (the apps' icons are read from their bundles), and a
    // frame needs it several times.
    struct Apps {
        bool valid = false;
        uint64_t generation = 0; // new at every answer
        int32_t own = 0;
        std::optional<RunningApplication> front;
        std::vector<RunningApplication> running;
    };
    Apps knownApps;
    // The windows on screen, front to back, asked again only after the window
    // server tells of a change.
    std::vector<WindowInfo> onScreen;
    bool onScreenKnown = false;
    // The keys of the app windows there, made again when what they are made
    // of changed (a title changes only with the window list).
    struct AppWindowInputs {
        Size size;
        double scale = 0;
        bool active = false;
        ColorScheme scheme = ColorScheme::light;
        bool operator==(const AppWindowInputs&) const = default;
    };
    struct AppWindowKey {
        AppWindowInputs inputs;
        std::string key;
        size_t hash = 0;
    };
    std::unordered_map<uint32_t, AppWindowKey> appWindowKeys;

    const Apps& apps()
    {
        if (!knownApps.valid) {
            knownApps.own = platform.workspace.currentApplication().processIdentifier;
            knownApps.front = platform.workspace.frontmostApplication();
            knownApps.running = platform.workspace.runningApplications();
            knownApps.valid = true;
            ++knownApps.generation;
        }
        return knownApps;
    }
    CompositeStats stats;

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

    // Draws `c` anew when its key changed.
    void refresh(Cached& c, std::string key, int w, int h, double scale, const std::function<void(cairo_t*)>& body)
    {
        if (c.key == key && c.bitmap)
            return;
        c.key = std::move(key);
        c.bitmap = drawn(w, h, scale, body);
        c.version = ++versions;
    }

    const Cached& wallpaper(const ScreenInfo& screen, double scale)
    {
        const ColorScheme scheme = systemScheme();
        auto& c = wallpapers[{screen.number, scale}];
        std::string inputs = (Inputs() << screen.frame.width << screen.frame.height << scheme).take();
        if (c.bitmap && c.inputs == inputs)
            return c;
        c.inputs = std::move(inputs);
        std::string key = fmt(screen.frame.width) + "x" + fmt(screen.frame.height) + "@" + fmt(scale)
            + (scheme == ColorScheme::dark ? "d" : "l");
        Size size {screen.frame.width, screen.frame.height};
        refresh(
            c, std::move(key), int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), scale,
            [&](cairo_t* cr) { desktop::drawWallpaper(cr, size, scheme); });
        return c;
    }

    void updateMenuBarOwner()
    {
        const auto& front = apps().front;
        const int32_t own = apps().own;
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
        const int32_t own = apps().own;
        std::optional<RunningApplication> owner;
        if (menuBarOwner)
            for (auto& app : apps().running)
                if (app.processIdentifier == menuBarOwner)
                    owner = app;
        if (!owner) {
            for (auto& app : apps().running)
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

    // All that `menuBarLook` reads: the clock to the minute, its text unmade.
    std::string menuBarInputs(const ScreenInfo& screen, double scale)
    {
        Inputs in;
        in << screen.frame << screen.visibleFrame.maxY() << scale << systemScheme();
        if (screen.auxiliaryTopLeftArea && screen.auxiliaryTopRightArea)
            in << screen.auxiliaryTopLeftArea->maxX() << screen.auxiliaryTopRightArea->minX();
        in << std::chrono::floor<std::chrono::minutes>(platform.clock.now().time_since_epoch()).count();
        for (const auto& language : platform.locale.preferredLanguages())
            in << std::string_view(language);
        in << apps().generation << menuBarOwner << appkit->openMainMenuIndex;
        for (const auto& title : appkit->mainMenuTitles)
            in << std::string_view(title);
        return in.take();
    }

    const Cached& menuBar(const ScreenInfo& screen, double scale)
    {
        auto& c = menuBars[screen.number];
        std::string inputs = menuBarInputs(screen, scale);
        if (c.bitmap && c.inputs == inputs)
            return c;
        c.inputs = std::move(inputs);
        auto look = menuBarLook(screen);
        std::string key = fmt(look.width) + "|" + fmt(look.height) + "|" + fmt(scale) + "|" + look.appName + "|"
            + look.clock + "|" + std::to_string(look.openMenu) + (look.scheme == ColorScheme::dark ? "d" : "l")
            + fmt(look.notchX);
        for (auto& m : look.menus)
            key += "|" + m;
        refresh(
            c, std::move(key), int(std::ceil(look.width * scale)), int(std::ceil(look.height * scale)), scale,
            [&](cairo_t* cr) { desktop::drawMenuBar(cr, look); });
        return c;
    }

    const Cached& dock(const ScreenInfo& screen, double height, double scale)
    {
        const bool ownInDock = platform.application.activationPolicy() == ActivationPolicy::regular;
        auto& c = docks[screen.number];
        std::string inputs
            = (Inputs() << screen.frame.width << height << scale << systemScheme() << apps().generation << ownInDock)
                  .take();
        if (c.bitmap && c.inputs == inputs)
            return c;
        c.inputs = std::move(inputs);
        desktop::DockLook look;
        look.width = screen.frame.width;
        look.height = height;
        look.scheme = systemScheme();
        const int32_t own = apps().own;
        std::string key
            = fmt(look.width) + "|" + fmt(height) + "|" + fmt(scale) + (look.scheme == ColorScheme::dark ? "d" : "l");
        for (auto& app : apps().running) {
            if (!app.icon || (app.processIdentifier == own && !ownInDock))
                continue;
            if (look.icons.size() >= 14)
                break;
            look.icons.push_back(*app.icon);
            look.running.push_back(true);
            key += "|" + app.icon->label + std::to_string(app.icon->rgba);
        }
        refresh(
            c, std::move(key), int(std::ceil(look.width * scale)), int(std::ceil(height * scale)), scale,
            [&](cairo_t* cr) { desktop::drawDock(cr, look); });
        return c;
    }

    desktop::AppWindowLook appWindowLook(const WindowInfo& info, bool active) const
    {
        desktop::AppWindowLook look;
        look.title = platform.windowServer.params(info.number).title;
        look.ownerName = info.ownerName;
        look.active = active;
        look.scheme = systemScheme();
        return look;
    }
    // What an app's window shows, as text: the same text, the same picture.
    static std::string appWindowKey(const WindowInfo& info, const desktop::AppWindowLook& look, double scale)
    {
        return fmt(info.bounds.width) + "x" + fmt(info.bounds.height) + "@" + fmt(scale) + (look.active ? "a" : "i")
            + (look.scheme == ColorScheme::dark ? "d" : "l") + look.title;
    }

    // Drawn when a frame paints some of it, not to learn whether it changed:
    // its key tells that.
    const Cached* keptAppWindow(const WindowInfo& info, const std::string& key)
    {
        Cached* kept = appWindows.find(info.number);
        if (!kept || kept->key != key || !kept->bitmap)
            return nullptr;
        kept->frame = frames;
        return kept;
    }
    // Drawn whole, and kept while within the bounds.
    const Cached& appWindow(const WindowInfo& info, const desktop::AppWindowLook& look, std::string key, double scale)
    {
        Cached c;
        const Size size {info.bounds.width, info.bounds.height};
        refresh(
            c, std::move(key), int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)), scale,
            [&](cairo_t* cr) { desktop::drawAppWindow(cr, size, look); });
        c.frame = frames;
        if (const Cached* kept = appWindows.insert(info.number, c))
            return *kept;
        unkeptAppWindow = std::move(c);
        return unkeptAppWindow;
    }

    // A screen's picture at a scale, with its desktop.
    void forgetScreen(uint32_t number, double scale)
    {
        screenPictures.erase({number, scale});
        wallpapers.erase({number, scale});
    }

    Screen& screenPicture(uint32_t number, double scale)
    {
        auto& p = screenPictures[{number, scale}];
        p.lastUse = ++uses;
        // A screen keeps its pictures at two scales at most (the window's and a screenshot's).
        std::vector<std::map<std::pair<uint32_t, double>, Screen>::iterator> same;
        for (auto it = screenPictures.begin(); it != screenPictures.end(); ++it)
            if (it->first.first == number)
                same.push_back(it);
        if (same.size() > 2) {
            auto oldest = *std::ranges::min_element(same, {}, [](auto it) { return it->second.lastUse; });
            wallpapers.erase(oldest->first);
            screenPictures.erase(oldest);
        }
        return screenPictures[{number, scale}];
    }

    std::vector<Item> items(const ScreenInfo& screen, bool primary, const Rect& area, double scale, bool& animating);
    void paintAppWindow(cairo_t* cr, const Item& i, const cairo_region_t* shows, const Rect& area, double scale);
    void paint(
        Screen& picture, const std::vector<Item>& items, const DamageRegion& damage,
        const std::vector<DamageRegion>& fromHere, const ScreenInfo& screen, const Rect& area, double scale);
    Bitmap materialsOverDesktop(const WindowInfo& info, const Bitmap& picture, const MaterialRecord& record);
    const ScreenInfo* screenOf(const Rect& bounds, const std::vector<ScreenInfo>& screens) const;
};

// What the screen shows, bottom to top, leaving out what opaque windows above cover.
std::vector<Compositor::State::Item>
Compositor::State::items(const ScreenInfo& screen, bool primary, const Rect& area, double scale, bool& animating)
{
    const Point origin = area.origin();
    const PixelRect whole {0, 0, int(std::ceil(area.width * scale)), int(std::ceil(area.height * scale))};
    const int32_t own = apps().own;
    const int32_t frontPID = apps().front ? apps().front->processIdentifier : 0;
    const auto key = platform.windowServer.keyWindow();
    const ColorScheme scheme = systemScheme();
    if (!onScreenKnown) {
        onScreen = platform.windowServer.windowList(WindowListOption::onScreenOnly);
        onScreenKnown = true;
    }
    const auto& list = onScreen;
    // Front to back: the frontmost app's first normal window is its active one.
    std::optional<uint32_t> activeAppWindow;
    for (const auto& w : list)
        if (w.ownerPID == frontPID && w.ownerPID != own && w.layer == WindowLevel::normal) {
            activeAppWindow = w.number;
            break;
        }

    // Back to front, in the order of drawing, with where each lies.
    const double dockHeight = primary ? screen.visibleFrame.minY() - screen.frame.minY() : 0;
    std::vector<Item> all;
    all.reserve(list.size() + 4);
    auto add = [&](Item::Kind kind, uint64_t id, const Rect& frame) -> Item& {
        Item& i = all.emplace_back();
        i.kind = kind;
        i.id = id;
        i.frame = frame;
        i.bounds = intersection(pixelsAround(frame, origin, scale), whole);
        return i;
    };
    constexpr uint64_t special = uint64_t(1) << 32;
    add(Item::Kind::wallpaper, special, area).bounds = whole;
    all.back().opaque = whole;
    bool dockAdded = dockHeight <= 0, menuAdded = false;
    auto addDock = [&] {
        dockAdded = true;
        if (dockHeight > 0)
            add(Item::Kind::dock, special + 1, Rect(area.x, area.maxY() - dockHeight, area.width, dockHeight));
    };
    auto addMenuBar = [&] {
        menuAdded = true;
        const double height = screen.menuBarHeight() > 0 ? screen.menuBarHeight() : 24;
        add(Item::Kind::menuBar, special + 2, Rect(area.x, area.y, area.width, height));
    };
    for (auto w = list.rbegin(); w != list.rend(); ++w) {
        if (!dockAdded && w->layer >= WindowLevel::dock)
            addDock();
        if (!menuAdded && w->layer >= WindowLevel::mainMenu)
            addMenuBar();
        if (w->alpha <= 0)
            continue;
        const Rect frame = toUi(w->bounds);
        auto surface = appkit->surfaces.find(w->number);
        std::optional<chrome::ShadowStyle> shadow;
        Item::Kind kind;
        if (surface != appkit->surfaces.end()) {
            kind = Item::Kind::ownWindow;
            const auto style = surface->second->frameStyle();
            if (style != appkit::Frame::none)
                shadow = shadowFor(style, surface->second->cornerRadius(), key == w->number);
        } else if (w->ownerPID != own) {
            kind = Item::Kind::appWindow;
            shadow = shadowFor(appkit::Frame::window, 10, activeAppWindow == w->number);
        } else {
            continue;
        }
        Rect reach = frame;
        if (shadow) {
            const double e = std::ceil(shadow->radius * 1.5) + 1;
            Rect around = frame.insetBy(-e, -e);
            around.y += shadow->offsetY;
            reach = reach.united(around);
        }
        Item& i = add(kind, w->number, frame);
        i.bounds = intersection(pixelsAround(reach, origin, scale), whole);
        i.info = *w;
        i.alpha = std::min(1.0, w->alpha);
        i.shadow = shadow;
        if (i.bounds.isEmpty())
            all.pop_back();
    }
    if (!dockAdded)
        addDock();
    if (!menuAdded)
        addMenuBar();
    // The camera housing is hardware: nothing covers it.
    if (screen.hasNotch()) {
        const double x0 = screen.auxiliaryTopLeftArea->maxX(), x1 = screen.auxiliaryTopRightArea->minX();
        add(Item::Kind::notch, special + 3, Rect(x0 - 6, area.y, x1 - x0 + 12, screen.safeAreaInsets.top));
    }

    // Front to back: what opaque windows above cover is left out.
    std::vector<PixelRect> above;
    std::vector<bool> shows(all.size(), true);
    stats.windowsCovered = 0;
    for (size_t n = all.size(); n-- > 0;) {
        Item& i = all[n];
        if (std::ranges::any_of(above, [&](const PixelRect& o) { return contains(o, i.bounds); })) {
            shows[n] = false;
            stats.windowsCovered += i.kind == Item::Kind::appWindow || i.kind == Item::Kind::ownWindow;
            continue;
        }
        if (i.kind == Item::Kind::ownWindow) {
            // It may hold materials, which read what lies beneath them as far
            // as their blur reaches: nothing there is left out below it.
            const int reach = int(std::ceil(80 * scale));
            const PixelRect reads {
                i.bounds.x - reach, i.bounds.y - reach, i.bounds.width + 2 * reach, i.bounds.height + 2 * reach};
            std::erase_if(above, [&](const PixelRect& o) { return intersects(o, reads); });
        }
        if (i.alpha < 1)
            continue;
        if (i.kind == Item::Kind::ownWindow) {
            // A titled window's background is opaque inside its rounded corners.
            auto surface = appkit->surfaces.find(uint32_t(i.id));
            if (surface->second->frameStyle() == appkit::Frame::window) {
                const double r = surface->second->cornerRadius();
                i.opaque = intersection(pixelsInside(i.frame.insetBy(r, r), origin, scale), whole);
            }
        } else if (i.kind == Item::Kind::appWindow) {
            // An app's window fills its content and title bar: opaque inside
            // its rounded corners, known without drawing it, so a covered
            // window is never drawn.
            i.opaque = intersection(pixelsInside(i.frame.insetBy(10, 10), origin, scale), whole);
        }
        if (!i.opaque.isEmpty() && tracking)
            above.push_back(i.opaque);
    }

    // The pictures of what shows, and what each depends on.
    std::vector<Item> out;
    out.reserve(all.size());
    for (size_t n = 0; n < all.size(); ++n) {
        if (!shows[n] && tracking)
            continue;
        Item& i = out.emplace_back(std::move(all[n]));
        uint64_t look = mixed(uint64_t(i.kind), uint64_t(i.bounds.x) << 32 | uint32_t(i.bounds.y));
        look = mixed(look, uint64_t(i.bounds.width) << 32 | uint32_t(i.bounds.height));
        switch (i.kind) {
        case Item::Kind::wallpaper: {
            const Cached& c = wallpaper(screen, scale);
            i.bitmap = c.bitmap;
            look = mixed(look, c.version);
            break;
        }
        case Item::Kind::dock: {
            const Cached& c = dock(screen, dockHeight, scale);
            i.bitmap = c.bitmap;
            look = mixed(look, c.version);
            break;
        }
        case Item::Kind::menuBar: {
            const Cached& c = menuBar(screen, scale);
            i.bitmap = c.bitmap;
            look = mixed(look, c.version);
            break;
        }
        case Item::Kind::notch:
            break;
        case Item::Kind::appWindow: {
            i.active = activeAppWindow == i.info.number;
            auto& known = appWindowKeys[i.info.number];
            const AppWindowInputs inputs {i.info.bounds.size(), scale, i.active, scheme};
            if (known.key.empty() || known.inputs != inputs) {
                known.key = appWindowKey(i.info, appWindowLook(i.info, i.active), scale);
                known.hash = std::hash<std::string> {}(known.key);
                known.inputs = inputs;
            }
            i.appWindowKey = known.key;
            look = mixed(look, known.hash);
            break;
        }
        case Item::Kind::ownWindow: {
            appkit::Surface& sf = *appkit->surfaces.at(uint32_t(i.id));
            {
                // Drawn for the screen: materials leave their backdrop to us.
                MaterialBackdropScope backdrop;
                i.bitmap = sf.snapshot(scale);
            }
            const MaterialRecord* record = materialRecord(i.bitmap.surface());
            i.materials = record && record->backdrop && !record->regions.empty() && i.bitmap.scale() == scale;
            auto& tracker = pictures[{uint32_t(i.id), scale}];
            tracker.update(i.bitmap, !i.materials);
            i.picture = tracker.version();
            // At the whole device pixel where the picture goes.
            const int px = int(std::lround(std::round(i.frame.x * scale) - origin.x * scale));
            const int py = int(std::lround(std::round(i.frame.y * scale) - origin.y * scale));
            const PixelRect c = tracker.change();
            // A picture at another scale is stretched: its change is placed no finer than the window.
            i.pictureChange = i.bitmap.scale() == scale
                ? intersection({px + c.x - 1, py + c.y - 1, c.width + 2, c.height + 2}, whole)
                : i.bounds;
            if (i.materials) {
                for (const auto& region : record->regions) {
                    // The blur reads twice its radius around the region, on a grid of up to 8 pixels.
                    const double sigma = materialLook(region.material, region.scheme).blurRadius * scale;
                    const int margin = int(std::ceil(2 * sigma)) + 10;
                    const PixelRect r {
                        px + region.x - margin, py + region.y - margin, region.mask.pixelWidth() + 2 * margin,
                        region.mask.pixelHeight() + 2 * margin};
                    i.sample = unionOf(i.sample, intersection(r, whole));
                }
                look = mixed(look, 1);
            }
            look = mixed(look, uint64_t(px) << 32 | uint32_t(py));
            break;
        }
        }
        // Moved by less than a pixel, it may still land on another one.
        look = mixed(mixed(look, bitsOf(i.frame.x)), bitsOf(i.frame.y));
        look = mixed(mixed(look, bitsOf(i.frame.width)), bitsOf(i.frame.height));
        look = mixed(look, bitsOf(i.alpha));
        if (i.shadow) {
            look = mixed(look, bitsOf(i.shadow->radius));
            look = mixed(look, bitsOf(i.shadow->offsetY));
            look = mixed(look, bitsOf(i.shadow->opacity));
            look = mixed(look, bitsOf(i.shadow->cornerRadius));
        }
        i.look = look;
    }
    // Animations run by time alone: one is enough to ask for the next frame
    // (the topmost windows first: the island's are there).
    for (auto i = out.rbegin(); i != out.rend() && !animating && !frameTimer.isValid(); ++i)
        if (i->kind == Item::Kind::ownWindow)
            animating = appkit->surfaces.at(uint32_t(i->id))->isAnimating();
    return out;
}

void Compositor::State::paint(
    Screen& picture, const std::vector<Item>& items, const DamageRegion& damage,
    const std::vector<DamageRegion>& fromHere, const ScreenInfo& screen, const Rect& area, double scale)
{
    // Front to back, the part of the damage each item shows in: none of what
    // opaque items above it cover, but all that a material above it reads.
    auto region = [](const PixelRect& r) {
        const cairo_rectangle_int_t c {r.x, r.y, r.width, r.height};
        return cairo_region_create_rectangle(&c);
    };
    auto addTo = [](cairo_region_t* to, const DamageRegion& d) {
        for (const auto& r : d.rects()) {
            const cairo_rectangle_int_t c {r.x, r.y, r.width, r.height};
            cairo_region_union_rectangle(to, &c);
        }
    };
    // The damage each item is drawn in: all that changed from below it.
    std::vector<cairo_region_t*> damagedAt(items.size(), nullptr);
    cairo_region_t* damaged = cairo_region_create();
    addTo(damaged, damage);
    for (size_t n = 0; n < items.size(); ++n) {
        if (!fromHere[n].isEmpty()) {
            cairo_region_t* more = cairo_region_copy(damaged);
            cairo_region_destroy(damaged);
            addTo(more, fromHere[n]);
            damaged = more;
        }
        damagedAt[n] = cairo_region_reference(damaged);
    }
    cairo_region_destroy(damaged);
    cairo_region_t* covered = cairo_region_create();
    std::vector<cairo_region_t*> parts(items.size(), nullptr);
    for (size_t n = items.size(); n-- > 0;) {
        const Item& i = items[n];
        const cairo_rectangle_int_t b {i.bounds.x, i.bounds.y, i.bounds.width, i.bounds.height};
        if (cairo_region_contains_rectangle(damagedAt[n], &b) == CAIRO_REGION_OVERLAP_OUT)
            continue;
        cairo_region_t* part = region(i.bounds);
        cairo_region_intersect(part, damagedAt[n]);
        if (tracking)
            cairo_region_subtract(part, covered);
        parts[n] = part;
        if (!i.sample.isEmpty()) {
            const cairo_rectangle_int_t c {i.sample.x, i.sample.y, i.sample.width, i.sample.height};
            cairo_region_subtract_rectangle(covered, &c);
        }
        if (!i.opaque.isEmpty() && !i.materials) {
            const cairo_rectangle_int_t c {i.opaque.x, i.opaque.y, i.opaque.width, i.opaque.height};
            cairo_region_union_rectangle(covered, &c);
        }
    }
    cairo_region_destroy(covered);
    for (auto* d : damagedAt)
        cairo_region_destroy(d);

    // What lies beneath each window with materials, as one number: the same
    // number, the same pixels for its blur to read. Every item below it that
    // reaches where it reads counts, as it shows (its look) and what it
    // shows (its picture), and a material below, what lies beneath that.
    // Painting everything afresh, nothing is taken as unchanged.
    std::vector<uint64_t> beneath(items.size(), 0);
    for (size_t n = 0; n < items.size(); ++n) {
        const Item& i = items[n];
        if (!tracking || !i.materials || i.sample.isEmpty())
            continue;
        uint64_t key = mixed(mixed(screen.number, bitsOf(scale)), uint64_t(i.sample.x) << 32 | uint32_t(i.sample.y));
        key = mixed(key, uint64_t(i.sample.width) << 32 | uint32_t(i.sample.height));
        for (size_t k = 0; k < n; ++k) {
            const Item& below = items[k];
            if (!intersects(below.bounds, i.sample))
                continue;
            key = mixed(mixed(key, uint64_t(below.kind)), below.id);
            key = mixed(mixed(key, below.look), below.picture);
            key = mixed(key, beneath[k]);
        }
        beneath[n] = key ? key : 1;
    }

    cairo_t* cr = cairo_create(picture.frame.surface());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -area.x, -area.y);
    stats.windowsDrawn = 0;
    ++frames;
    for (size_t n = 0; n < items.size(); ++n) {
        const Item& i = items[n];
        cairo_region_t* part = parts[n];
        if (!part)
            continue;
        if (cairo_region_is_empty(part)) {
            cairo_region_destroy(part);
            continue;
        }
        cairo_save(cr);
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        cairo_identity_matrix(cr);
        for (int k = 0, count = cairo_region_num_rectangles(part); k < count; ++k) {
            cairo_rectangle_int_t c;
            cairo_region_get_rectangle(part, k, &c);
            cairo_rectangle(cr, c.x, c.y, c.width, c.height);
        }
        cairo_clip(cr);
        cairo_set_matrix(cr, &matrix);
        switch (i.kind) {
        case Item::Kind::wallpaper:
            // The desktop picture, copied as is.
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            paintBitmap(cr, i.bitmap, area.x, area.y, 1, scale);
            cairo_restore(cr);
            break;
        case Item::Kind::dock:
        case Item::Kind::menuBar:
            paintBitmap(cr, i.bitmap, i.frame.x, i.frame.y, 1, scale);
            break;
        case Item::Kind::notch: {
            const double x0 = screen.auxiliaryTopLeftArea->maxX(), x1 = screen.auxiliaryTopRightArea->minX();
            desktop::drawNotch(cr, Rect(x0, area.y, x1 - x0, screen.safeAreaInsets.top));
            break;
        }
        case Item::Kind::appWindow:
            ++stats.windowsDrawn;
            chrome::drawShadow(cr, i.frame, *i.shadow, scale);
            paintAppWindow(cr, i, part, area, scale);
            break;
        case Item::Kind::ownWindow: {
            ++stats.windowsDrawn;
            if (i.shadow)
                chrome::drawShadow(cr, i.frame, *i.shadow, scale, i.alpha);
            if (i.materials) {
                // At the whole device pixel where paintBitmap would put it.
                double px = std::round(i.frame.x * scale) / scale, py = std::round(i.frame.y * scale) / scale;
                cairo_user_to_device(cr, &px, &py);
                auto& kept = backdrops[uint32_t(i.id)];
                kept.used = base::cacheEpoch();
                auto& cache = kept.cache;
                const uint64_t before = cache.blurs();
                cache.compose(
                    cr, i.bitmap, *materialRecord(i.bitmap.surface()), int(std::lround(px)), int(std::lround(py)),
                    i.alpha, scale, beneath[n]);
                backdropBlurs += cache.blurs() - before;
            } else {
                paintBitmap(cr, i.bitmap, i.frame.x, i.frame.y, i.alpha, scale);
            }
            break;
        }
        }
        cairo_region_destroy(part);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(picture.frame.surface());
}

// An app's window, where it shows (in the picture's pixels). One mostly
// covered, when keeping its picture would push out one this frame painted
// (hundreds stacked), is drawn only where it shows, a piece at a time, and
// kept by no one: a whole one at 2× is 8 MB to clear and fill.
void Compositor::State::paintAppWindow(
    cairo_t* cr, const Item& i, const cairo_region_t* shows, const Rect& area, double scale)
{
    if (const Cached* kept = keptAppWindow(i.info, i.appWindowKey)) {
        paintBitmap(cr, kept->bitmap, i.frame.x, i.frame.y, i.alpha, scale);
        return;
    }
    const Size size {i.info.bounds.width, i.info.bounds.height};
    const PixelRect whole {0, 0, int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale))};
    // Its top left in the picture's pixels, where paintBitmap puts it.
    const double left = std::round(i.frame.x * scale), top = std::round(i.frame.y * scale);
    const int x0 = int(left - std::round(area.x * scale)), y0 = int(top - std::round(area.y * scale));
    std::vector<PixelRect> pieces;
    int64_t shown = 0;
    for (int k = 0, count = cairo_region_num_rectangles(shows); k < count; ++k) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(shows, k, &c);
        const PixelRect piece = intersection({c.x - x0, c.y - y0, c.width, c.height}, whole);
        if (!piece.isEmpty()) {
            pieces.push_back(piece);
            shown += int64_t(piece.width) * piece.height;
        }
    }
    if (pieces.empty()) // only its shadow shows
        return;
    const desktop::AppWindowLook look = appWindowLook(i.info, i.active);
    const int64_t pixels = int64_t(whole.width) * whole.height;
    if (2 * shown >= pixels || roomForAppWindow(size_t(pixels) * 4)) {
        paintBitmap(cr, appWindow(i.info, look, i.appWindowKey, scale).bitmap, i.frame.x, i.frame.y, i.alpha, scale);
        return;
    }
    for (const PixelRect& piece : pieces) {
        const Bitmap b = drawn(
            piece.width, piece.height, scale, [&](cairo_t* c) { desktop::drawAppWindow(c, size, look); }, piece.x,
            piece.y);
        paintBitmap(cr, b, (left + piece.x) / scale, (top + piece.y) / scale, i.alpha, scale);
    }
}

const ScreenInfo* Compositor::State::screenOf(const Rect& bounds, const std::vector<ScreenInfo>& screens) const
{
    const ScreenInfo* best = nullptr;
    double most = -1;
    for (const auto& s : screens) {
        const Rect area = toUi(toTopLeft(s.frame, screens));
        const Rect common = area.intersection(bounds);
        const double a = common.isEmpty() ? 0 : common.width * common.height;
        if (a > most) {
            most = a;
            best = &s;
        }
    }
    return best;
}

// A picture whose materials were left to the backdrop, with the desktop of
// its screen beneath them, blurred: a window captured alone has no other
// windows under it, and shows through to nothing.
Bitmap
Compositor::State::materialsOverDesktop(const WindowInfo& info, const Bitmap& picture, const MaterialRecord& record)
{
    const auto screens = platform.screens.screens();
    const Rect bounds = toUi(info.bounds);
    const ScreenInfo* screen = screenOf(bounds, screens);
    if (!screen)
        return picture;
    const Rect area = toUi(toTopLeft(screen->frame, screens));
    const int w = picture.pixelWidth(), h = picture.pixelHeight();
    const double scale = picture.scale();
    // The desktop under the window, its materials' blur over it.
    Bitmap canvas = Bitmap::create(w, h, scale);
    cairo_t* cr = cairo_create(canvas.surface());
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, area.x - bounds.x, area.y - bounds.y);
    desktop::drawWallpaper(cr, Size {area.width, area.height}, systemScheme());
    cairo_destroy(cr);
    cairo_surface_flush(canvas.surface());
    BackdropCache blur;
    cr = cairo_create(canvas.surface());
    blur.compose(cr, Bitmap::create(w, h, scale), record, 0, 0, 1, scale);
    cairo_destroy(cr);
    cairo_surface_flush(canvas.surface());
    // Only through the materials, then the window's own picture over them.
    Bitmap out = Bitmap::create(w, h, scale);
    cr = cairo_create(out.surface());
    cairo_set_source_surface(cr, canvas.surface(), 0, 0);
    for (const auto& region : record.regions)
        cairo_mask_surface(cr, region.mask.surface(), region.x, region.y);
    cairo_set_source_surface(cr, picture.surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

Compositor::Compositor(Platform& platform)
    : m_state(std::make_unique<State>(platform))
{
    auto& s = *m_state;
    auto changed = [&s] { s.changed(); };
    s.subscriptions.push_back(platform.windowServer.didChangeWindows().connect([&s] {
        s.onScreenKnown = false;
        s.appWindowKeys.clear();
        s.changed();
    }));
    s.subscriptions.push_back(s.appkit->contentChanged.connect(changed));
    s.subscriptions.push_back(platform.screens.didChangeScreenParameters().connect(changed));
    auto appsChanged = [&s](const RunningApplication&) {
        s.knownApps.valid = false;
        s.changed();
    };
    s.subscriptions.push_back(platform.workspace.didActivateApplication().connect(appsChanged));
    s.subscriptions.push_back(platform.workspace.didLaunchApplication().connect(appsChanged));
    s.subscriptions.push_back(platform.workspace.didTerminateApplication().connect(appsChanged));
    s.subscriptions.push_back(platform.appearance.observeEffectiveAppearance(changed));
    s.updateMenuBarOwner();
    s.scheduleClock();
}

Compositor::~Compositor() { *m_state->alive = false; }

base::Signal<>& Compositor::needsDisplay() { return m_state->needsDisplay; }

uint64_t Compositor::backdropBlurs() const { return m_state->backdropBlurs; }

const CompositeStats& Compositor::lastStats() const { return m_state->stats; }

Compositor::KeptPictures Compositor::keptPictures() const
{
    const auto& s = *m_state;
    KeptPictures kept;
    for (const auto& [key, picture] : s.screenPictures)
        kept.screens += pixelBytes(picture.frame);
    for (const auto& [key, wallpaper] : s.wallpapers)
        kept.desktops += pixelBytes(wallpaper.bitmap);
    kept.appWindows = s.appWindows.bytes();
    kept.appWindowCount = s.appWindows.size();
    for (const Window* w : s.appkit->windows)
        kept.ownWindows += w->keptPictureBytes();
    for (const auto& [key, tracker] : s.pictures)
        kept.comparing += tracker.keptBytes();
    for (const auto& [number, backdrop] : s.backdrops)
        kept.backdrops += backdrop.cache.bytes();
    return kept;
}

void Compositor::setDamageTracking(bool on) { m_state->tracking = on; }

Bitmap Compositor::renderScreen(uint32_t screenNumber, double scale)
{
    ScreenDamage ignored;
    return renderScreen(screenNumber, scale, 0, ignored);
}

Bitmap Compositor::renderScreen(uint32_t screenNumber, double scale, uint64_t since, ScreenDamage& damage)
{
    auto& s = *m_state;
    damage = {};
    auto screens = s.platform.screens.screens();
    auto it
        = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& x) { return x.number == screenNumber; });
    if (it == screens.end() || scale <= 0)
        return {};
    const ScreenInfo& screen = *it;
    const bool primary = it == screens.begin();
    const Rect area = toUi(toTopLeft(screen.frame, screens)); // the screen in global top-left points
    s.updateMenuBarOwner();
    s.stats = {};

    const int pw = int(std::ceil(area.width * scale)), ph = int(std::ceil(area.height * scale));
    const PixelRect whole {0, 0, pw, ph};
    bool animating = false;
    auto items = s.items(screen, primary, area, scale, animating);
    State::Screen& picture = s.screenPicture(screenNumber, scale);
    uint64_t geometry = mixed(bitsOf(area.x), bitsOf(area.y));
    geometry = mixed(mixed(geometry, uint64_t(pw)), uint64_t(ph));

    // What changed since the last picture: what came, went, moved, changed
    // its look or its order, or redrew its picture. `changed` is drawn again
    // from the desktop up. Where the last picture shows only what lies below
    // an item (nothing that is now at or above it was there), its pixels are
    // already what the item goes over: there `fromHere[n]` is drawn again
    // from item n up, as for a window or panel that appears.
    DamageRegion changed;
    std::vector<DamageRegion> fromHere(items.size());
    const bool fresh = !s.tracking || !picture.frame || picture.geometry != geometry;
    if (fresh) {
        changed.add(whole);
    } else {
        ById<size_t> now;
        for (size_t n = 0; n < items.size(); ++n)
            now.add(items[n].id, n);
        now.sort();
        ById<const State::Shown*> before;
        std::vector<uint64_t> keptBefore, keptNow;
        for (const auto& shown : picture.shown) {
            before.add(shown.id, &shown);
            if (now.find(shown.id))
                keptBefore.push_back(shown.id);
            else
                changed.add(shown.bounds); // gone
        }
        before.sort();
        // Where the last picture showed what is now at or above item `n`.
        const auto shownAtOrAbove = [&](size_t n, const PixelRect& r, const auto& each) {
            for (const auto& shown : picture.shown)
                if (const size_t* at = now.find(shown.id); at && *at >= n)
                    if (const PixelRect part = intersection(shown.bounds, r); !part.isEmpty())
                        each(part);
        };
        for (size_t n = 0; n < items.size(); ++n) {
            const auto& i = items[n];
            const State::Shown* const* was = before.find(i.id);
            if (!was) {
                fromHere[n].add(i.bounds);
                shownAtOrAbove(n, i.bounds, [&](const PixelRect& part) { changed.add(part); });
                continue;
            }
            keptNow.push_back(i.id);
            const State::Shown& w = **was;
            if (w.bounds != i.bounds || w.look != i.look || w.kind != i.kind) {
                changed.add(w.bounds);
                changed.add(i.bounds);
            } else if (w.picture != i.picture) {
                changed.add(w.picture + 1 == i.picture ? i.pictureChange : i.bounds);
            }
        }
        // Restacked: whatever changed places is drawn again.
        for (size_t n = 0; n < keptNow.size(); ++n)
            if (keptNow[n] != keptBefore[n])
                changed.add((*before.find(keptNow[n]))->bounds);
        // A material reads the screen beneath it as it is drawn: once any of
        // it is drawn it is drawn whole (its blur may have changed), and what
        // it reads must be what lies below it, drawn again where the last
        // picture had something else there.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t n = 0; n < items.size(); ++n) {
                const auto& i = items[n];
                if (i.sample.isEmpty())
                    continue;
                bool drawn = changed.intersects(i.bounds);
                for (size_t k = 0; k <= n && !drawn; ++k)
                    drawn = fromHere[k].intersects(i.bounds);
                if (!drawn)
                    continue;
                if (!changed.covers(i.bounds) && !fromHere[n].covers(i.bounds)) {
                    fromHere[n].add(i.bounds);
                    grew = true;
                }
                shownAtOrAbove(n, i.sample, [&](const PixelRect& part) {
                    if (!changed.covers(part)) {
                        changed.add(part);
                        grew = true;
                    }
                });
            }
        }
    }
    DamageRegion all = changed;
    for (const auto& d : fromHere)
        all.add(d.rects());

    if (!all.isEmpty()) {
        if (fresh) {
            // The last picture's pixels are reused once whoever showed it let it
            // go: fresh pages for a screen-sized picture cost more than drawing into it.
            if (!(picture.frame && picture.frame.pixelWidth() == pw && picture.frame.pixelHeight() == ph
                  && picture.frame.scale() == scale && picture.frame.isUniquelyHeld()))
                picture.frame = uninitialised(pw, ph, scale);
        } else if (!picture.frame.isUniquelyHeld()) {
            // Someone holds the last picture: it stays as it was, and the new one starts as its copy.
            Bitmap copy = uninitialised(pw, ph, scale);
            cairo_surface_flush(picture.frame.surface());
            const int stride = cairo_image_surface_get_stride(picture.frame.surface());
            if (stride == cairo_image_surface_get_stride(copy.surface()))
                std::memcpy(
                    cairo_image_surface_get_data(copy.surface()), cairo_image_surface_get_data(picture.frame.surface()),
                    size_t(stride) * size_t(ph));
            cairo_surface_mark_dirty(copy.surface());
            picture.frame = copy;
        }
        s.paint(picture, items, changed, fromHere, screen, area, scale);
        picture.geometry = geometry;
        picture.serial = ++s.serials;
        picture.history.emplace_back(picture.serial, all.rects());
        if (picture.history.size() > 16)
            picture.history.pop_front();
        s.stats.pixelsDrawn = all.area();
    }
    picture.shown.clear();
    for (const auto& i : items)
        picture.shown.push_back({i.kind, i.id, i.bounds, i.look, i.picture});

    // What changed since the picture the caller has.
    damage.serial = picture.serial;
    if (since != picture.serial) {
        auto from = std::ranges::find_if(picture.history, [&](const auto& h) { return h.first == since; });
        if (since == 0 || from == picture.history.end()) {
            damage.rects = {whole};
        } else {
            DamageRegion all;
            for (auto h = std::next(from); h != picture.history.end(); ++h)
                all.add(h->second);
            damage.rects = all.rects();
        }
    }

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
    std::vector<uint32_t> onScreen;
    for (const auto& w : s.onScreen)
        onScreen.push_back(w.number);
    std::ranges::sort(onScreen);
    auto gone = [&](uint32_t number) { return !std::ranges::binary_search(onScreen, number); };
    s.appWindows.eraseIf([&](uint32_t number, const Cached&) { return gone(number); });
    std::erase_if(s.backdrops, [&](const auto& e) { return gone(e.first) && !s.appkit->surfaces.contains(e.first); });
    std::erase_if(s.pictures, [&](const auto& e) { return gone(e.first.first); });
    return picture.frame;
}

bool Compositor::writePNG(uint32_t screenNumber, const std::filesystem::path& path, double scale)
{
    auto& s = *m_state;
    // A screenshot at a scale no window shows keeps no picture: headless,
    // screenshots are all there is, and a screen's picture with its desktop
    // would hold some 12 MB at 1× (48 MB at 2×) until the next one.
    const bool shown = s.screenPictures.contains({screenNumber, scale});
    Bitmap b = renderScreen(screenNumber, scale);
    if (!shown)
        s.forgetScreen(screenNumber, scale);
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
        Bitmap b;
        {
            // As the screen has it (the window keeps one picture), with the
            // desktop beneath its materials rather than nothing.
            MaterialBackdropScope backdrop;
            b = surface->second->snapshot(scale);
        }
        const MaterialRecord* record = materialRecord(b.surface());
        if (record && record->backdrop && !record->regions.empty())
            b = s.materialsOverDesktop(*info, b, *record);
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

Bitmap Compositor::renderDesktop(uint32_t screenNumber, const platform::Rect& source, int pixelWidth, int pixelHeight)
{
    auto& s = *m_state;
    const auto screens = s.platform.screens.screens();
    auto screen
        = std::find_if(screens.begin(), screens.end(), [&](const ScreenInfo& x) { return x.number == screenNumber; });
    if (screen == screens.end() || pixelWidth < 1 || pixelHeight < 1 || source.width <= 0 || source.height <= 0)
        return {};
    // Drawn for the part asked: the picture is a few gradients, cheaper to
    // draw at the size wanted than to scale from the screen's.
    Bitmap out = Bitmap::create(pixelWidth, pixelHeight, 1);
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, pixelWidth / source.width, pixelHeight / source.height);
    cairo_translate(cr, -source.x, -source.y);
    desktop::drawWallpaper(cr, Size {screen->frame.width, screen->frame.height}, s.systemScheme());
    cairo_destroy(cr);
    cairo_surface_flush(out.surface());
    return out;
}

} // namespace irvo::ui
