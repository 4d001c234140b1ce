#pragma once

#include "platform/Accessibility.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace irvo::sim {

class SimAccessibility;
class SimAppWindows;
class SimScreens;
class SimWindowServer;
class SimWorkspace;

// Siri's overlay, as the notification-centre UI process
// ("com.apple.notificationcenterui") shows it: a transparent window on layer
// 21 over the main screen (its full width less 1 point, 90 % of its height)
// and, in Accessibility, that window as a system dialog holding the question
// field and one static text per line Siri shows. Changes post
// "AXWindowCreated", "AXLayoutChanged" and "AXUIElementDestroyed" to the
// process's observers. The process starts with the first `show`. Main thread.
class SimSiriOverlay {
public:
    static constexpr const char* bundleIdentifier = "com.apple.notificationcenterui";
    static constexpr int32_t layer = 21;

    SimSiriOverlay(
        SimWorkspace& workspace, SimWindowServer& windows, SimAppWindows& appWindows, SimAccessibility& accessibility,
        SimScreens& screens);

    // Starts the process (once); its pid.
    int32_t start();
    // Shows the overlay (again) with `texts`; already shown: only the texts change.
    void show(std::vector<std::string> texts);
    // Replaces the texts; shows the overlay first when it is hidden.
    void say(std::vector<std::string> texts);
    void hide();
    // The process ends and comes back under a new pid, the overlay hidden.
    int32_t restart();
    // Leaves the question field and Siri's name out of the dialog (a dialog that is not Siri's).
    void setHasField(bool hasField) { m_hasField = hasField; }

    int32_t pid() const { return m_pid; }
    bool isShown() const { return m_window.has_value(); }
    std::optional<uint32_t> window() const { return m_window; }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    void layOut(bool posting);

    SimWorkspace& m_workspace;
    SimWindowServer& m_windows;
    SimAppWindows& m_appWindows;
    SimAccessibility& m_accessibility;
    SimScreens& m_screens;
    int32_t m_pid = 0;
    bool m_hasField = true;
    std::optional<uint32_t> m_window;
    std::vector<std::string> m_texts;
    platform::AXElement m_group;
    platform::AXElement m_field;
    std::vector<platform::AXElement> m_textElements;
};

} // namespace irvo::sim
