#pragma once

#include "appkit/Panel.h"
#include "base/Clock.h"
#include "base/Signal.h"
#include "menu/PanelState.h"
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Application;
class DisplayLink;
class EventMonitor;
class StatusItem;
}

namespace irvo {

// The dropdown: a borderless, non-activating panel that can become key, so
// that Escape reaches it. Escape calls `onCancel` (the controller closes).
class DropdownPanel : public ui::Panel {
public:
    explicit DropdownPanel(platform::Platform& platform);
};

// Carries the content's height from the panel's view tree to the controller.
// A change is reported on the next loop turn, never during a layout.
struct HeightSink {
    std::function<void(double)> onChange {};
    // Internal: the last height seen, and whether a report is on its way.
    double reported = -1;
    bool pending = false;
};

// The menu-bar icon ("waveform") and the dropdown panel under it. A click on
// the icon opens the panel with the dashboard, a second click closes it; so
// do Escape, a click in another app or in a normal window of this one, and
// the panel's own actions. The panel zooms and fades in and out, and its
// height follows its content with a 0.3-s animation while its top edge stays
// under the icon. The setting "showMenuBar" hides the icon. Opening and
// closing are announced (irvoPanelWillOpen, irvoPanelDidClose).
//
// Main thread only. The callbacks it installs hold it weakly; destroy it
// before the platform.
class StatusBarController : public std::enable_shared_from_this<StatusBarController> {
public:
    // `content` builds the panel's content; the controller adds `PanelState`
    // and `menuActions` to its environment. Call `start` once it is owned by
    // a shared pointer.
    StatusBarController(platform::Platform& platform, ui::Application& application, std::function<ui::View()> content);
    static std::shared_ptr<StatusBarController>
    make(platform::Platform& platform, ui::Application& application, std::function<ui::View()> content);
    ~StatusBarController();
    StatusBarController(const StatusBarController&) = delete;
    StatusBarController& operator=(const StatusBarController&) = delete;

    static constexpr double width = 340;
    static constexpr double minimumOpeningHeight = 120;
    static constexpr double reopenGuard = 0.4; // seconds after a close in which a click does not reopen
    static constexpr double fadeInDuration = 0.18;
    static constexpr double fadeOutDuration = 0.16;
    static constexpr double heightAnimationDuration = 0.3;
    static constexpr double cornerRadius = 22;

    // Shows the panel in `mode`; nothing when it is open, or when the item
    // has no button window or no screen to open on.
    void open(PanelMode mode);
    void close();
    // Opens in `mode` when closed; closes when open in `mode`; else switches.
    void toggle(PanelMode mode);
    void statusItemClicked();
    void contentHeightChanged(double height);
    void stepHeight(double now);
    void updateVisibility();

    // The panel's frame for content `height` under the item frame `below`
    // (bottom-left global): centred under it and kept 8 pt inside the screen.
    // None when no screen holds the item and there is no main screen.
    std::optional<platform::Rect> frame(double height, platform::Rect below) const;

    ui::StatusItem& statusItem() const { return *m_statusItem; }
    DropdownPanel& panel() const { return *m_panel; }
    PanelState& state() { return m_state; }
    bool isOpen() const { return m_isOpen; }
    double contentHeight() const { return m_contentHeight; }
    bool isAnimatingHeight() const { return m_heightAnimation.has_value(); }
    bool hasDisplayLink() const { return m_displayLink != nullptr; }

private:
    struct HeightAnimation {
        double from;
        double to;
        double top;
        double start; // media time
    };

    void start();
    void installMonitors();
    void removeMonitors();
    void stopHeightAnimation();
    std::optional<platform::Rect> itemFrame() const;

    platform::Platform& m_platform;
    ui::Application& m_application;
    PanelState m_state;
    std::shared_ptr<HeightSink> m_sink;
    std::unique_ptr<ui::StatusItem> m_statusItem;
    std::unique_ptr<DropdownPanel> m_panel;
    std::function<ui::View()> m_content; // until `start` hosts it
    double m_contentHeight = 0;
    std::optional<HeightAnimation> m_heightAnimation;
    std::unique_ptr<ui::DisplayLink> m_displayLink;
    bool m_isOpen = false;
    std::optional<base::Duration> m_lastClose; // uptime; none: never closed
    std::vector<std::unique_ptr<ui::EventMonitor>> m_monitors;
    std::optional<bool> m_appliedVisibility;
    base::Subscription m_defaultsObserver;
};

} // namespace irvo
