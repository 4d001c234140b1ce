/*
 * Gives each app window a window in the simulated window server, and draws its title bar, traffic
 * lights and hosted content with cairo into a kept bitmap that the compositor reads through a
 * registered surface. Platform events arrive through the window server's handler and go to
 * title-bar handling (buttons, toolbar items, double-click zoom, dragging) or to the content Host;
 * keys go to the Host first, then to window and app shortcuts. Frame and alpha animations are
 * stepped by a repeating timer, while content-scale animations are read at draw time. Every change
 * marks the picture dirty and emits the shared state's contentChanged, and snapshot later redraws
 * either the whole picture or only the Host's damaged areas. A shared alive flag makes callbacks
 * do nothing once the window is being destroyed.
 */
#include "appkit/Window.h"

#include "appkit/AppKit.h"
#include "appkit/WindowChrome.h"
#include "base/NotificationCenter.h"
#include "platform/Appearance.h"
#include "ui/Backdrop.h"
#include "ui/BitmapPixels.h"
#include "ui/Node.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace irvo::ui {

namespace {
    // Title bar heights in points; half of each is also the vertical centre of the traffic-light
    // buttons.
    constexpr double standardTitlebar = 28;
    constexpr double unifiedTitlebar = 52;
    // Period of the ticker that steps frame and alpha animations, sixty steps per second.
    constexpr double frameInterval = 1.0 / 60;

    // Named keys come from the key-code table; any other key uses its characters without
    // modifiers, and a single capital letter is lowered, so Shift-Command-W still compares as "w".
    std::string keyName(const platform::Event& e)
    {
        switch (e.keyCode()) {
        case 36:
        case 76:
            return "Return";
        case 53:
            return "Escape";
        case 48:
            return "Tab";
        case 51:
            return "Backspace";
        case 117:
            return "Delete";
        case 123:
            return "Left";
        case 124:
            return "Right";
        case 125:
            return "Down";
        case 126:
            return "Up";
        case 115:
            return "Home";
        case 119:
            return "End";
        case 116:
            return "PageUp";
        case 121:
            return "PageDown";
        case 49:
            return "Space";
        default:
            break;
        }
        // Falls back to the typed characters when the event has no modifier-free characters.
        std::string s = !e.charactersIgnoringModifiers.empty() ? e.charactersIgnoringModifiers : e.characters;
        if (s.size() == 1 && s[0] >= 'A' && s[0] <= 'Z')
            s[0] = char(s[0] - 'A' + 'a');
        return s;
    }

    // Maps platform flag bits to KeyModifiers; the alternate flag becomes option, and any other
    // bits are dropped.
    KeyModifiers modifiersOf(uint64_t flags)
    {
        using namespace platform::EventFlags;
        KeyModifiers m = KeyModifiers::none;
        if (flags & shift)
            m = m | KeyModifiers::shift;
        if (flags & control)
            m = m | KeyModifiers::control;
        if (flags & alternate)
            m = m | KeyModifiers::option;
        if (flags & command)
            m = m | KeyModifiers::command;
        return m;
    }

    // True for non-empty text whose first byte is not a control byte below 0x20 or DEL; lead bytes
    // of multibyte UTF-8 are 0x80 or above, so they pass.
    bool printable(const std::string& s)
    {
        return !s.empty() && static_cast<unsigned char>(s[0]) >= 0x20 && s[0] != 0x7f;
    }
}

// ---- What the compositor sees --------------------------------------------------

class Window::SurfaceImpl final : public appkit::Surface {
public:
    // Holds a reference to its window, so it must not outlive it: the window owns it and erases it
    // from the surfaces map in its destructor.
    explicit SurfaceImpl(Window& w)
        : m_window(w)
    {
    }
    Bitmap snapshot(double scale) override { return m_window.snapshot(scale); }
    bool isAnimating() const override { return m_window.isAnimating(); }
    // Without a shadow there is no frame; otherwise titled windows get the window frame and all
    // others the panel frame.
    appkit::Frame frameStyle() const override
    {
        if (!m_window.hasShadow())
            return appkit::Frame::none;
        if (m_window.isTitled())
            return appkit::Frame::window;
        return appkit::Frame::panel;
    }
    // Titled windows report the corner radius from their options; untitled ones report the radius
    // their content is clipped to.
    double cornerRadius() const override
    {
        return m_window.isTitled() ? m_window.m_options.cornerRadius : m_window.m_contentCornerRadius;
    }

private:
    Window& m_window;
};

// ---- Animations ---------------------------------------------------------------------

struct Window::Animations {
    // One running alpha animation: endpoints, timing, and the uptime it started at, which is what
    // elapsed time is measured from.
    struct Scalar {
        double from = 0, to = 0;
        Animation timing = Animation::linear(0);
        base::Duration start {};
    };
    // Frame endpoints are kept top-left, as the window server stores them, so stepping can pass
    // each rectangle straight to applyFrame.
    struct Frame {
        platform::Rect from, to; // top-left
        Animation timing = Animation::linear(0);
        base::Duration start {};
    };
    std::optional<Scalar> alpha;
    std::optional<Frame> frame;
    // Repeats while an alpha or frame animation runs; stepAnimations invalidates it once neither
    // is left.
    base::Timer ticker;

    // Content-scale animations by key; a newer entry with the same key replaces the older one, and
    // the newest entries are consulted first.
    struct Keyed {
        std::string key;
        ScaleAnimation animation;
        base::Duration start {};
    };
    std::vector<Keyed> scales;
    // The scale and anchor used when no content-scale animation applies.
    double modelScale = 1;
    UnitPoint modelAnchor = UnitPoint::center();
};

// ---- Life cycle ---------------------------------------------------------------------

