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
    // Something on some screen changed (a window moved, a host redrew…), at most once per loop turn.
    base::Signal<>& needsDisplay();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace irvo::ui
