/*
 * Shows the simulated Mac's screens in one desktop window through SDL, and feeds the window's
 * mouse, wheel and keyboard back in as hardware input. open loads SDL, picks a video driver,
 * refuses the off-screen drivers unless one was asked for by name, and sizes the window to fit the
 * first screen. The host installs its EventWait as the main loop's idle wait, so the loop sleeps
 * inside SDL's event wait and each wake pumps events into handle. Compositor damage and screen
 * changes call setNeedsDraw, which schedules at most one frame per sixtieth of a second. draw
 * renders each placed screen and copies only its damaged rectangles. A key press that may type
 * text is held back until SDL's text event tells which characters it typed.
 */
#include "host/WindowHost.h"

#include "appkit/Compositor.h"
#include "appkit/Damage.h"
#include "host/HardwareInput.h"
#include "host/KeyCodes.h"
#include "host/Sdl.h"
#include "sim/Mac.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace irvo::host {

using namespace irvo::platform;

namespace {
    // Spacing in window points between screens, passed to every layout and sizing call so that
    // they agree.
    constexpr double gap = 8;

    // SDL's functions: a window host is made only once they are loaded.
    const Sdl& sdl() { return **Sdl::load(); }

    // SDL's scancodes (USB usages: positions, not characters) to the Mac's
    // virtual key codes for the same positions.
    std::optional<uint16_t> macKeyCode(SDL_Scancode s)
    {
        // Built on the first call. Two scancodes share code 42. A scancode missing from the table
        // makes handle ignore the key.
        static const std::map<SDL_Scancode, uint16_t> table = {
            {SDL_SCANCODE_A, 0},
            {SDL_SCANCODE_S, 1},
            {SDL_SCANCODE_D, 2},
            {SDL_SCANCODE_F, 3},
            {SDL_SCANCODE_H, 4},
            {SDL_SCANCODE_G, 5},
            {SDL_SCANCODE_Z, 6},
            {SDL_SCANCODE_X, 7},
            {SDL_SCANCODE_C, 8},
            {SDL_SCANCODE_V, 9},
            {SDL_SCANCODE_NONUSBACKSLASH, 10},
            {SDL_SCANCODE_B, 11},
            {SDL_SCANCODE_Q, 12},
            {SDL_SCANCODE_W, 13},
            {SDL_SCANCODE_E, 14},
            {SDL_SCANCODE_R, 15},
            {SDL_SCANCODE_Y, 16},
            {SDL_SCANCODE_T, 17},
            {SDL_SCANCODE_1, 18},
            {SDL_SCANCODE_2, 19},
            {SDL_SCANCODE_3, 20},
            {SDL_SCANCODE_4, 21},
            {SDL_SCANCODE_6, 22},
            {SDL_SCANCODE_5, 23},
            {SDL_SCANCODE_EQUALS, 24},
            {SDL_SCANCODE_9, 25},
            {SDL_SCANCODE_7, 26},
            {SDL_SCANCODE_MINUS, 27},
            {SDL_SCANCODE_8, 28},
            {SDL_SCANCODE_0, 29},
            {SDL_SCANCODE_RIGHTBRACKET, 30},
            {SDL_SCANCODE_O, 31},
            {SDL_SCANCODE_U, 32},
            {SDL_SCANCODE_LEFTBRACKET, 33},
            {SDL_SCANCODE_I, 34},
            {SDL_SCANCODE_P, 35},
            {SDL_SCANCODE_RETURN, 36},
            {SDL_SCANCODE_L, 37},
            {SDL_SCANCODE_J, 38},
            {SDL_SCANCODE_APOSTROPHE, 39},
            {SDL_SCANCODE_K, 40},
            {SDL_SCANCODE_SEMICOLON, 41},
            {SDL_SCANCODE_BACKSLASH, 42},
            {SDL_SCANCODE_NONUSHASH, 42},
            {SDL_SCANCODE_COMMA, 43},
            {SDL_SCANCODE_SLASH, 44},
            {SDL_SCANCODE_N, 45},
            {SDL_SCANCODE_M, 46},
            {SDL_SCANCODE_PERIOD, 47},
            {SDL_SCANCODE_TAB, 48},
            {SDL_SCANCODE_SPACE, 49},
            {SDL_SCANCODE_GRAVE, 50},
            {SDL_SCANCODE_BACKSPACE, 51},
            {SDL_SCANCODE_ESCAPE, 53},
            {SDL_SCANCODE_RGUI, 54},
            {SDL_SCANCODE_LGUI, 55},
            {SDL_SCANCODE_LSHIFT, 56},
            {SDL_SCANCODE_CAPSLOCK, 57},
            {SDL_SCANCODE_LALT, 58},
            {SDL_SCANCODE_LCTRL, 59},
            {SDL_SCANCODE_RSHIFT, 60},
            {SDL_SCANCODE_RALT, 61},
            {SDL_SCANCODE_RCTRL, 62},
            {SDL_SCANCODE_KP_ENTER, 76},
            {SDL_SCANCODE_F5, 96},
            {SDL_SCANCODE_F6, 97},
            {SDL_SCANCODE_F7, 98},
            {SDL_SCANCODE_F3, 99},
            {SDL_SCANCODE_F8, 100},
            {SDL_SCANCODE_F9, 101},
            {SDL_SCANCODE_F11, 103},
            {SDL_SCANCODE_F13, 105},
            {SDL_SCANCODE_F14, 107},
            {SDL_SCANCODE_F10, 109},
            {SDL_SCANCODE_F12, 111},
            {SDL_SCANCODE_F15, 113},
            {SDL_SCANCODE_INSERT, 114},
            {SDL_SCANCODE_HOME, 115},
            {SDL_SCANCODE_PAGEUP, 116},
            {SDL_SCANCODE_DELETE, 117},
            {SDL_SCANCODE_F4, 118},
            {SDL_SCANCODE_END, 119},
            {SDL_SCANCODE_F2, 120},
            {SDL_SCANCODE_PAGEDOWN, 121},
            {SDL_SCANCODE_F1, 122},
            {SDL_SCANCODE_LEFT, 123},
            {SDL_SCANCODE_RIGHT, 124},
            {SDL_SCANCODE_DOWN, 125},
            {SDL_SCANCODE_UP, 126},
        };
        auto it = table.find(s);
        if (it == table.end())
            return std::nullopt;
        return it->second;
    }