Window::Window(platform::Platform& platform, WindowOptions options)
    : m_platform(platform)
    , m_state(appkit::state(platform))
    , m_options(std::move(options))
    , m_surface(std::make_unique<SurfaceImpl>(*this))
    , m_animations(std::make_unique<Animations>())
{
    // The window's height is the content height plus the title bar. With no origin given, the
    // window is centred horizontally on the main screen's visible frame, and a third of the spare
    // height is left above it. Example: visible 0,0,1440,900 and content 400x300 under a 28-point
    // bar give height 328, x = 720 - 200 = 520, and y = round(900 - 572/3 - 328) = 381.
    auto screens = platform.screens.screens();
    const double th = titlebarHeight();
    platform::Size size {m_options.contentSize.width, m_options.contentSize.height + th};
    platform::Rect bottomLeft;
    if (m_options.origin) {
        bottomLeft = platform::Rect(*m_options.origin, size);
    } else {
        auto main = platform.screens.mainScreen();
        // Without a main screen, a fixed rectangle stands in for the visible frame.
        platform::Rect visible = main ? main->visibleFrame : platform::Rect(0, 0, 1440, 900);
        bottomLeft = platform::Rect(
            std::round(visible.midX() - size.width / 2),
            std::round(visible.maxY() - (visible.height - size.height) / 3 - size.height), size.width, size.height);
    }
    platform::WindowSpec params;
    params.title = m_options.title;
    // The window server works in top-left global coordinates; the bottom-left frame is converted
    // against the current screen list.
    params.frame = platform::toTopLeft(bottomLeft, screens);
    params.level = m_options.level;
    params.alpha = 1;
    params.ignoresMouseEvents = m_options.ignoresMouseEvents;
    params.canBecomeKey = m_options.canBecomeKey;
    params.hasShadow = m_options.hasShadow;
    params.opaque = m_options.opaque;
    params.collectionBehavior = m_options.collectionBehavior;
    params.nonactivating = m_options.styleMask & WindowStyle::nonactivatingPanel;
    params.sharingNone = m_options.sharingNone;
    // The window number keys this window in the window server and in the shared surfaces map.
    m_number = platform.windowServer.createWindow(params);
    m_state->surfaces[m_number] = m_surface.get();
    m_state->windows.push_back(this);

    // The handler only captures a weak reference to the alive flag; the destructor clears the flag
    // first, so events delivered afterwards are ignored.
    std::weak_ptr<bool> alive = m_alive;
    platform.windowServer.setEventHandler(m_number, [this, alive](const platform::Event& e) {
        if (auto a = alive.lock(); a && *a)
            handleEvent(e);
    });
    // Key status is checked again whenever the window server's windows change, and an appearance
    // change restyles the host and redraws.
    m_windowsChanged = platform.windowServer.didChangeWindows().connect([this] { keyChanged(); });
    m_appearance = platform.appearance.observeEffectiveAppearance([this] { followAppearance(); });
}

Window::~Window()
{
    *m_alive = false;
    m_sheetFollow = {};
    m_animations->ticker.invalidate();
    m_host.reset();
    m_state->surfaces.erase(m_number);
    std::erase(m_state->windows, this);
    m_platform.windowServer.destroyWindow(m_number);
    m_state->contentChanged.emit();
}

// ---- Content ------------------------------------------------------------------------

ColorScheme Window::effectiveScheme() const
{
    // An explicit scheme in the options wins; otherwise dark Aqua means dark and every other
    // appearance means light.
    if (m_options.colorScheme)
        return *m_options.colorScheme;
    return m_platform.appearance.effectiveAppearance() == platform::AppearanceName::darkAqua ? ColorScheme::dark
                                                                                             : ColorScheme::light;
}

// Called on appearance changes; the host gets the new scheme and the whole picture is redrawn.
void Window::followAppearance()
{
    if (m_host)
        m_host->setColorScheme(effectiveScheme());
    setNeedsDisplay();
}

// Replaces any previous content with a new Host sized to the content area below the title bar. Its
// visibility follows the window's, and its environment carries this window and the platform.
void Window::setContent(View root, Environment environment)
{
    Rect content = contentLayoutRect();
    HostOptions options;
    options.loop = &m_platform.mainLoop;
    options.colorScheme = effectiveScheme();
    options.size = content.size();
    options.visible = isVisible();
    // The content can reach its window (a page presenting a sheet over it)
    // and the platform its actions reach the system through.
    options.environment = environment.withObjectPointer(typeid(Window), this).withObject(m_platform);
    // Disconnected before the host is replaced, so the outgoing host's needsDisplay signal no
    // longer marks this window.
    m_hostDisplay = {};
    m_host = std::make_unique<Host>(std::move(root), std::move(options));
    // Host changes set only m_contentDirty, which lets snapshot try a partial redraw; m_dirty
    // forces a whole one.
    m_hostDisplay = m_host->needsDisplay().connect([this] {
        // The content knows what changed: only that is drawn again.
        m_contentDirty = true;
        m_state->contentChanged.emit();
    });
    setNeedsDisplay();
}

void Window::sizeToFitContent()
{
    // Without content there is nothing to fit; otherwise the ideal size under an unconstrained
    // proposal is rounded up to whole points, e.g. 201.2 x 99.5 becomes 202 x 100.
    if (!m_host)
        return;
    Size s = m_host->sizeThatFits(Proposal {});
    setContentSize(platform::Size {std::ceil(s.width), std::ceil(s.height)});
}

// Keeps the host's size equal to the content area, after frame or title-bar changes.
void Window::layoutHost()
{
    if (m_host)
        m_host->setSize(contentLayoutRect().size());
}

void Window::setNeedsDisplay()
{
    // The compositor coalesces: one redraw per loop turn however many windows change.
    m_dirty = true;
    m_state->contentChanged.emit();
}

// ---- Geometry -----------------------------------------------------------------------

platform::Rect Window::topLeftFrame() const { return m_platform.windowServer.params(m_number).frame; }

// The frame in bottom-left global coordinates, converted from the window server's top-left frame.
platform::Rect Window::frame() const { return platform::toBottomLeft(topLeftFrame(), m_platform.screens.screens()); }

// Does nothing for an unchanged frame. A size change lays out the host, redraws and emits
// didResize; an origin change emits didMove, which also moves an attached sheet. A frame that
// changes both emits both.
void Window::applyFrame(platform::Rect topLeft)
{
    platform::Rect old = topLeftFrame();
    if (old == topLeft)
        return;
    m_platform.windowServer.setFrame(m_number, topLeft);
    if (old.size() != topLeft.size()) {
        layoutHost();
        setNeedsDisplay();
        m_didResize.emit();
    }
    if (old.origin() != topLeft.origin())
        m_didMove.emit();
}

// A direct frame change cancels any running frame animation so the next tick cannot overwrite it.
// Sizes are clamped to at least 1x1, and the second parameter is ignored.
void Window::setFrame(platform::Rect frame, bool)
{
    m_animations->frame.reset();
    frame.width = std::max(frame.width, 1.0);
    frame.height = std::max(frame.height, 1.0);
    applyFrame(platform::toTopLeft(frame, m_platform.screens.screens()));
}

void Window::setFrameOrigin(platform::Point origin)
{
    platform::Rect f = frame();
    setFrame(platform::Rect(origin, f.size()));
}

// Example: frame y 100, height 328 (top at 428) and a new content height of 400 with a 28-point
// bar give height 428 and y = 0.
void Window::setContentSize(platform::Size size)
{
    // The top edge stays where it is, as AppKit keeps it.
    platform::Rect f = frame();
    const double height = size.height + titlebarHeight();
    setFrame(platform::Rect(f.x, f.maxY() - height, size.width, height));
}

// Zero for untitled windows and for the hidden title bar style.
double Window::titlebarHeight() const
{
    if (!isTitled())
        return 0;
    switch (m_options.titlebar) {
    case TitlebarStyle::standard:
        return standardTitlebar;
    case TitlebarStyle::unifiedToolbar:
        return unifiedTitlebar;
    case TitlebarStyle::hidden:
        return 0;
    }
    return 0;
}

