#pragma once

#include "base/Observation.h"

#include <memory>
#include <string>

namespace irvo::base {
class WorkItem;
}
namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Panel;
}

namespace irvo {

// What the keyboard card shows, and whether it is entering or leaving.
struct KeyboardHUDModel {
    base::Property<std::string> symbol {"capslock.fill"};
    base::Property<std::string> title;
    base::Property<bool> isShown {false};
    base::Property<bool> isLeaving {false};
};

// The keyboard card: a 290 × 64 card just under the menu bar at the top right
// of the main screen, in a larger transparent panel so that its entrance (a
// spring from 1.2× to 1×) is not clipped. It leaves 1.3 s after the last
// `show`, fading over 0.35 s; the panel is ordered out 0.4 s after the hide
// unless a `show` came in between. Main loop only.
class KeyboardHUD {
public:
    explicit KeyboardHUD(platform::Platform& platform);
    ~KeyboardHUD();
    KeyboardHUD(const KeyboardHUD&) = delete;
    KeyboardHUD& operator=(const KeyboardHUD&) = delete;

    // The one the app shows, made on first use on the installed app context.
    static KeyboardHUD& shared();

    void show(std::string symbol, std::string title);
    void hide();

    ui::Panel* panel() const { return m_panel.get(); }
    const KeyboardHUDModel& model() const { return *m_model; }

    static constexpr double cardWidth = 290, cardHeight = 64;
    static constexpr double panelWidth = 417, panelHeight = 123.2;
    static constexpr double hideDelay = 1.3, fadeOut = 0.35, orderOutDelay = 0.4;

private:
    void position(ui::Panel& panel);

    platform::Platform& m_platform;
    std::unique_ptr<KeyboardHUDModel> m_model; // outlives the panel whose view reads it
    std::shared_ptr<ui::Panel> m_panel;
    std::shared_ptr<base::WorkItem> m_hideWork;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