    // X1 and X2 become button numbers 3 and 4. Any other SDL button yields nullopt, and handle
    // drops the event.
    std::optional<MouseButton> macButton(uint8_t sdlButton)
    {
        switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return MouseButton::left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::center;
        case SDL_BUTTON_X1:
            return MouseButton(3);
        case SDL_BUTTON_X2:
            return MouseButton(4);
        default:
            return std::nullopt;
        }
    }

    // Keys whose key-down goes out at once: they type no text (or are
    // shortcuts), so no text event follows them.
    bool typesNoText(uint16_t keyCode, uint64_t flags)
    {
        // With command or control held, any key is a shortcut, so cmd+A, for example, goes out at
        // once.
        if (flags & (EventFlags::command | EventFlags::control))
            return true;
        // Space is excluded so that it waits for its text event. Any other key with special
        // characters goes out at once.
        return keyCode != KeyCodes::space && !KeyCodes::specialCharacters(keyCode).empty();
    }

    // The built-in screen, else the primary; none without screens.
    std::optional<uint32_t> firstScreen(const std::vector<ScreenInfo>& screens)
    {
        // The first built-in screen in list order wins. Otherwise the list's first screen is used.
        for (const auto& s : screens)
            if (s.isBuiltin)
                return s.number;
        if (screens.empty())
            return std::nullopt;
        return screens.front().number;
    }

    // The views in the order the key goes through them: the first screen,
    // the others left to right, then all side by side (with two or more).
    std::vector<std::optional<uint32_t>> viewOrder(const std::vector<ScreenInfo>& screens)
    {
        // The stable sort keeps the given order among screens at the same x. For example, screens
        // 1 (built-in, x 0), 2 (x −1920) and 3 (x 1512) give the order 1, 2, 3, then nullopt for
        // all screens. With no screens the order is just nullopt.
        std::vector<const ScreenInfo*> sorted;
        for (const auto& s : screens)
            sorted.push_back(&s);
        std::stable_sort(sorted.begin(), sorted.end(), [](const ScreenInfo* a, const ScreenInfo* b) {
            return a->frame.x < b->frame.x;
        });
        std::vector<std::optional<uint32_t>> order {firstScreen(screens)};
        for (const ScreenInfo* s : sorted)
            if (s->number != order.front())
                order.push_back(s->number);
        if (screens.size() > 1)
            order.push_back(std::nullopt);
        return order;
    }

    // What of `all` lies outside every one of `holes`, as rectangles.
    std::vector<SDL_Rect> outside(const SDL_Rect& all, const std::vector<SDL_Rect>& holes)
    {
        // Each hole splits every rectangle it overlaps into up to four parts that do not overlap:
        // full-width bands above and below the overlap, and side pieces only as tall as the
        // overlap. For example, {0,0,100,100} minus {20,30,40,10} gives {0,0,100,30},
        // {0,40,100,60}, {0,30,20,10} and {60,30,40,10}.
        std::vector<SDL_Rect> rects {all};
        for (const SDL_Rect& h : holes) {
            std::vector<SDL_Rect> next;
            for (const SDL_Rect& r : rects) {
                const int x0 = std::max(r.x, h.x), y0 = std::max(r.y, h.y);
                const int x1 = std::min(r.x + r.w, h.x + h.w), y1 = std::min(r.y + r.h, h.y + h.h);
                // No overlap, so the rectangle passes through whole.
                if (x0 >= x1 || y0 >= y1) {
                    next.push_back(r);
                    continue;
                }
                if (r.y < y0)
                    next.push_back({r.x, r.y, r.w, y0 - r.y});
                if (y1 < r.y + r.h)
                    next.push_back({r.x, y1, r.w, r.y + r.h - y1});
                if (r.x < x0)
                    next.push_back({r.x, y0, x0 - r.x, y1 - y0});
                if (x1 < r.x + r.w)
                    next.push_back({x1, y0, r.x + r.w - x1, y1 - y0});
            }
            rects = std::move(next);
        }
        return rects;
    }

    Size usableDisplaySize()
    {
        SDL_Rect bounds;
        // Uses the usable area of display 0. When SDL cannot report it, or reports an empty area,
        // a fixed 1600 by 1000 is assumed.
        if (sdl().GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
            return {1600, 1000};
        // Leave room for the window's frame.
        return {double(bounds.w) - 40, double(bounds.h) - 60};
    }
}