// Window-local and top-left: the content starts below the title bar and its height never goes
// negative.
Rect Window::contentLayoutRect() const
{
    platform::Rect f = topLeftFrame();
    const double th = titlebarHeight();
    return Rect(0, th, f.width, std::max(0.0, f.height - th));
}

// Uses the same placement as the constructor, a third of the spare height above; with no main
// screen the window stays where it is.
void Window::center()
{
    auto main = m_platform.screens.mainScreen();
    if (!main)
        return;
    platform::Rect f = frame();
    platform::Rect v = main->visibleFrame;
    setFrameOrigin(platform::Point {
        std::round(v.midX() - f.width / 2), std::round(v.maxY() - (v.height - f.height) / 3 - f.height)});
}

// The screen sharing the largest area with the frame; on a tie the earlier screen in the list
// wins. None when the frame overlaps no screen.
std::optional<platform::ScreenInfo> Window::screen() const
{
    platform::Rect f = frame();
    std::optional<platform::ScreenInfo> best;
    double bestArea = 0;
    for (const auto& s : m_platform.screens.screens()) {
        platform::Rect i = s.frame.intersection(f);
        double area = i.width * i.height;
        if (area > bestArea) {
            bestArea = area;
            best = s;
        }
    }
    return best;
}

// Falls back to the main screen's scale, then to 1 when there is no screen at all.
double Window::backingScaleFactor() const
{
    auto s = screen();
    if (s)
        return s->backingScaleFactor;
    auto main = m_platform.screens.mainScreen();
    return main ? main->backingScaleFactor : 1;
}

// ---- Ordering -----------------------------------------------------------------------

void Window::makeKeyAndOrderFront()
{
    // Ordering front also undoes miniaturization, and the host is told it is visible before the
    // window takes key.
    m_miniaturized = false;
    m_platform.windowServer.orderFront(m_number);
    if (m_host)
        m_host->setVisible(true);
    m_platform.windowServer.makeKey(m_number);
    // Announces key changes at once instead of waiting for the window server's change signal.
    keyChanged();
}

void Window::makeKey()
{
    m_platform.windowServer.makeKey(m_number);
    keyChanged();
}

void Window::orderFront()
{
    m_miniaturized = false;
    m_platform.windowServer.orderFront(m_number);
    if (m_host)
        m_host->setVisible(true);
}

// The simulated window server has no activation rule to get round, so this is the same as
// orderFront.
void Window::orderFrontRegardless() { orderFront(); }

void Window::orderOut()
{
    // orderOut does not set m_miniaturized; miniaturize sets it afterwards.
    m_platform.windowServer.orderOut(m_number);
    if (m_host)
        m_host->setVisible(false);
    // Off screen a window keeps its picture only until the next sweep finds
    // it unused: panels shown now and then (the switcher, the HUDs, the
    // previews) would otherwise hold theirs for good.
    m_cacheUsed = base::cacheEpoch();
    // Stamping the current epoch means the picture survives until a sweep with a later epoch.
    m_state->sweepCachesSoon();
    keyChanged();
}

void Window::orderBelow(uint32_t other)
{
    m_platform.windowServer.orderBelow(m_number, other);
    if (m_host)
        m_host->setVisible(true);
}

// Returns the bytes freed. Nothing is freed when there is no picture, when it was used at or after
// the epoch, or when the window is on screen.
size_t Window::dropPictureUnusedBefore(uint64_t epoch)
{
    if (!m_cache || m_cacheUsed >= epoch || isVisible())
        return 0;
    const size_t bytes = keptPictureBytes();
    m_cache = {};
    return bytes;
}

bool Window::isVisible() const { return m_platform.windowServer.isOnscreen(m_number); }
bool Window::isKeyWindow() const { return m_platform.windowServer.keyWindow() == m_number; }
int32_t Window::level() const { return m_platform.windowServer.params(m_number).level; }

void Window::setLevel(int32_t level)
{
    m_options.level = level;
    m_platform.windowServer.setLevel(m_number, level);
}

// While an alpha animation runs, the value is interpolated at the current time instead of read
// from the window server, so a new animation starts from what is really shown.
double Window::alphaValue() const
{
    if (auto& a = m_animations->alpha) {
        double t = base::toSeconds(m_platform.clock.uptime() - a->start);
        return a->from + (a->to - a->from) * a->timing.progress(t);
    }
    return m_platform.windowServer.params(m_number).alpha;
}

// A direct alpha change cancels any running alpha animation; values are clamped to 0...1.
void Window::setAlphaValue(double alpha)
{
    m_animations->alpha.reset();
    m_platform.windowServer.setAlpha(m_number, std::clamp(alpha, 0.0, 1.0));
}

bool Window::ignoresMouseEvents() const { return m_platform.windowServer.params(m_number).ignoresMouseEvents; }

void Window::setIgnoresMouseEvents(bool ignores)
{
    m_options.ignoresMouseEvents = ignores;
    m_platform.windowServer.setIgnoresMouseEvents(m_number, ignores);
}

// Only recorded in the options; the window server is not told after creation.
void Window::setCollectionBehavior(uint64_t behavior) { m_options.collectionBehavior = behavior; }

// The shadow only changes the surface's frame style, so the compositor is notified without the
// picture being redrawn.
void Window::setHasShadow(bool hasShadow)
{
    m_options.hasShadow = hasShadow;
    m_state->contentChanged.emit();
}

// Negative radii become 0; an unchanged radius does not redraw.
void Window::setContentCornerRadius(double radius)
{
    radius = std::max(0.0, radius);
    if (radius == m_contentCornerRadius)
        return;
    m_contentCornerRadius = radius;
    setNeedsDisplay();
}

// Compares against the last key state seen, so the signals fire once per change however often this
// is called. Titled windows redraw because the title bar and the buttons look different when key.
void Window::keyChanged()
{
    const bool key = isKeyWindow();
    if (key == m_wasKey)
        return;
    m_wasKey = key;
    if (isTitled())
        setNeedsDisplay();
    if (key)
        m_didBecomeKey.emit();
    else
        m_didResignKey.emit();
}

// ---- Title bar actions ------------------------------------------------------------------

void Window::setTitle(std::string title)
{
    // Setting the same title again neither updates the window server nor redraws.
    if (m_options.title == title)
        return;
    m_options.title = std::move(title);
    m_platform.windowServer.setTitle(m_number, m_options.title);
    setNeedsDisplay();
}

void Window::performClose()
{
    // Only titled windows need the closable style; untitled ones always pass this check, and
    // shouldClose can still veto.
    if (!(m_options.styleMask & WindowStyle::closable) && isTitled())
        return;
    if (shouldClose && !shouldClose())
        return;
    close();
}

