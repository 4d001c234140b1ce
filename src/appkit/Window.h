#pragma once

#include "base/CacheSweep.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "platform/Geometry.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/WindowServer.h"
#include "ui/Animation.h"
#include "ui/Host.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace irvo::ui {

namespace appkit {
    struct State;
}

// Style mask bits, with the Mac's values.
namespace WindowStyle {
    constexpr uint32_t borderless = 0;
    constexpr uint32_t titled = 1 << 0;
    constexpr uint32_t closable = 1 << 1;
    constexpr uint32_t miniaturizable = 1 << 2;
    constexpr uint32_t resizable = 1 << 3;
    constexpr uint32_t nonactivatingPanel = 1 << 7;
    constexpr uint32_t fullSizeContentView = 1 << 15;
    constexpr uint32_t standard = titled | closable | miniaturizable | resizable;
}

// Collection behaviour bits, with the Mac's values.
namespace CollectionBehavior {
    constexpr uint64_t canJoinAllSpaces = 1 << 0;
    constexpr uint64_t moveToActiveSpace = 1 << 1;
    constexpr uint64_t managed = 1 << 2;
    constexpr uint64_t transient = 1 << 3;
    constexpr uint64_t stationary = 1 << 4;
    constexpr uint64_t participatesInCycle = 1 << 5;
    constexpr uint64_t ignoresCycle = 1 << 6;
    constexpr uint64_t fullScreenPrimary = 1 << 7;
    constexpr uint64_t fullScreenAuxiliary = 1 << 8;
}

// How a titled window draws its title bar.
enum class TitlebarStyle : uint8_t {
    standard, // 28 points, centred title
    unifiedToolbar, // 52 points, title and toolbar items in one bar
    hidden, // no bar: the content fills the window, the buttons float over it
};

struct WindowOptions {
    std::string title {};
    // The scene's identifier ("main"); windows opened by identifier carry it.
    std::string identifier {};
    platform::Size contentSize {480, 360};
    // Where the window goes, bottom-left global (AppKit); none: centred on the main screen.
    std::optional<platform::Point> origin {};
    uint32_t styleMask = WindowStyle::standard;
    TitlebarStyle titlebar = TitlebarStyle::standard;
    int32_t level = platform::WindowLevel::normal;
    bool canBecomeKey = true;
    bool canBecomeMain = true;
    bool opaque = true;
    bool hasShadow = true;
    // Borderless windows paint this behind the content (clear: nothing).
    Color backgroundColor = Color::windowBackground();
    double cornerRadius = 10; // titled windows
    bool showsTitlebarButtons = true; // alerts hide them
    bool ignoresMouseEvents = false;
    bool movable = true;
    bool movableByWindowBackground = false;
    // A first click into the inactive window acts at once (otherwise it only activates).
    bool acceptsFirstMouse = false;
    uint64_t collectionBehavior = 0;
    platform::Size minSize {120, 60};
    // None: follow the app's appearance (its own choice, else the system's).
    std::optional<ColorScheme> colorScheme {};
    // Sharing type none: screen capture leaves the window out.
    bool sharingNone = false;
};

// The properties one animation group changes, and how it runs.
struct WindowAnimation {
    std::optional<double> alpha {};
    std::optional<platform::Rect> frame {}; // bottom-left global
};

// A window of the app (NSWindow): a frame on the window server, a view tree in
// a `Host` as its content, a title bar with the close, minimise and zoom buttons
// when titled. Frames are global with a bottom-left origin (AppKit); the
// window server keeps them top-left. Input arrives from the window server: mouse
// events go to the title bar or the content, keys to the content while the
// window is key. Main thread only; destroy windows before the platform.
class Window {
public:
    Window(platform::Platform& platform, WindowOptions options = {});
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    platform::Platform& platform() const { return m_platform; }
    uint32_t windowNumber() const { return m_number; }
    const std::string& identifier() const { return m_options.identifier; }
    void setIdentifier(std::string identifier) { m_options.identifier = std::move(identifier); }
    uint32_t styleMask() const { return m_options.styleMask; }
    bool isTitled() const { return m_options.styleMask & WindowStyle::titled; }
    TitlebarStyle titlebarStyle() const { return m_options.titlebar; }