base::Result<std::unique_ptr<WindowHost>>
WindowHost::open(sim::Mac& mac, ui::Compositor& compositor, HardwareInput& input, Options options)
{
    // The range test is negated, so a NaN scale fails as well as one outside 0.25 to 2.
    if (options.scale && !(*options.scale >= 0.25 && *options.scale <= 2))
        return base::fail("host.scale", "the window's scale must be between 0.25 and 2");
    if (const auto& loaded = Sdl::load(); !loaded)
        return base::fail("host.sdl", "cannot open a window: " + loaded.error().message);
    // Software drawing: under Xvfb and on machines without a GPU a framebuffer
    // "accelerated" through OpenGL shows nothing or fails.
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A set, non-empty SDL_VIDEODRIVER counts as a driver chosen by name. Otherwise, with an X
    // display and no Wayland display, X11 is forced.
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = requested && *requested;
    if (!chosen && std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        sdl().SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0)
        return base::fail("host.sdl", std::string("cannot open a window: ") + sdl().GetError());
    // Where no display answers, SDL falls back to drawing off screen: a window
    // nobody sees. Only a driver asked for by name (tests) may be one of those.
    const std::string driver = sdl().GetCurrentVideoDriver() ? sdl().GetCurrentVideoDriver() : "";
    if (!chosen && (driver == "offscreen" || driver == "dummy")) {
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return base::fail("host.sdl", "cannot open a window: no display answers");
    }
    // The window first shows one screen only, the built-in or primary one, at the optional fixed
    // scale.
    const ScreenLayout::View view {.only = firstScreen(mac.screens().screens()), .scale = options.scale};
    const Size size = ScreenLayout::preferredWindowSize(mac.screens().screens(), usableDisplaySize(), gap, view);
    SDL_Window* window = sdl().CreateWindow(
        "Irvo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width), int(size.height),
        SDL_WINDOW_RESIZABLE);
    if (!window) {
        // The error text is copied before video is shut down, so the reported message is the
        // window's.
        std::string reason = sdl().GetError();
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        return base::fail("host.sdl", "cannot open a window: " + reason);
    }
    // On success the host owns the window and SDL's video subsystem, and its destructor releases
    // both.
    return std::unique_ptr<WindowHost>(new WindowHost(mac, compositor, input, window, view));
}

