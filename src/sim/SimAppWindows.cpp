/*
 * Keeps each simulated window's extra state (subrole, close button, toolbar, minimized, Space)
 * beside the window server and decides from it whether the window is ordered on screen. The
 * constructor hooks the server's click callback and the workspace's exit, hide and unhide signals.
 * Visibility changes funnel through updateScreen, which orders a window in or out only when its
 * wanted visibility differs from the server's. Windows without an entry read the Extra defaults.
 */
#include "sim/SimAppWindows.h"

#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

SimAppWindows::SimAppWindows(SimWindowServer& windows, SimWorkspace& workspace)
    : m_windows(windows)
{
    // Closes only when both press and release land inside the button. Pressing it and dragging off
    // before release leaves the window open.
    m_windows.onAppWindowClick = [this](uint32_t number, platform::Point down, platform::Point up) {
        const auto button = closeButtonFrame(m_windows.params(number).frame);
        // A press released outside the button cancels it, as on a Mac.
        if (hasCloseButton(number) && button.contains(down) && button.contains(up))
            close(number);
    };
    // An exiting process loses every window it owns, on screen or not.
    m_processExited = workspace.processExited().connect([this](int32_t pid) {
        for (const auto& w : m_windows.windowList(platform::WindowListOption::all))
            if (w.ownerPID == pid)
                close(w.number);
    });
    // Command-H takes the app's windows off screen.
    m_hiddenApp = workspace.didHideApplication().connect(
        [this](const platform::RunningApplication& app) { setHidden(app.processIdentifier, true); });
    m_unhidden = workspace.didUnhideApplication().connect(
        [this](const platform::RunningApplication& app) { setHidden(app.processIdentifier, false); });
}

void SimAppWindows::setSubrole(uint32_t number, std::string subrole) { m_extras[number].subrole = std::move(subrole); }

void SimAppWindows::setHasCloseButton(uint32_t number, bool hasCloseButton)
{
    m_extras[number].closeButton = hasCloseButton;
}

void SimAppWindows::setMinimized(uint32_t number, bool minimized)
{
    m_extras[number].minimized = minimized;
    updateScreen(number);
}

void SimAppWindows::moveToSpace(uint32_t number, uint64_t space)
{
    m_extras[number].space = space;
    updateScreen(number);
}

void SimAppWindows::setHidden(int32_t pid, bool hidden)
{
    if (hidden)
        m_hidden.insert(pid);
    else
        m_hidden.erase(pid);
    for (const auto& w : m_windows.windowList(platform::WindowListOption::all))
        if (w.ownerPID == pid)
            updateScreen(w.number);
}

void SimAppWindows::updateScreen(uint32_t number)
{
    // A window shows only when it is unminimized, on the current Space and its owner is not
    // hidden. Comparing with isOnscreen first means an already visible window is not reordered and
    // keeps its place.
    const bool shows
        = !isMinimized(number) && isOnCurrentSpace(number) && !m_hidden.contains(m_windows.ownerPID(number));
    if (shows == m_windows.isOnscreen(number))
        return;
    if (shows)
        m_windows.orderFront(number);
    else
        m_windows.orderOut(number);
}

std::string SimAppWindows::subrole(uint32_t number) const
{
    auto it = m_extras.find(number);
    return it == m_extras.end() ? Extra {}.subrole : it->second.subrole;
}

bool SimAppWindows::hasCloseButton(uint32_t number) const
{
    auto it = m_extras.find(number);
    // A window with no entry has a close button, matching Extra's default.
    return it == m_extras.end() || it->second.closeButton;
}

bool SimAppWindows::isMinimized(uint32_t number) const
{
    auto it = m_extras.find(number);
    return it != m_extras.end() && it->second.minimized;
}

uint64_t SimAppWindows::space(uint32_t number) const
{
    auto it = m_extras.find(number);
    return it == m_extras.end() ? Extra {}.space : it->second.space;
}

platform::Rect SimAppWindows::closeButtonFrame(platform::Rect windowFrame)
{
    return {windowFrame.x + 7, windowFrame.y + 8, 12, 12};
}

void SimAppWindows::raise(uint32_t number)
{
    // Unminimizing happens first, so a raised window stops being minimized even when it stays off
    // screen on another Space or in a hidden app.
    if (isMinimized(number))
        m_extras[number].minimized = false;
    if (!isOnCurrentSpace(number) || m_hidden.contains(m_windows.ownerPID(number)))
        return;
    m_windows.orderFront(number);
}

void SimAppWindows::close(uint32_t number)
{
    // The extras go before the window, so a later window with the same number starts from the
    // defaults.
    m_extras.erase(number);
    m_windows.destroyWindow(number);
}

std::optional<uint32_t> SimAppWindows::mainWindow(int32_t pid) const
{
    // Picks the app's first on-screen normal-level window in the server's list order. Minimized,
    // hidden and off-Space windows are never main.
    for (const auto& w : m_windows.windowList(platform::WindowListOption::onScreenOnly))
        if (w.ownerPID == pid && w.layer == platform::WindowLevel::normal)
            return w.number;
    return std::nullopt;
}

} // namespace irvo::sim