    // Content: the view tree shown below the title bar (or under it when hidden).
    void setContent(View root, Environment environment = {});
    Host* host() const { return m_host.get(); }
    // Sizes the window so that its content takes its ideal size (a window sized to its content).
    void sizeToFitContent();

    // Geometry, bottom-left global points.
    platform::Rect frame() const;
    void setFrame(platform::Rect frame, bool display = true);
    void setFrameOrigin(platform::Point origin);
    void setContentSize(platform::Size size);
    // The content's area in the window's own coordinates (top-left origin).
    Rect contentLayoutRect() const;
    double titlebarHeight() const;
    void center();
    // The screen holding most of the window; none when it is off every screen.
    std::optional<platform::ScreenInfo> screen() const;
    double backingScaleFactor() const;

    // Ordering and key status.
    void makeKeyAndOrderFront();
    void makeKey();
    void orderFront();
    // Orders front without activating the app (panels, HUDs, the island).
    void orderFrontRegardless();
    void orderOut();
    void orderBelow(uint32_t otherWindowNumber);
    bool isVisible() const;
    bool isKeyWindow() const;
    int32_t level() const;
    void setLevel(int32_t level);
    double alphaValue() const;
    void setAlphaValue(double alpha);
    bool ignoresMouseEvents() const;
    void setIgnoresMouseEvents(bool ignores);
    uint64_t collectionBehavior() const { return m_options.collectionBehavior; }
    void setCollectionBehavior(uint64_t behavior);
    bool hasShadow() const { return m_options.hasShadow; }
    void setHasShadow(bool hasShadow);
    // Shadows are drawn from the current shape at each composite: nothing to do.
    void invalidateShadow() { }
    // The content's layer of a window without a title bar: a corner radius with
    // continuous corners that also masks what the window draws (its background
    // and content) to the rounded shape, and shapes its shadow. 0: square.
    void setContentCornerRadius(double radius);
    double contentCornerRadius() const { return m_contentCornerRadius; }
    bool canBecomeKey() const { return m_options.canBecomeKey; }
    bool acceptsFirstMouse() const { return m_options.acceptsFirstMouse; }
    void setAcceptsFirstMouse(bool accepts) { m_options.acceptsFirstMouse = accepts; }

    // Title bar.
    const std::string& title() const { return m_options.title; }
    void setTitle(std::string title);
    // What the title bar shows: with a unified toolbar the content's
    // navigation title when it has one, else the title.
    std::string shownTitle() const;
    // The close button: asks `shouldClose`, then closes.
    void performClose();
    // Closes without asking: will-close is announced, the window is ordered out.
    void close();
    void miniaturize();
    void deminiaturize();
    bool isMiniaturized() const { return m_miniaturized; }
    // Toggles between the user's frame and the screen's visible frame.
    void zoom();
    bool isZoomed() const;

    // Animates the given properties from their present values, with the curve
    // and duration of `timing`, in the run loop's time. A new animation of a
    // property takes over from where the old one is; a direct set stops it.
    // `completion` runs on the main loop when the group's time is up, even if a
    // later change took over its properties.
    void animate(const WindowAnimation& changes, const Animation& timing, std::function<void()> completion = {});
    bool isAnimatingFrameOrAlpha() const;

    // A scale of the whole content about a point of it (unit coordinates), as a
    // layer transform: the panel zooms of the dropdown. Animations run by key;
    // one keyed animation replaces another; `removeContentAnimation` drops it.
    void setContentScale(double scale, UnitPoint anchor = UnitPoint::center());
    double contentScale() const; // as shown now
    struct ScaleAnimation {
        double from = 1;
        double to = 1;
        Animation timing = Animation::easeInOut(0.25);
        UnitPoint anchor = UnitPoint::center();
        // Keeps showing `to` after the end instead of the model scale.
        bool fillsForwards = false;
    };
    void addContentAnimation(const std::string& key, ScaleAnimation animation);
    void removeContentAnimation(const std::string& key);

    // Sheets: a window of the caller's attached below this one's title bar,
    // modal for this window (its content takes no clicks meanwhile) and key.
    // It moves with this window. `endSheet` takes it off.
    void beginSheet(Window& sheet);
    void endSheet();
    Window* attachedSheet() const { return m_sheet; }