void Window::close()
{
    // Announced before the window goes, as AppKit does; a handler may destroy
    // the window only on a later turn.
    m_willClose.emit();
    base::NotificationCenter::defaultCenter().post(windowWillCloseNotification, this);
    // orderOut also stamps the picture's epoch and checks key status.
    orderOut();
    // Closed, it is not coming back soon.
    if (m_cache) {
        // The picture is dropped at once, not left for the sweep, and the state is asked to give
        // the freed memory back.
        m_cache = {};
        m_state->releaseFreedMemorySoon();
    }
}

void Window::miniaturize()
{
    // Hidden windows stay as they are; the flag is set after orderOut so that deminiaturize can
    // restore the window.
    if (!isVisible())
        return;
    orderOut();
    m_miniaturized = true;
}

void Window::deminiaturize()
{
    if (!m_miniaturized)
        return;
    makeKeyAndOrderFront();
}

// Zoomed means each edge lies within 1 point of the visible frame of the window's best screen.
bool Window::isZoomed() const
{
    auto s = screen();
    if (!s)
        return false;
    platform::Rect f = frame(), v = s->visibleFrame;
    return std::abs(f.x - v.x) < 1 && std::abs(f.y - v.y) < 1 && std::abs(f.width - v.width) < 1
        && std::abs(f.height - v.height) < 1;
}

// Toggles between the screen's visible frame and the frame saved before zooming. A window that is
// zoomed with no saved frame saves its current frame and animates to the same rectangle.
void Window::zoom()
{
    auto s = screen();
    if (!s)
        return;
    if (isZoomed() && m_userFrame) {
        animate({.frame = *m_userFrame}, Animation::easeInOut(0.2));
        m_userFrame.reset();
        return;
    }
    m_userFrame = frame();
    animate({.frame = s->visibleFrame}, Animation::easeInOut(0.2));
}

// ---- Sheets -------------------------------------------------------------------------

void Window::beginSheet(Window& sheet)
{
    // A window has at most one sheet: an earlier one is ended first. place centres the sheet on
    // the parent and puts its top edge right under the title bar; e.g. parent x 100 and width 600
    // with a 400-point sheet give sheet x = 400 - 200 = 200.
    if (m_sheet)
        endSheet();
    m_sheet = &sheet;
    auto place = [this] {
        if (!m_sheet)
            return;
        platform::Rect parent = topLeftFrame();
        platform::Rect own = m_platform.windowServer.params(m_sheet->windowNumber()).frame;
        m_sheet->applyFrame(platform::Rect(
            std::round(parent.midX() - own.width / 2), parent.y + titlebarHeight(), own.width, own.height));
    };
    place();
    // The sheet follows every later move of the parent until endSheet or destruction clears this
    // subscription.
    m_sheetFollow = m_didMove.connect(place);
    // Same level as the parent, so the two order together.
    sheet.setLevel(level());
    sheet.orderFront();
    sheet.makeKey();
    setNeedsDisplay();
}

void Window::endSheet()
{
    if (!m_sheet)
        return;
    // The pointer is cleared before the sheet is ordered out, so the parent no longer routes
    // clicks to the sheet. Key returns to the parent only if it is on screen.
    Window* sheet = m_sheet;
    m_sheet = nullptr;
    m_sheetFollow = {};
    sheet->orderOut();
    if (isVisible())
        makeKey();
    setNeedsDisplay();
}

// ---- Animations ---------------------------------------------------------------------

void Window::animate(const WindowAnimation& changes, const Animation& timing, std::function<void()> completion)
{
    // Each property given replaces its own running animation and leaves the other running. Alpha
    // starts from the value shown now, even mid-animation, and the target frame is converted to
    // top-left.
    auto& a = *m_animations;
    const auto now = m_platform.clock.uptime();
    if (changes.alpha) {
        double from = alphaValue();
        a.alpha = Animations::Scalar {from, std::clamp(*changes.alpha, 0.0, 1.0), timing, now};
    }
    if (changes.frame) {
        auto screens = m_platform.screens.screens();
        platform::Rect from = topLeftFrame();
        a.frame = Animations::Frame {from, platform::toTopLeft(*changes.frame, screens), timing, now};
    }
    // One ticker serves both animations, started only if none is running.
    if ((a.alpha || a.frame) && !a.ticker.isValid()) {
        std::weak_ptr<bool> alive = m_alive;
        a.ticker = base::Timer::schedule(m_platform.mainLoop, base::seconds(frameInterval), true, [this, alive] {
            if (auto x = alive.lock(); x && *x)
                stepAnimations();
        });
    }
    // Completion is posted after the timing's total duration whether or not the animation is later
    // replaced; an infinite duration never runs it.
    if (completion) {
        double total = timing.totalDuration();
        if (std::isfinite(total))
            m_platform.mainLoop.postAfter(base::seconds(total), std::move(completion));
    }
    // A zero-length change lands now.
    stepAnimations();
}

bool Window::isAnimatingFrameOrAlpha() const { return m_animations->alpha || m_animations->frame; }

// At each step, an unfinished animation writes its interpolated value; a finished one writes its
// exact target and is removed.
void Window::stepAnimations()
{
    auto& a = *m_animations;
    const auto now = m_platform.clock.uptime();
    if (a.alpha) {
        double t = base::toSeconds(now - a.alpha->start);
        bool done = a.alpha->timing.isFinished(t);
        double v = done ? a.alpha->to : a.alpha->from + (a.alpha->to - a.alpha->from) * a.alpha->timing.progress(t);
        m_platform.windowServer.setAlpha(m_number, std::clamp(v, 0.0, 1.0));
        if (done)
            a.alpha.reset();
    }
    if (a.frame) {
        double t = base::toSeconds(now - a.frame->start);
        bool done = a.frame->timing.isFinished(t);
        double p = done ? 1 : a.frame->timing.progress(t);
        const auto& f = a.frame->from;
        const auto& g = a.frame->to;
        platform::Rect r(
            f.x + (g.x - f.x) * p, f.y + (g.y - f.y) * p, f.width + (g.width - f.width) * p,
            f.height + (g.height - f.height) * p);
        // Intermediate frames are rounded to whole points, while the final frame is exactly the
        // target.
        if (!done)
            r = platform::Rect(std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height));
        // applyFrame emits signals whose handlers may start a new frame animation; the animation
        // is removed only if it is still the one that finished, compared by start time.
        auto running = a.frame;
        applyFrame(r);
        if (done && a.frame && a.frame->start == running->start)
            a.frame.reset();
    }
    // The ticker stops once neither animation is left.
    if (!a.alpha && !a.frame)
        a.ticker.invalidate();
}

// Sets the resting scale and anchor, which show whenever no keyed animation applies.
void Window::setContentScale(double scale, UnitPoint anchor)
{
    m_animations->modelScale = scale;
    m_animations->modelAnchor = anchor;
    setNeedsDisplay();
}

// Replaces any animation with the same key and appends the new one as the newest, timed from now.
void Window::addContentAnimation(const std::string& key, ScaleAnimation animation)
{
    auto& list = m_animations->scales;
    std::erase_if(list, [&](const Animations::Keyed& k) { return k.key == key; });
    list.push_back({key, animation, m_platform.clock.uptime()});
    setNeedsDisplay();
}

