#pragma once

#include "appkit/Window.h"

namespace irvo::ui {

struct PanelOptions {
    platform::Size contentSize {0, 0};
    std::optional<platform::Point> origin {}; // bottom-left global; none: centred
    uint32_t styleMask = WindowStyle::nonactivatingPanel;
    int32_t level = platform::WindowLevel::floating;
    bool canBecomeKey = false;
    bool canBecomeMain = false;
    bool opaque = false;
    bool hasShadow = false;
    Color backgroundColor = Color::clear();
    bool ignoresMouseEvents = false;
    bool movable = false;
    bool acceptsFirstMouse = false;
    uint64_t collectionBehavior = 0;
    std::optional<ColorScheme> colorScheme {};
};

// A panel (NSPanel): by default borderless, non-activating (clicking it
// does not make the app active), not opaque, without a shadow, at the floating
// level. Its content is a view tree like any window's; it fades and moves
// with `animate`, and Escape while it is key calls `onCancel`. Main thread only.
class Panel : public Window {
public:
    Panel(platform::Platform& platform, PanelOptions options = {});

    bool isFloatingPanel() const { return level() >= platform::WindowLevel::floating; }
    void setFloatingPanel(bool floating)
    {
        setLevel(floating ? platform::WindowLevel::floating : platform::WindowLevel::normal);
    }
    bool isNonactivating() const { return styleMask() & WindowStyle::nonactivatingPanel; }

    // Fades the alpha to `alpha` over `duration` seconds (the common panel animation).
    void fade(
        double alpha, double duration, std::function<void()> completion = {},
        Animation::Curve curve = Animation::Curve::easeInOut);
};

} // namespace irvo::ui
