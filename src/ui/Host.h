#pragma once

#include "base/RunLoop.h"
#include "base/Signal.h"
#include "ui/Canvas.h"
#include "ui/Inspect.h"
#include "ui/View.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::ui {

struct HostOptions {
    base::RunLoop* loop = nullptr; // default: the main loop
    ColorScheme colorScheme = ColorScheme::light;
    Size size {800, 600};
    bool visible = true; // appear handlers run when visible
    Environment environment {}; // objects and values the whole tree sees
};

// Owns a view tree: builds it, rebuilds the components whose reads changed (once
// per loop turn), lays it out in its size, draws it and routes pointer and key
// input to its nodes. A window or panel hosts one; tests host views directly.
// Main thread only.
class Host {
public:
    explicit Host(View root, HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void setRoot(View root);
    void setSize(Size size);
    Size size() const;
    void setColorScheme(ColorScheme scheme);
    ColorScheme colorScheme() const;
    // Showing runs the tree's appear handlers, hiding its disappear handlers.
    // While hidden, changes wait to be rebuilt and laid out until the host is
    // shown, drawn, sized or updated explicitly.
    void setVisible(bool visible);
    bool isVisible() const;
    base::RunLoop& loop() const;

    // Rebuilds what changed and lays out now (otherwise done on the next loop turn).
    void update();
    bool needsUpdate() const;
    // The root's size for a proposal (a panel sizing to its content).
    Size sizeThatFits(const Proposal& proposal);

    // Draws the tree as it shows at the clock's current time, in points.
    void draw(cairo_t* cr, double scale = 1);
    // For the owner of a kept picture (a window): draws the whole tree, or
    // within `area` only, recording what each view touched. `damage` then
    // says where the tree changed since the last recorded drawing (nothing
    // when it did not; none: draw it whole), and after a partial drawing
    // `uncovered` where what changed went beyond the areas drawn.
    void drawRecorded(cairo_t* cr, double scale, std::optional<Rect> area = {});
    std::optional<std::vector<Rect>> damage();
    std::vector<Rect> uncovered(const std::vector<Rect>& drawn);
    // On the window background, or on transparency when `opaque` is false.
    Bitmap render(double scale = 1, bool opaque = true);
    bool writePNG(const std::filesystem::path& path, double scale = 1);
    // Whether animations or timelines still change the picture.
    bool isAnimating() const;
    // Emitted (at most once per loop turn) when the picture changed.
    base::Signal<>& needsDisplay();

    // Pointer input, in points. `clickCount` comes from the window system when
    // known; otherwise the host counts clicks itself.
    void pointerDown(Point p, bool secondaryButton = false);
    void pointerMoved(Point p);
    void pointerUp(Point p);
    void pointerExited();
    void scrollWheel(Point p, double dx, double dy);
    // Returns whether a view handled the key.
    bool keyDown(const KeyEvent& key);
    void insertText(const std::string& text);

    // Input conveniences for tests and scripts.
    void click(Point p);
    void doubleClick(Point p);
    void drag(Point from, Point to, int steps = 8);
    void hover(Point p);
    bool pressKey(const std::string& key, KeyModifiers modifiers = KeyModifiers::none);

    // Inspection.
    NodeRef root() const;
    NodeRef find(const Query& q) const;
    std::vector<NodeRef> findAll(const Query& q) const;
    NodeRef focused() const;
    NodeRef hitTest(Point p) const;
    std::vector<NodeRef> toolbarItems() const;
    // The first navigation title in the tree, else empty.
    std::string navigationTitle() const;
    // How many component bodies ran since the host was made (a test of rebuild scope).
    uint64_t bodyCount() const;
    // How many measures and placements were computed rather than kept (a test
    // of layout scope).
    uint64_t layoutCount() const;

    // A menu opened by a picker, a menu button or a context menu, drawn over the tree.
    bool isMenuOpen() const;
    std::vector<std::string> menuTitles() const;
    bool chooseMenuItem(const std::string& title);
    void closeMenu();

    struct Impl;
    Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// The kit's work across every host of the process (main thread): component
// and builder bodies run, measures and placements computed.
struct KitCounters {
    uint64_t bodies = 0;
    uint64_t layouts = 0;
};
KitCounters kitCounters();
// While set, told the type of each body that runs (a component's type name,
// or "geometry", "timeline", "scrollReader"): tests that look for rebuilds
// nothing asked for. Empty to stop.
void setBodyObserver(std::function<void(std::string_view)> observer);

// Renders a view to a bitmap at a size: a quick way to look at a page in a test.
Bitmap renderView(
    View view, Size size, ColorScheme scheme = ColorScheme::light, double scale = 1, Environment environment = {},
    bool opaque = true);

// Whether the Inter font is installed; checked once, with a message on stderr when
// it is missing (text then falls back to the default sans font).
bool interFontAvailable();

} // namespace irvo::ui