void Window::removeContentAnimation(const std::string& key)
{
    std::erase_if(m_animations->scales, [&](const Animations::Keyed& k) { return k.key == key; });
    setNeedsDisplay();
}

// Newest first: a running animation gives its interpolated scale, and a finished one that fills
// forwards holds its end value. Finished ones without fill are skipped, falling through to older
// ones and then to the model scale. Nothing is removed here.
double Window::contentScale() const
{
    const auto now = m_platform.clock.uptime();
    auto& a = *m_animations;
    for (auto it = a.scales.rbegin(); it != a.scales.rend(); ++it) {
        double t = base::toSeconds(now - it->start);
        const auto& s = it->animation;
        if (!s.timing.isFinished(t))
            return s.from + (s.to - s.from) * s.timing.progress(t);
        if (s.fillsForwards)
            return s.to;
    }
    return a.modelScale;
}

size_t Window::keptPictureBytes() const { return pixelBytes(m_cache); }

// Frame and alpha animations do not count here, since the ticker drives them; only the host's own
// animations and running content-scale animations do.
bool Window::isAnimating() const
{
    if (m_host && m_host->isAnimating())
        return true;
    const auto now = m_platform.clock.uptime();
    for (const auto& k : m_animations->scales)
        if (!k.animation.timing.isFinished(base::toSeconds(now - k.start)))
            return true;
    return false;
}

// ---- Input --------------------------------------------------------------------------

Rect Window::buttonFrame(TitlebarButton button) const
{
    // Buttons are centred on half the bar height, starting at x 20 (unified) or 13, and each step
    // in the button's integer value moves one button spacing to the right.
    const bool unified = m_options.titlebar == TitlebarStyle::unifiedToolbar;
    const double cy = unified ? unifiedTitlebar / 2 : standardTitlebar / 2;
    const double cx = (unified ? 20 : 13) + int(button) * chrome::buttonSpacing;
    const double r = chrome::buttonDiameter / 2;
    return Rect(cx - r, cy - r, 2 * r, 2 * r);
}

std::optional<Window::TitlebarButton> Window::buttonAt(Point p) const
{
    // The hit area reaches 2 points beyond each button horizontally and 3 vertically; untitled
    // windows and hidden buttons have none.
    if (!isTitled() || !m_options.showsTitlebarButtons)
        return std::nullopt;
    for (auto b : {TitlebarButton::close, TitlebarButton::miniaturize, TitlebarButton::zoom})
        if (buttonFrame(b).insetBy(-2, -3).contains(p))
            return b;
    return std::nullopt;
}

bool Window::mouseInTitlebar(Point p) const
{
    if (!isTitled())
        return false;
    // Even with a hidden title bar, whose height is 0, the top standard-bar strip of a titled
    // window still counts as title bar for clicks.
    const double bar = m_options.titlebar == TitlebarStyle::hidden ? standardTitlebar : titlebarHeight();
    return p.y >= 0 && p.y < bar;
}

std::string Window::shownTitle() const
{
    // A unified toolbar shows the content's navigation title when it has one; otherwise the window
    // title is shown.
    if (m_options.titlebar == TitlebarStyle::unifiedToolbar && m_host) {
        std::string title = m_host->navigationTitle();
        if (!title.empty())
            return title;
    }
    return m_options.title;
}

// Where toolbar text may start: past the third button plus a margin.
double Window::toolbarLeading() const { return 20 + 3 * chrome::buttonSpacing + 16; }

void Window::titlebarDown(const platform::Event& event, Point p)
{
    // A button press is only tracked and drawn as pressed; its action waits for mouse up inside
    // the button.
    if (auto b = buttonAt(p)) {
        m_pressedButton = b;
        m_buttonPressInside = true;
        setNeedsDisplay();
        return;
    }
    if (m_options.titlebar == TitlebarStyle::unifiedToolbar && toolbarClick(p))
        return;
    // A double click zooms, as the system's title-bar setting does by default.
    const auto now = m_platform.clock.uptime();
    platform::Rect f = topLeftFrame();
    const platform::Point global {f.x + p.x, f.y + p.y};
    // The event's click count is used when present. A count of 0 falls back to this window's own
    // timing: within 0.5 s and 5 points, in global coordinates, of the last title-bar click.
    int64_t clicks = event.integerField(platform::EventField::mouseEventClickState);
    bool dbl = clicks >= 2
        || (clicks == 0 && m_lastTitlebarClick.count() >= 0 && now - m_lastTitlebarClick < base::seconds(0.5)
            && std::abs(global.x - m_lastTitlebarPoint.x) < 5 && std::abs(global.y - m_lastTitlebarPoint.y) < 5);
    // After a double click the time is set to -1, so a third quick click does not count as another
    // double.
    m_lastTitlebarClick = dbl ? base::Duration(-1) : now;
    m_lastTitlebarPoint = global;
    if (dbl) {
        zoom();
        return;
    }
    // Drag start in global coordinates, since the window-local point moves with the window.
    if (m_options.movable) {
        m_dragStart = global;
        m_dragFrame = f;
    }
}

