#pragma once

#include "base/Signal.h"
#include "ui/Canvas.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace irvo::platform {
struct Platform;
struct Rect;
}

namespace irvo::ui {

// A rectangle of a screen's picture, in its pixels, origin top left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What a screen's picture changed by: `rects` (in the picture's pixels) cover
// every pixel that differs from the picture numbered `since` in the call;
// `serial` numbers the picture returned, and stays the same while nothing changed.
struct ScreenDamage {
    uint64_t serial = 0;
    std::vector<PixelRect> rects;
};

// What the last picture of a screen cost (a test of the damage tracking).
struct CompositeStats {
    // Windows painted (in part or whole), and windows left out as covered by opaque ones.
    int windowsDrawn = 0;
    int windowsCovered = 0;
    // Pixels painted anew (0 when nothing changed).
    int64_t pixelsDrawn = 0;
};

// Draws what each screen shows: the desktop wallpaper, every app's windows by
// level and order (the app's own windows from their hosts, the simulated apps'
// windows as generic Mac windows with their titles), and the menu bar (front
// app's name and menus on the left; status items, then the clock, on the right).
// Each screen's last picture is kept per scale, and only what changed since is
// painted again: a window whose picture, place and backdrop stayed the same
// costs nothing, and a window that opaque ones cover is not drawn. Main thread.
class Compositor {
public:
    explicit Compositor(platform::Platform& platform);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The whole screen `screenNumber` (ScreenInfo::number) at `scale` pixels
    // per point. The picture is the compositor's own and changes at the next
    // call for the same screen and scale unless the caller still holds it.
    Bitmap renderScreen(uint32_t screenNumber, double scale = 1);
    // The same, telling in `damage` what changed since the picture numbered
    // `since` (everything when that one is unknown, as 0 is).
    Bitmap renderScreen(uint32_t screenNumber, double scale, uint64_t since, ScreenDamage& damage);
    bool writePNG(uint32_t screenNumber, const std::filesystem::path& path, double scale = 1);
    // One window alone as the screen shows it (chrome and content, without
    // its shadow or what lies around it), stretched to exactly `pixelWidth` ×
    // `pixelHeight` pixels: what a screenshot of that window holds. Its
    // materials show the desktop beneath them, blurred. Empty for a window
    // that is gone or that nothing here draws.
    Bitmap renderWindow(uint32_t windowNumber, int pixelWidth, int pixelHeight);
    // The desktop picture of a screen alone, the part `source` (points, from
    // the screen's top left) stretched to `pixelWidth` × `pixelHeight`.
    Bitmap renderDesktop(uint32_t screenNumber, const platform::Rect& source, int pixelWidth, int pixelHeight);
    // Something on some screen changed (a window moved, a host redrew…), at most once per loop turn.
    base::Signal<>& needsDisplay();
    // How many times the blurred backdrop of a window's materials was computed
    // (it is kept while what lies beneath stays the same).
    uint64_t backdropBlurs() const;
    const CompositeStats& lastStats() const;
    // What the kept pictures hold, in bytes of pixels: the screens' (at every
    // scale kept), their desktops', and the simulated apps' windows' (with
    // how many), for tests of the bounds and the memory report. The apps'
    // windows are kept up to a count and a weight, the least recently drawn
    // going first.
    static constexpr size_t maxAppWindows = 16;
    static constexpr size_t maxAppWindowBytes = size_t(48) << 20;
    struct KeptPictures {
        size_t screens = 0;
        size_t desktops = 0;
        size_t appWindows = 0;
        size_t appWindowCount = 0;
        size_t ownWindows = 0; // the app's own windows' pictures
        size_t comparing = 0; // what tells which pixels of those pictures a redraw changed
        size_t backdrops = 0; // the blurred backdrops of those pictures' materials
    };
    KeptPictures keptPictures() const;
    // Off, every picture is painted whole, covered windows too: the reference
    // the damage tracking is checked against.
    void setDamageTracking(bool on);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace irvo::ui