// The main loop's wait: SDL's, which sleeps until the window system has
// something or another thread pushes the wake-up event.
class WindowHost::EventWait final : public base::IdleWait {
public:
    // RegisterEvents reserves one user event type for waking. It returns (Uint32)-1 when none is
    // left, and wake then does nothing.
    explicit EventWait(WindowHost& host)
        : m_host(host)
        , m_wakeEvent(sdl().RegisterEvents(1))
    {
    }

    void wait(std::optional<base::Duration> timeout) override
    {
        // −1 waits with no limit. For example, a 2.3 ms timeout becomes 3 ms, and very long ones
        // are capped at INT32_MAX.
        int milliseconds = -1;
        if (timeout) {
            // Rounded up: waking before the timer is due would only wait again.
            auto rounded = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
            milliseconds = int(std::min<int64_t>(rounded, INT32_MAX));
        }
        // With a null event, SDL leaves the event queued for pump's PollEvent. A timeout returns 0
        // and pumps nothing. The wake event itself reaches handle and falls to its default case.
        if (sdl().WaitEventTimeout(nullptr, milliseconds) == 1)
            m_host.pump();
    }

    void wake() override
    {
        if (m_wakeEvent == Uint32(-1))
            return;
        SDL_Event event {};
        event.type = m_wakeEvent;
        sdl().PushEvent(&event);
    }

private:
    WindowHost& m_host;
    Uint32 m_wakeEvent;
};

WindowHost::WindowHost(
    sim::Mac& mac, ui::Compositor& compositor, HardwareInput& input, SDL_Window* window, ScreenLayout::View view)
    : m_mac(mac)
    , m_compositor(compositor)
    , m_input(input)
    , m_window(window)
    , m_view(view)
    , m_eventWait(std::make_unique<EventWait>(*this))
{
    // Text input stays on for the host's whole life, so SDL sends the text events that settle
    // pending key presses.
    sdl().StartTextInput();
    // Compositor damage only marks the window. The frame itself comes later from the frame timer.
    m_needsDisplay = m_compositor.needsDisplay().connect([this] { setNeedsDraw(); });
    m_screensChanged = m_mac.screens().didChangeScreenParameters().connect([this] { relayout(); });
    // Laid out now, drawn at the first turn of the main loop: by then the app
    // has launched, and the first frame shows it.
    relayout();
    // Installed last, once the host is fully set up, since every later loop sleep goes through
    // this wait.
    m_mac.loop().setIdleWait(m_eventWait.get());
}