void Window::handleEvent(const platform::Event& event)
{
    using platform::EventType;
    // p is window-local (top-left) and cp is relative to the content area below the title bar.
    const Point p = toUi(event.location);
    const Rect content = contentLayoutRect();
    const Point cp {p.x - content.x, p.y - content.y};
    switch (event.type) {
    case EventType::leftMouseDown: {
        // Hidden title bars leave their area to the content's controls first.
        bool hiddenBarOverContent
            = m_options.titlebar == TitlebarStyle::hidden && m_host && bool(m_host->hitTest(cp)) && !buttonAt(p);
        if (mouseInTitlebar(p) && !hiddenBarOverContent) {
            titlebarDown(event, p);
            return;
        }
        if (m_sheet) {
            // The sheet is modal for this window: it keeps the keys.
            m_sheet->makeKey();
            return;
        }
        if (m_host && content.contains(p)) {
            m_contentPress = true;
            m_host->pointerDown(cp);
        }
        return;
    }
    // Right clicks go to the content only, and not while a sheet is attached.
    case EventType::rightMouseDown:
        if (m_host && content.contains(p) && !m_sheet)
            m_host->pointerDown(cp, true);
        return;
    // A drag goes, in order, to a pressed title-bar button, then to a window drag, then to a
    // content press.
    case EventType::leftMouseDragged:
        if (m_pressedButton) {
            bool inside = buttonFrame(*m_pressedButton).insetBy(-2, -3).contains(p);
            if (inside != m_buttonPressInside) {
                m_buttonPressInside = inside;
                setNeedsDisplay();
            }
            return;
        }
        if (m_dragStart) {
            platform::Rect f = topLeftFrame();
            platform::Point global {f.x + p.x, f.y + p.y};
            // The new frame is the frame at drag start shifted by the pointer's global movement;
            // the current frame is used only to turn p into a global point.
            platform::Rect next = m_dragFrame.offsetBy(global.x - m_dragStart->x, global.y - m_dragStart->y);
            // The title bar stays below the menu bar.
            auto screens = m_platform.screens.screens();
            // In top-left coordinates this keeps the window's top at or below the first screen's
            // menu bar height.
            if (!screens.empty())
                next.y = std::max(next.y, screens.front().menuBarHeight());
            // A drag cancels any frame animation so the two do not fight.
            m_animations->frame.reset();
            applyFrame(next);
            return;
        }
        if (m_contentPress && m_host)
            m_host->pointerMoved(cp);
        return;
    case EventType::leftMouseUp:
        // A button acts only if the mouse is released within its grown hit area; releasing
        // elsewhere cancels the press.
        if (m_pressedButton) {
            auto b = *m_pressedButton;
            bool inside = buttonFrame(b).insetBy(-2, -3).contains(p);
            m_pressedButton.reset();
            setNeedsDisplay();
            if (inside) {
                if (b == TitlebarButton::close)
                    performClose();
                else if (b == TitlebarButton::miniaturize)
                    miniaturize();
                else
                    zoom();
            }
            return;
        }
        if (m_dragStart) {
            m_dragStart.reset();
            return;
        }
        if (m_contentPress && m_host) {
            m_contentPress = false;
            m_host->pointerUp(cp);
        }
        return;
    case EventType::mouseMoved: {
        // inWindow rejects points outside the frame, since moves are reported in this window's
        // coordinates even beyond it.
        platform::Rect f = topLeftFrame();
        const bool inWindow = p.x >= 0 && p.y >= 0 && p.x < f.width && p.y < f.height;
        if (isTitled()) {
            // Hover covers the whole group from close to zoom, grown by 4 points, and redraws only
            // when it changes.
            Rect group = buttonFrame(TitlebarButton::close).united(buttonFrame(TitlebarButton::zoom)).insetBy(-4, -4);
            bool hover = inWindow && group.contains(p);
            if (hover != m_hoverButtons) {
                m_hoverButtons = hover;
                setNeedsDisplay();
            }
        }
        if (!m_host)
            return;
        if (inWindow && content.contains(p)) {
            m_contentHover = true;
            m_host->pointerMoved(cp);
        } else if (m_contentHover) {
            m_contentHover = false;
            m_host->pointerExited();
        }
        return;
    }
    case EventType::scrollWheel: {
        if (!m_host || !content.contains(p))
            return;
        using namespace platform::EventField;
        // Precise point deltas come first, then integer point deltas, then line deltas at 10
        // points a line; e.g. 3 lines give 30 points.
        double dy = event.doubleField(scrollWheelEventPointDeltaAxis1);
        double dx = event.doubleField(scrollWheelEventPointDeltaAxis2);
        if (dy == 0 && dx == 0) {
            dy = double(event.integerField(scrollWheelEventPointDeltaAxis1));
            dx = double(event.integerField(scrollWheelEventPointDeltaAxis2));
        }
        if (dy == 0 && dx == 0) {
            dy = 10.0 * double(event.integerField(scrollWheelEventDeltaAxis1));
            dx = 10.0 * double(event.integerField(scrollWheelEventDeltaAxis2));
        }
        // A positive delta moves the content down (towards the top of the document).
        m_host->scrollWheel(cp, -dx, -dy);
        return;
    }
    case EventType::keyDown:
        routeKey(event);
        return;
    default:
        return;
    }
}

// The host sees every key first. Command keys never insert text: Command-W closes and Command-M
// miniaturizes titled windows (the latter only with that style), and other command keys go to the
// app's key equivalents. Escape calls onCancel, and other printable characters are inserted unless
// Control is held or the key is Return or Tab.
void Window::routeKey(const platform::Event& event)
{
    KeyEvent key;
    key.key = keyName(event);
    key.modifiers = modifiersOf(event.flags);
    key.characters = event.characters;
    const bool command = has(key.modifiers, KeyModifiers::command);
    const bool control = has(key.modifiers, KeyModifiers::control);
    if (m_host && m_host->keyDown(key))
        return;
    if (command) {
        if (key.key == "w" && isTitled()) {
            performClose();
            return;
        }
        if (key.key == "m" && isTitled() && (m_options.styleMask & WindowStyle::miniaturizable)) {
            miniaturize();
            return;
        }
        if (m_state->performKeyEquivalent)
            m_state->performKeyEquivalent(key.key, event.flags);
        return;
    }
    if (key.key == "Escape") {
        if (onCancel)
            onCancel();
        return;
    }
    if (m_host && !control && printable(event.characters) && key.key != "Return" && key.key != "Tab")
        m_host->insertText(event.characters);
}

// ---- Toolbar items ------------------------------------------------------------------

namespace {
    // The items a content tree declared with `.toolbar`, laid out on the title
    // bar from the trailing edge, in host coordinates (the bar is above y = 0).
    std::vector<Node*> layoutToolbar(Host& host, double width, double barHeight, double leading)
    {
        // Items the host holds only weakly and that are gone are skipped.
        std::vector<Node*> items;
        for (auto& ref : host.toolbarItems())
            if (Node* n = ref.get())
                items.push_back(n);
        if (items.empty())
            return items;
        auto& impl = host.impl();
        ++impl.measurePass;
        // Items are placed right to left from 12 points inside the trailing edge, 8 apart, and
        // vertically centred in the bar. Example: width 600, bar 52 and one 30x20 item give x =
        // 588 - 30 = 558 and y = -52 + 16 = -36.
        double x = width - 12;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            Node* n = *it;
            Size s = measure(*n, Proposal {std::nullopt, std::nullopt}, Flow::horizontal);
            // Widths shrink so that no item reaches past the leading limit, and heights are kept 8
            // points below the bar height.
            s.width = std::min(s.width, std::max(0.0, x - leading));
            s.height = std::min(s.height, barHeight - 8);
            x -= s.width;
            place(*n, Rect(x, -barHeight + (barHeight - s.height) / 2, s.width, s.height), Flow::none);
            x -= 8;
        }
        return items;
    }
}

// Draws the toolbar items after the bar, shifting by the bar height so that their negative y lands
// inside the title bar.
void Window::drawToolbar(cairo_t* cr, double scale)
{
    if (!m_host)
        return;
    const double th = titlebarHeight();
    auto items = layoutToolbar(*m_host, topLeftFrame().width, th, toolbarLeading());
    if (items.empty())
        return;
    cairo_save(cr);
    cairo_translate(cr, 0, th);
    GraphicsContext g(cr, m_host->colorScheme(), scale);
    auto& impl = m_host->impl();
    // The items belong to the content's picture: a change in one is damage too.
    const bool record = m_recordContent && impl.recordValid;
    if (record) {
        cairo_get_matrix(cr, &impl.recordBase);
        cairo_matrix_invert(&impl.recordBase);
        g.setRecording(true);
        impl.recording = true;
    }
    for (Node* n : items)
        drawNode(*n, g, Rect(0, -th, topLeftFrame().width, th));
    impl.recording = false;
    cairo_restore(cr);
}

