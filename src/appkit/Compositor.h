#pragma once

#include "base/Signal.h"
#include "ui/Canvas.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {

// Draws what each screen shows: the desktop wallpaper, every app's windows by
// level and order (the app's own windows from their hosts, the simulated apps'
// windows as generic Mac windows with their titles), and the menu bar (front
// app's name and menus on the left; status items, then the clock, on the right).
class Compositor {
public:
    explicit Compositor(platform::Platform& platform);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // The whole screen `screenNumber` (ScreenInfo::number) at `scale` pixels per point.
    Bitmap renderScreen(uint32_t screenNumber, double scale = 1);
    bool writePNG(uint32_t screenNumber, const std::filesystem::path& path, double scale = 1);
    // One window alone as the screen shows it (chrome and content, without
    // its shadow or what lies around it), stretched to exactly `pixelWidth` ×
    // `pixelHeight` pixels: what a screenshot of that window holds. Empty for
    // a window that is gone or that nothing here draws.
    Bitmap renderWindow(uint32_t windowNumber, int pixelWidth, int pixelHeight);
    // Something on some screen changed (a window moved, a host redrew…), at most once per loop turn.
    base::Signal<>& needsDisplay();
    // How many times the blurred backdrop of a window's materials was computed
    // (it is kept while what lies beneath stays the same).
    uint64_t backdropBlurs() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace irvo::ui
