#pragma once

#include "windows/WindowInfo.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Panel;
}

namespace irvo {

class LiveWindowLayerView;
class WindowCatalog;

// A live, full-size view of one window exactly where it lies, over a dimmed,
// click-through overlay covering that window's screen; below the Dock and
// the Dock preview panel. Main thread only.
class WindowPeek {
public:
    WindowPeek(platform::Platform& platform, WindowCatalog& catalog, std::shared_ptr<LiveWindowLayerView> liveView);
    ~WindowPeek();

    // Shows `window` (the same window again changes nothing); a minimized
    // window, or one without a frame on a screen, hides the peek instead.
    void show(const WindowInfo& window, std::optional<WindowImage> placeholder);
    void hide(bool animated);

    std::optional<uint32_t> current() const { return m_current; }
    ui::Panel* panel() const { return m_panel.get(); }
    LiveWindowLayerView& liveView() const { return *m_liveView; }
    // Where the live picture lies in the overlay (top-left, overlay points).
    platform::Rect liveFrame() const { return m_liveFrame; }

    // What the overlay draws (the window's place and last picture).
    struct Content;

    static constexpr int32_t level = 4;
    static constexpr double dimming = 0.25;
    static constexpr double liveAlpha = 0.88;

private:
    void makePanel();

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    std::shared_ptr<LiveWindowLayerView> m_liveView;
    std::unique_ptr<ui::Panel> m_panel;
    std::optional<uint32_t> m_current;
    platform::Rect m_liveFrame;
    std::shared_ptr<Content> m_content;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Lets the app set the pointer's shape while another app is frontmost: turns
// on the window-server connection's "SetsCursorInBackground" property, once
// per process; missing private calls leave it off for good.
namespace BackgroundCursor {
    void enable(platform::Platform& platform);
    bool isEnabled();
    // Tests start each simulated Mac afresh.
    void resetForTesting();
}

} // namespace irvo