// A hit on any item consumes the click, even with nothing to act on. From the hit node up to the
// item, the first of these wins: a disabled node, a text field taking focus, a control action, or
// a tap action given the point local to that node. Returns false only when no item was hit, so
// title-bar handling continues.
bool Window::toolbarClick(Point p)
{
    if (!m_host)
        return false;
    const double th = titlebarHeight();
    auto items = layoutToolbar(*m_host, topLeftFrame().width, th, toolbarLeading());
    Point hp {p.x, p.y - th};
    for (Node* n : items) {
        Node* hit = hitTestNode(*n, hp);
        if (!hit)
            continue;
        for (Node* x = hit; x; x = x->parent) {
            if (!x->isEnabled())
                return true;
            if (auto* info = x->control()) {
                if (info->role == Role::textField) {
                    m_host->impl().focus(x);
                    setNeedsDisplay();
                    return true;
                }
                if (info->action) {
                    auto action = info->action;
                    action();
                    setNeedsDisplay();
                    return true;
                }
            }
            if (auto* tap = x->el ? x->el->first<TapMod>(Mod::tap) : nullptr) {
                auto action = tap->action;
                action(toLocal(*x, hp));
                setNeedsDisplay();
                return true;
            }
            if (x == n)
                break;
        }
        return true;
    }
    return false;
}

// ---- Drawing ------------------------------------------------------------------------