WindowHost::~WindowHost()
{
    // The loop stops waiting through this host before the timer, text input, window and video go
    // away.
    m_mac.loop().setIdleWait(nullptr);
    m_frameTimer.invalidate();
    sdl().StopTextInput();
    sdl().DestroyWindow(m_window);
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowHost::relayout()
{
    const auto screens = m_mac.screens().screens();
    // A screen shown alone that went away gives way to the first one.
    if (m_view.only && std::none_of(screens.begin(), screens.end(), [this](const ScreenInfo& s) {
            return s.number == *m_view.only;
        }))
        m_view.only = firstScreen(screens);
    // The layout fits the window's actual size, read back from SDL, which may differ from the
    // preferred size after a user resize.
    int w = 0, h = 0;
    sdl().GetWindowSize(m_window, &w, &h);
    m_layout = ScreenLayout::fit(screens, {double(w), double(h)}, gap, m_view);
    sdl().SetWindowTitle(m_window, title().c_str());
    // A new layout can move screens within the window, so the next draw repaints all of it.
    m_needsWhole = true;
    setNeedsDraw();
}

// Steps to the view after the current one in viewOrder, wrapping to the first. A view missing from
// the order also restarts at the first. For example, with the order 1, 2, nullopt and screen 2
// shown, the next view is nullopt, and after that 1.
void WindowHost::showNextView()
{
    const auto screens = m_mac.screens().screens();
    const auto order = viewOrder(screens);
    auto at = std::find(order.begin(), order.end(), m_view.only);
    m_view.only = at == order.end() || std::next(at) == order.end() ? order.front() : *std::next(at);
    // The window is resized to the preferred size for the new view, then laid out again.
    const Size size = ScreenLayout::preferredWindowSize(screens, usableDisplaySize(), gap, m_view);
    sdl().SetWindowSize(m_window, int(size.width), int(size.height));
    relayout();
}

std::string WindowHost::title() const
{
    // With no single screen, or a number no screen has, the title says all screens. The
    // next-screen hint appears only when there is more than one screen.
    std::string shown = "all screens";
    if (m_view.only)
        for (const auto& s : m_mac.screens().screens())
            if (s.number == *m_view.only)
                shown = s.localizedName;
    std::string title = "Irvo — " + shown;
    if (m_mac.screens().screens().size() > 1)
        title += std::string(" (") + nextViewKey + ": next screen)";
    return title;
}

void WindowHost::setNeedsDraw()
{
    // Marked before the timer check, so a frame already scheduled also draws this change.
    m_dirty = true;
    if (m_frameTimer.isValid())
        return;
    // At most 60 frames a second, however often a screen changes; changes
    // within one loop turn make one frame.
    const base::Duration since = m_mac.clock().uptime() - m_lastDraw;
    // For example, a last draw 5 ms ago gives a delay of about 11.7 ms, and one 20 ms ago gives
    // zero, which is the next loop turn.
    const base::Duration delay = std::max(base::seconds(1.0 / 60) - since, base::Duration::zero());
    m_frameTimer = base::Timer::schedule(m_mac.loop(), delay, false, [this] {
        // Invalidated before drawing, so a change that arrives during draw schedules a frame of
        // its own instead of being lost.
        m_frameTimer.invalidate();
        if (m_dirty)
            draw();
    });
}

void WindowHost::pump()
{
    SDL_Event event;
    // Drains the whole queue. A key still pending afterwards goes out with the characters
    // HardwareInput derives for it.
    while (sdl().PollEvent(&event))
        handle(event);
    flushPendingKey();
}

void WindowHost::draw()
{
    // Cleared and timed at the start, so the frame limit counts from when drawing began. m_frames
    // counts every attempt, including those without a surface.
    m_dirty = false;
    m_lastDraw = m_mac.clock().uptime();
    ++m_frames;
    SDL_Surface* target = sdl().GetWindowSurface(m_window);
    // With no window surface the frame is dropped. m_dirty is already false, so only a later
    // change draws again.
    if (!target)
        return;
    // A new window surface (resized, or lost by the window system) or a new
    // layout has none of the old picture: all of it goes again.
    const bool whole = m_needsWhole || target != m_surface;
    m_needsWhole = false;
    m_surface = target;
    if (whole)
        m_shown.clear();
    std::vector<SDL_Rect> changed;
    for (const auto& place : m_layout.placements) {
        ui::ScreenDamage damage;
        const auto shown = m_shown.find(place.number);
        // Passes the serial last shown for this screen, and stores the serial that comes back even
        // when no rectangle changed.
        ui::Bitmap shot = m_compositor.renderScreen(
            place.number, m_layout.scale, shown == m_shown.end() ? 0 : shown->second, damage);
        // A screen that renders no bitmap keeps its old serial and its old pixels in the window.
        if (!shot)
            continue;
        m_shown[place.number] = damage.serial;
        if (damage.rects.empty())
            continue;
        cairo_surface_t* s = shot.surface();
        // Flushed so that cairo's pending drawing is in the pixel data. The SDL surface borrows
        // that memory and is freed before shot goes out of scope.
        cairo_surface_flush(s);
        SDL_Surface* source = sdl().CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(s), cairo_image_surface_get_width(s), cairo_image_surface_get_height(s), 32,
            cairo_image_surface_get_stride(s), SDL_PIXELFORMAT_ARGB8888);
        if (!source)
            continue;
        // Blend mode none copies the pixels as they are, alpha included, instead of blending them
        // over the previous frame.
        sdl().SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        // Only what changed, within the part of the window the screen has.
        const ui::PixelRect shows {
            0, 0, std::min(source->w, int(place.inWindow.width)), std::min(source->h, int(place.inWindow.height))};
        for (const auto& r : damage.rects) {
            const ui::PixelRect part = ui::intersection(r, shows);
            if (part.isEmpty())
                continue;
            SDL_Rect from {part.x, part.y, part.width, part.height};
            // Damage is in bitmap pixels, and the place's origin shifts it into window pixels. For
            // example, damage {10,20,30,5} on a screen placed at (8,8) lands at {18,28,30,5}.
            SDL_Rect into {int(place.inWindow.x) + part.x, int(place.inWindow.y) + part.y, part.width, part.height};
            sdl().UpperBlit(source, &from, target, &into);
            changed.push_back(into);
        }
        sdl().FreeSurface(source);
    }
    if (whole) {
        // Only what no screen was painted over is the window's background:
        // the rest is not cleared first.
        const Uint32 background = sdl().MapRGB(target->format, 24, 24, 26);
        // A screen whose damage was not copied this frame leaves its area to be filled with the
        // background.
        for (const SDL_Rect& gap : outside({0, 0, target->w, target->h}, changed))
            sdl().FillRect(target, &gap, background);
        sdl().UpdateWindowSurface(m_window);
        // m_presentedPixels records how much of the window this frame sent out: all of it here,
        // and only the changed rectangles below.
        m_presentedPixels = int64_t(target->w) * target->h;
    } else if (!changed.empty()) {
        sdl().UpdateWindowSurfaceRects(m_window, changed.data(), int(changed.size()));
        m_presentedPixels = 0;
        for (const auto& r : changed)
            m_presentedPixels += int64_t(r.w) * r.h;
    } else {
        // Nothing changed, so there is no update. m_presented does not count this frame, while
        // m_frames already did.
        m_presentedPixels = 0;
        return;
    }
    ++m_presented;
}

