#pragma once

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "windows/DockPreviewModel.h"
#include "windows/HiddenPanelPictures.h"
#include "windows/WindowCatalog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::base {
class WorkItem;
}

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class EventMonitor;
class Panel;
}

namespace irvo {

class WindowPeek;

// Window previews on the Dock: resting on an app's Dock icon opens a panel
// of its windows beside the icon; resting on a card peeks at the window, a
// click brings it forward, the card's buttons close or minimize it. Off by
// default ("dockPreviews"); runs only with Accessibility and Screen
// Recording. One per app, made by the delegate. Main thread only.
class DockPreviews {
public:
    DockPreviews(platform::Platform& platform, WindowCatalog& catalog);
    ~DockPreviews();
    DockPreviews(const DockPreviews&) = delete;
    DockPreviews& operator=(const DockPreviews&) = delete;

    // Every assignment stores the value and starts or stops.
    bool isEnabled() const { return m_isEnabled.get(); }
    void setEnabled(bool enabled);

    // Installs the pointer monitors when both permissions are granted.
    void start();
    void stop();
    bool isRunning() const { return !m_monitors.empty(); }

    DockPreviewModel model;
    WindowPeek& peek() const { return *m_peek; }
    ui::Panel* panel() const { return m_panel.get(); }
    std::optional<int32_t> hoveredApp() const { return m_hoveredApp; }

    // A Dock icon: the app's process, its name and its frame (global, bottom-left).
    struct DockItem {
        int32_t pid = 0;
        std::string name;
        platform::Rect frame;
    };
    // The steps, for the monitors and tests.
    void mouseMoved();
    std::optional<DockItem> dockItem(platform::Point p);
    bool isNearDock(platform::Point p);
    std::string dockOrientation();
    void show(const DockItem& item);
    void hide(bool immediately);
    static platform::Size panelSize(int count);
    // How many pointer events were evaluated and how many hit tests ran.
    int evaluations() const { return m_evaluations; }
    int hitTests() const { return m_hitTests; }

    static constexpr const char* settingsKey = "dockPreviews";
    static constexpr double checkInterval = 0.04;
    static constexpr double nearDistance = 140;
    static constexpr double cornerRadius = 22;

private:
    void leave();
    void hoverChanged(const std::optional<WindowInfo>& window);
    void resizePanel();
    std::optional<platform::AXValue> attribute(platform::AXElement element, const std::string& name);
    void schedule(std::shared_ptr<base::WorkItem>& slot, double delay, std::function<void(DockPreviews&)> step);

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    base::Property<bool> m_isEnabled;
    std::unique_ptr<ui::Panel> m_panel;
    std::vector<std::unique_ptr<ui::EventMonitor>> m_monitors;
    double m_lastCheck = 0;
    std::optional<int32_t> m_hoveredApp;
    std::shared_ptr<base::WorkItem> m_showWork;
    std::shared_ptr<base::WorkItem> m_hideWork;
    std::shared_ptr<WindowCatalog::Cancellation> m_thumbnailTask;
    std::unique_ptr<WindowPeek> m_peek;
    std::shared_ptr<base::WorkItem> m_peekWork;
    HiddenPanelPictures m_hiddenPictures {model.thumbnails, m_panel, nullptr};
    int m_evaluations = 0;
    int m_hitTests = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Gives the Dock its auto-hide back when a paused auto-hide was left in the
// settings ("dockAutoHidePaused"), at launch and at quit.
namespace DockAutoHide {
    constexpr const char* pausedKey = "dockAutoHidePaused";
    void resume(platform::Platform& platform);
}

} // namespace irvo