Bitmap Window::snapshot(double scale)
{
    // Pixel size rounds up and is at least 1; e.g. 400.5 x 328 at scale 2 gives 801 x 656.
    platform::Rect f = topLeftFrame();
    const int pw = std::max(1, int(std::ceil(f.width * scale)));
    const int ph = std::max(1, int(std::ceil(f.height * scale)));
    // The kept picture is returned as it is when it matches size and scale and nothing changed or
    // animates. When only the content changed it is patched by redrawDamage; otherwise it is drawn
    // whole.
    const bool same = m_cache && m_cacheScale == scale && m_cache.pixelWidth() == pw && m_cache.pixelHeight() == ph;
    m_cacheUsed = base::cacheEpoch();
    if (same && !m_dirty && !m_contentDirty && !isAnimating())
        return m_cache;
    if (same && !m_dirty && redrawDamage(scale)) {
        m_contentDirty = false;
        return m_cache;
    }
    if (!same)
        m_cache = Bitmap::create(pw, ph, scale); // cleared already
    cairo_t* cr = cairo_create(m_cache.surface());
    if (same) {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_scale(cr, scale, scale);
    // Drawing whole also records the content, so a later partial redraw has something to replay.
    m_recordContent = true;
    drawChrome(cr, scale);
    m_recordContent = false;
    // Kept so that redrawDamage can tell when the shown title changed.
    m_drawnTitle = shownTitle();
    cairo_destroy(cr);
    cairo_surface_flush(m_cache.surface());
    m_cacheScale = scale;
    m_dirty = false;
    m_contentDirty = false;
    return m_cache;
}

// Draws again only where the content changed since the kept picture, when
// the content can say where. False: the picture must be drawn whole.
bool Window::redrawDamage(double scale)
{
    // Partial drawing is refused under any content scale or running content-scale animation, after
    // a change in backdrop activity, after a title change, or when the host cannot report damage.
    if (!m_host || contentScale() != 1)
        return false;
    for (const auto& k : m_animations->scales)
        if (!k.animation.timing.isFinished(base::toSeconds(m_platform.clock.uptime() - k.start)))
            return false;
    // Material fills keep masks of the whole picture, drawn as the screen
    // places it: such a picture is drawn again whole, unless nothing changed.
    const MaterialRecord* materials = materialRecord(m_cache.surface());
    if (materials && materials->backdrop != materialBackdropActive())
        return false;
    // The title bar shows the content's navigation title.
    if (shownTitle() != m_drawnTitle)
        return false;
    auto damage = m_host->damage();
    if (!damage)
        return false;
    // Pictures with material regions take no partial drawing: they are reused only when nothing is
    // damaged or uncovered.
    if (materials && !materials->regions.empty())
        return damage->empty() && m_host->uncovered({}).empty();
    const Rect content = contentLayoutRect();
    platform::Rect f = topLeftFrame();
    const Rect bounds(0, 0, f.width, f.height);
    std::vector<Rect> drawn;
    // Areas are sorted by top edge, and each one joins the previous merged area when it lies
    // within 8 points of it. More than 6 merged areas collapse into one union.
    auto redraw = [&](std::vector<Rect> areas) {
        // Overlapping areas drawn once; many scattered ones as their union.
        std::ranges::sort(areas, [](const Rect& a, const Rect& b) { return a.y < b.y; });
        std::vector<Rect> merged;
        for (const Rect& a : areas) {
            if (!merged.empty() && merged.back().insetBy(-8, -8).intersects(a))
                merged.back() = merged.back().united(a);
            else
                merged.push_back(a);
        }
        if (merged.size() > 6) {
            Rect all = merged.front();
            for (const Rect& a : merged)
                all = all.united(a);
            merged = {all};
        }
        for (const Rect& a : merged) {
            // Damage is content-local: it is moved into window coordinates and clipped to the
            // window.
            const Rect w = a.offsetBy(content.x, content.y).intersection(bounds);
            if (w.isEmpty())
                continue;
            // Whole device pixels, so that what is drawn matches a whole drawing.
            const double x0 = std::floor(w.x * scale), y0 = std::floor(w.y * scale);
            const double x1 = std::ceil(w.maxX() * scale), y1 = std::ceil(w.maxY() * scale);
            const Rect px(x0 / scale, y0 / scale, (x1 - x0) / scale, (y1 - y0) / scale);
            // The area is cleared and drawn again with drawChrome under a clip, so background,
            // content and title bar all match a whole drawing there; the content replays only
            // m_contentArea.
            clearPixels(m_cache, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
            cairo_t* cr = cairo_create(m_cache.surface());
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_clip(cr);
            cairo_scale(cr, scale, scale);
            m_recordContent = true;
            m_contentArea = px.offsetBy(-content.x, -content.y);
            drawChrome(cr, scale);
            m_contentArea.reset();
            m_recordContent = false;
            cairo_destroy(cr);
            drawn.push_back(px.offsetBy(-content.x, -content.y));
        }
    };
    redraw(*damage);
    // The host is told what was drawn and may name further areas that are now uncovered; those get
    // a second pass.
    if (auto more = m_host->uncovered(drawn); !more.empty())
        redraw(std::move(more));
    cairo_surface_flush(m_cache.surface());
    // Read once per process; when set, each partial result is compared with a whole drawing,
    // channel by channel with a tolerance of 2, and any difference is printed as a pixel box
    // before aborting.
    static const bool check = std::getenv("IRVO_CHECK_DAMAGE") != nullptr;
    // (Under a clock that runs, what moves has moved on by the second drawing.)
    if (check && !m_host->isAnimating()) {
        // What a whole drawing gives, pixel for pixel.
        Bitmap full = Bitmap::create(m_cache.pixelWidth(), m_cache.pixelHeight(), scale);
        cairo_t* cr = cairo_create(full.surface());
        cairo_scale(cr, scale, scale);
        drawChrome(cr, scale);
        cairo_destroy(cr);
        cairo_surface_flush(full.surface());
        const auto* a = cairo_image_surface_get_data(m_cache.surface());
        const auto* b = cairo_image_surface_get_data(full.surface());
        const int stride = cairo_image_surface_get_stride(full.surface());
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int y = 0; y < full.pixelHeight(); ++y) {
            const auto* ra = reinterpret_cast<const uint32_t*>(a + size_t(y) * size_t(stride));
            const auto* rb = reinterpret_cast<const uint32_t*>(b + size_t(y) * size_t(stride));
            for (int x = 0; x < full.pixelWidth(); ++x) {
                const uint32_t pa = ra[x], pb = rb[x];
                bool near = true;
                for (int c = 0; c < 32; c += 8)
                    near = near && std::abs(int((pa >> c) & 255) - int((pb >> c) & 255)) <= 2;
                if (!near) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
            }
        }
        if (x1 >= 0) {
            std::fprintf(
                stderr, "irvo: window %u \"%s\": a partial drawing differs from a whole one in %d,%d %dx%d px\n",
                m_number, m_platform.windowServer.params(m_number).title.c_str(), x0, y0, x1 - x0 + 1, y1 - y0 + 1);
            std::abort();
        }
    }
    return true;
}

void Window::drawChrome(cairo_t* cr, double scale)
{
    // Draws in order: background, content (clipped and scaled), title bar with title and toolbar,
    // traffic lights, and finally the outline, outside the clip.
    platform::Rect f = topLeftFrame();
    const Rect bounds(0, 0, f.width, f.height);
    const ColorScheme scheme = effectiveScheme();
    const bool titled = isTitled();
    const double radius = titled ? m_options.cornerRadius : 0;
    const bool key = isKeyWindow();
    cairo_save(cr);
    // Untitled windows with a content radius are clipped to that rounded shape; titled ones are
    // clipped to the window's rounded rectangle.
    if (!titled && m_contentCornerRadius > 0) {
        tracePath(cr, Path().addRoundedRect(bounds, m_contentCornerRadius, true));
        cairo_clip(cr);
    }
    if (titled) {
        chrome::roundedRect(cr, bounds, radius);
        cairo_clip(cr);
        Color bg = chrome::windowBackground(scheme);
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
        cairo_paint(cr);
    } else if (m_options.backgroundColor.a > 0) {
        Color bg = m_options.backgroundColor.resolved(scheme);
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
        cairo_paint(cr);
    }
    // Content, with its layer transform.
    const Rect content = contentLayoutRect();
    if (m_host) {
        cairo_save(cr);
        cairo_rectangle(cr, content.x, content.y, content.width, content.height);
        cairo_clip(cr);
        cairo_translate(cr, content.x, content.y);
        double s = contentScale();
        if (s != 1) {
            // The scale anchor is that of the newest keyed animation, finished or not, and
            // otherwise the model anchor.
            Point a = m_animations->modelAnchor.in(Rect(0, 0, content.width, content.height));
            for (auto it = m_animations->scales.rbegin(); it != m_animations->scales.rend(); ++it) {
                a = it->animation.anchor.in(Rect(0, 0, content.width, content.height));
                break;
            }
            cairo_translate(cr, a.x, a.y);
            cairo_scale(cr, s, s);
            cairo_translate(cr, -a.x, -a.y);
        }
        // Recording is on while snapshot or redrawDamage draws; m_contentArea limits the replay to
        // a damaged area, and is empty for a whole drawing.
        if (m_recordContent)
            m_host->drawRecorded(cr, scale, m_contentArea);
        else
            m_host->draw(cr, scale);
        cairo_restore(cr);
    }
    if (titled) {
        const double th = titlebarHeight();
        if (th > 0) {
            // A unified toolbar uses the window background while key and the inactive title-bar
            // colour otherwise.
            Color bar = m_options.titlebar == TitlebarStyle::unifiedToolbar ? chrome::windowBackground(scheme)
                                                                            : chrome::titlebarBackground(scheme, key);
            if (m_options.titlebar == TitlebarStyle::unifiedToolbar && !key)
                bar = chrome::titlebarBackground(scheme, false);
            cairo_rectangle(cr, 0, 0, f.width, th);
            cairo_set_source_rgba(cr, bar.r, bar.g, bar.b, 1);
            cairo_fill(cr);
            Color line = chrome::separator(scheme);
            cairo_rectangle(cr, 0, th - 1, f.width, 1);
            cairo_set_source_rgba(cr, line.r, line.g, line.b, line.a);
            cairo_fill(cr);
            Color text = chrome::titleText(scheme, key);
            if (m_options.titlebar == TitlebarStyle::unifiedToolbar) {
                chrome::drawLabel(
                    cr, shownTitle(), toolbarLeading(), th / 2, Font::system(15, FontWeight::bold), text,
                    std::max(0.0, f.width / 2 - toolbarLeading()));
                drawToolbar(cr, scale);
            } else {
                chrome::drawLabel(
                    cr, m_options.title, f.width / 2, th / 2, Font::system(13, FontWeight::semibold), text,
                    std::max(0.0, f.width - 160), true);
            }
        }
        // Without buttons this returns early, restoring the outer save before stroking the
        // outline.
        if (!m_options.showsTitlebarButtons) {
            cairo_restore(cr);
            chrome::strokeWindowOutline(cr, bounds, radius, scheme);
            return;
        }
        chrome::ButtonsLook look;
        look.active = key;
        look.hover = m_hoverButtons;
        // -1 means no pressed look: either nothing is pressed or the pointer has left the pressed
        // button.
        look.pressed = m_pressedButton && m_buttonPressInside ? int(*m_pressedButton) : -1;
        look.closeEnabled = m_options.styleMask & WindowStyle::closable;
        look.miniaturizeEnabled = m_options.styleMask & WindowStyle::miniaturizable;
        // Zoom is enabled by the resizable style, not by a style of its own.
        look.zoomEnabled = m_options.styleMask & WindowStyle::resizable;
        Rect close = buttonFrame(TitlebarButton::close);
        chrome::drawTrafficLights(cr, close.center(), look, scheme);
    }
    cairo_restore(cr);
    if (titled)
        chrome::strokeWindowOutline(cr, bounds, radius, scheme);
}

} // namespace irvo::ui