void WindowHost::flushPendingKey()
{
    // Sends the held key-down with the characters for the current modifiers, and remembers them so
    // its key-up carries the same characters.
    if (!m_pendingKey)
        return;
    const uint16_t code = *std::exchange(m_pendingKey, std::nullopt);
    const std::string chars = m_input.characters(code, m_input.modifierFlags());
    m_downCharacters[code] = chars;
    m_input.key(code, true, chars, m_pendingRepeat);
}

void WindowHost::handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        m_mac.application().terminate();
        break;
    case SDL_WINDOWEVENT:
        // Both size events relayout against the window's new size.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
            relayout();
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            // An exposed window may have lost its picture, so all of it is repainted.
            m_needsWhole = true;
            setNeedsDraw();
        }
        break;
    case SDL_MOUSEMOTION:
        // Motion outside every screen's place maps to nothing and is dropped. A point equal to the
        // pointer's location is not sent again.
        if (auto p = m_layout.toGlobal({double(event.motion.x), double(event.motion.y)}); p && *p != m_input.location())
            m_input.moveTo(*p);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        auto button = macButton(event.button.button);
        auto p = m_layout.toGlobal({double(event.button.x), double(event.button.y)});
        // Unknown buttons and clicks off every screen are dropped, leaving mouse capture
        // unchanged.
        if (!button || !p)
            break;
        // The pointer is moved to the click point first, so the press happens where it was seen.
        if (*p != m_input.location())
            m_input.moveTo(*p);
        // SDL's click count, at least 1, gives double and triple clicks.
        const int clicks = std::max<int>(1, event.button.clicks);
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            // Keep the drag when the pointer leaves the window.
            sdl().CaptureMouse(SDL_TRUE);
            m_input.press(*button, clicks);
        } else {
            sdl().CaptureMouse(SDL_FALSE);
            m_input.release(*button, clicks);
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        // SDL counts the wheel turned away from the user as positive y, as
        // the Mac does; a wheel tilted right is positive x, which the Mac
        // reports as negative.
        double dx = event.wheel.preciseX, dy = event.wheel.preciseY;
        // A flipped direction means SDL reversed the values, so they are negated back before the
        // sign change for x below.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        // For example, a wheel tilted right by 1 gives dx 1, sent as −1. Turned away by 2, it
        // gives dy 2, sent as 2.
        m_input.scrollWheel(-dx, dy);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // The view key, and its release whatever is held by then.
        const bool sKey = event.key.keysym.scancode == SDL_SCANCODE_S;
        if (sKey && event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_CTRL)
            && (event.key.keysym.mod & KMOD_ALT)) {
            m_viewKeyDown = true;
            if (!event.key.repeat)
                showNextView();
            break;
        }
        // The S release after the view key is swallowed once, even if Ctrl or Alt were let go
        // first.
        if (sKey && event.type == SDL_KEYUP && std::exchange(m_viewKeyDown, false))
            break;
        auto code = macKeyCode(event.key.keysym.scancode);
        if (!code)
            break;
        const bool down = event.type == SDL_KEYDOWN;
        // A key still waiting for text goes out before this event, so keys keep their order even
        // without a text event between them.
        flushPendingKey();
        // Modifier keys change only the modifier state, and their repeats are dropped.
        if (KeyCodes::modifierFlag(*code)) {
            if (!event.key.repeat)
                m_input.modifier(*code, down);
            break;
        }
        // A key-up reuses the characters its key-down went out with, so a modifier changed while
        // the key was held does not change them. A key-up with no recorded key-down computes them
        // fresh.
        if (!down) {
            auto it = m_downCharacters.find(*code);
            std::string chars
                = it != m_downCharacters.end() ? it->second : m_input.characters(*code, m_input.modifierFlags());
            if (it != m_downCharacters.end())
                m_downCharacters.erase(it);
            m_input.key(*code, false, chars);
            break;
        }
        // Shortcuts and special keys go out at once, and any text SDL sends for them is ignored.
        // Other keys wait for their text.
        if (typesNoText(*code, m_input.modifierFlags())) {
            m_swallowText = true;
            const std::string chars = m_input.characters(*code, m_input.modifierFlags());
            m_downCharacters[*code] = chars;
            m_input.key(*code, true, chars, event.key.repeat != 0);
        } else {
            m_swallowText = false;
            m_pendingKey = *code;
            m_pendingRepeat = event.key.repeat != 0;
        }
        break;
    }
    case SDL_TEXTINPUT: {
        const std::string text = event.text.text;
        // Text after a shortcut or special key is dropped, as is empty text.
        if (m_swallowText || text.empty())
            break;
        // The pending key goes out with SDL's text as its characters, so it types what the window
        // system produced for that key.
        if (m_pendingKey) {
            const uint16_t code = *std::exchange(m_pendingKey, std::nullopt);
            m_downCharacters[code] = text;
            m_input.key(code, true, text, m_pendingRepeat);
        } else {
            // Text without a key of its own (an input method's composition).
            m_input.type(text);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace irvo::host
