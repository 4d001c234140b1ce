#pragma once

#include "base/Observation.h"

#include <memory>
#include <string>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Panel;
class StatusItem;
}

namespace irvo::host {

// What the app shows in the menu bar until its own menu-bar controller
// exists: a status item whose click opens a small panel below it with a text
// field, and closes it again (so does Escape). It gives the window, the tour
// and the end-to-end tests something of the app's to click and type into.
// Main thread; destroy before the platform.
class StandInItem {
public:
    explicit StandInItem(platform::Platform& platform);
    ~StandInItem();
    StandInItem(const StandInItem&) = delete;
    StandInItem& operator=(const StandInItem&) = delete;

    ui::StatusItem& item() { return *m_item; }
    ui::Panel& panel() { return *m_panel; }
    bool isOpen() const { return m_open; }
    void toggle();
    // What the text field holds.
    const std::string& text() const { return m_text.peek(); }

private:
    void open();
    void close();

    platform::Platform& m_platform;
    base::Property<std::string> m_text;
    base::Property<bool> m_fieldFocused {false};
    std::unique_ptr<ui::StatusItem> m_item;
    std::unique_ptr<ui::Panel> m_panel;
    bool m_open = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo::host