    // Behaviour hooks (the window's delegate and subclass overrides).
    std::function<bool()> shouldClose {};
    // Escape that no view handled while the window is key (cancelOperation).
    std::function<void()> onCancel {};
    base::Signal<>& willClose() { return m_willClose; }
    base::Signal<>& didBecomeKey() { return m_didBecomeKey; }
    base::Signal<>& didResignKey() { return m_didResignKey; }
    base::Signal<>& didMove() { return m_didMove; }
    base::Signal<>& didResize() { return m_didResize; }

    // Input in the window's own coordinates (top-left of the frame), as the
    // window server delivers it; tests and the host may call it directly.
    virtual void handleEvent(const platform::Event& event);

    // Drawing: the whole window (chrome and content) at a scale, cached while
    // nothing changed. The compositor calls it.
    Bitmap snapshot(double scale);
    bool isAnimating() const;
    // The bytes of the picture the window keeps between frames (none while
    // it is off screen).
    size_t keptPictureBytes() const;

    // The buttons of the title bar, in window coordinates (for tests and scripts).
    enum class TitlebarButton : uint8_t {
        close,
        miniaturize,
        zoom,
    };
    Rect buttonFrame(TitlebarButton button) const;

protected:
    virtual void drawChrome(cairo_t* cr, double scale);
    void setNeedsDisplay();

private:
    class SurfaceImpl;
    struct Animations;
    void applyFrame(platform::Rect topLeft);
    platform::Rect topLeftFrame() const;
    void layoutHost();
    ColorScheme effectiveScheme() const;
    void followAppearance();
    void keyChanged();
    bool mouseInTitlebar(Point p) const;
    std::optional<TitlebarButton> buttonAt(Point p) const;
    void titlebarDown(const platform::Event& event, Point p);
    void routeKey(const platform::Event& event);
    void drawToolbar(cairo_t* cr, double scale);
    bool toolbarClick(Point p);
    void stepAnimations();
    double toolbarLeading() const;

    platform::Platform& m_platform;
    std::shared_ptr<appkit::State> m_state;
    WindowOptions m_options;
    uint32_t m_number = 0;
    std::unique_ptr<Host> m_host;
    base::Subscription m_hostDisplay;
    base::Subscription m_windowsChanged;
    base::Subscription m_appearance;
    std::unique_ptr<SurfaceImpl> m_surface;
    std::unique_ptr<Animations> m_animations;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Chrome state.
    bool m_wasKey = false;
    bool m_miniaturized = false;
    std::optional<platform::Rect> m_userFrame; // before zoom
    bool m_hoverButtons = false;
    std::optional<TitlebarButton> m_pressedButton;
    bool m_buttonPressInside = false;
    std::optional<platform::Point> m_dragStart; // global, of a title-bar drag
    platform::Rect m_dragFrame;
    bool m_contentPress = false;
    bool m_contentHover = false;
    bool m_closed = false;
    double m_contentCornerRadius = 0;
    Window* m_sheet = nullptr;
    base::Subscription m_sheetFollow;
    base::Duration m_lastTitlebarClick {-1};
    platform::Point m_lastTitlebarPoint;

    // Picture cache. Off screen it is kept for a quick return (a panel
    // shown again unchanged is not drawn again) until a sweep finds it unused.
    Bitmap m_cache;
    double m_cacheScale = 0;
    uint64_t m_cacheUsed = 0; // the cache epoch it was last shown in
    bool m_dirty = true; // the whole picture is stale
    bool m_contentDirty = false; // only what the content says changed
    // While drawing: the part of the content to draw (none: all), recorded
    // for the next partial drawing.
    std::optional<Rect> m_contentArea;
    bool m_recordContent = false;
    std::string m_drawnTitle;
    bool redrawDamage(double scale);

    base::Signal<> m_willClose;
    base::Signal<> m_didBecomeKey;
    base::Signal<> m_didResignKey;
    base::Signal<> m_didMove;
    base::Signal<> m_didResize;

    size_t dropPictureUnusedBefore(uint64_t epoch);
    base::CacheSweepRegistration m_cacheSweep {
        [this](uint64_t usedBefore) { return dropPictureUnusedBefore(usedBefore); }};
};

// The name of the in-app notification posted (on the default centre) when a
// window is about to close; its object is the `Window*`.
inline constexpr const char* windowWillCloseNotification = "NSWindowWillCloseNotification";

} // namespace irvo::ui
