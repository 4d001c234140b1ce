/*
 * Keeps a transparent overlay window and its accessibility tree in step with a list of texts.
 * start launches the hosting process once. show creates the window on the main screen the first
 * time and later only lays it out again. layOut builds the group, the optional field and one
 * static text per line, then attaches them under the window element. hide and restart tear these
 * down and post the matching notifications. start clears the cached elements whenever it launches,
 * because they belong to the old pid.
 */
#include "sim/SimSiriOverlay.h"

#include "platform/Screens.h"
#include "sim/SimAccessibility.h"
#include "sim/SimAppWindows.h"
#include "sim/SimScreens.h"
#include "sim/SimWindowServer.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

using platform::AXElement;

SimSiriOverlay::SimSiriOverlay(
    SimWorkspace& workspace, SimWindowServer& windows, SimAppWindows& appWindows, SimAccessibility& accessibility,
    SimScreens& screens)
    : m_workspace(workspace)
    , m_windows(windows)
    , m_appWindows(appWindows)
    , m_accessibility(accessibility)
    , m_screens(screens)
{
}

int32_t SimSiriOverlay::start()
{
    // A pid the workspace no longer knows counts as gone, so a terminated process is launched
    // again.
    if (m_pid && m_workspace.process(m_pid))
        return m_pid;
    SimWorkspace::ProcessSpec spec;
    spec.bundleIdentifier = bundleIdentifier;
    spec.name = "Notification Center";
    spec.bundlePath = "/System/Library/CoreServices/NotificationCenter.app";
    spec.activationPolicy = platform::ActivationPolicy::prohibited;
    m_workspace.setAnnouncing(false);
    m_pid = m_workspace.launch(spec);
    m_workspace.setAnnouncing(true);
    m_group = {};
    m_field = {};
    m_textElements.clear();
    return m_pid;
}

void SimSiriOverlay::show(std::vector<std::string> texts)
{
    start();
    m_texts = std::move(texts);
    if (m_window) {
        layOut(true);
        return;
    }
    const auto screens = m_screens.screens();
    auto main = m_screens.mainScreen();
    // Without a main screen no window is made, though the texts are already stored.
    if (!main)
        return;
    // The frame is converted to top-left coordinates across all screens. For example, a 1512 × 982
    // main screen yields a 1511 × 883.8 window.
    const auto frame = platform::toTopLeft(main->frame, screens);
    const uint32_t number
        = m_windows.addAppWindow(m_pid, "", platform::Rect(frame.x, frame.y, frame.width - 1, frame.height * 0.9));
    m_windows.setLevel(number, layer);
    // Nothing of it is drawn here, and clicks go through to what lies below.
    m_windows.setAlpha(number, 0);
    m_windows.setIgnoresMouseEvents(number, true);
    m_appWindows.setSubrole(number, "AXSystemDialog");
    m_appWindows.setHasCloseButton(number, false);
    m_window = number;
    layOut(false);
    // Posted after layOut, so observers find the children already attached.
    m_accessibility.postNotification(m_pid, m_accessibility.elementOfWindow(number), "AXWindowCreated");
}

void SimSiriOverlay::say(std::vector<std::string> texts) { show(std::move(texts)); }

void SimSiriOverlay::hide()
{
    if (!m_window)
        return;
    const AXElement element = m_accessibility.elementOfWindow(*m_window);
    // Children are detached before the window is destroyed. The destroyed notification uses the
    // element captured beforehand.
    m_accessibility.setChildren(element, {});
    m_windows.destroyWindow(*m_window);
    m_window.reset();
    m_accessibility.postNotification(m_pid, element, "AXUIElementDestroyed");
}

int32_t SimSiriOverlay::restart()
{
    hide();
    if (m_pid)
        m_workspace.terminate(m_pid);
    m_pid = 0;
    return start();
}

void SimSiriOverlay::layOut(bool posting)
{
    if (!m_window)
        return;
    auto& ax = m_accessibility;
    if (!m_group.id) {
        m_group = ax.addElement(m_pid, {{"AXRole", std::string("AXGroup")}});
        m_field = ax.addElement(
            m_pid,
            {{"AXRole", std::string("AXTextField")},
             {"AXPlaceholderValue", std::string("Siri'ye sor")},
             {"AXValue", std::string()}});
    }
    // Text elements are only ever added; when there are fewer texts, the extra elements remain but
    // are left out of the children.
    while (m_textElements.size() < m_texts.size())
        m_textElements.push_back(ax.addElement(m_pid, {{"AXRole", std::string("AXStaticText")}}));
    ax.setAttribute(m_group, "AXIdentifier", std::string(m_hasField ? "SiriUI" : "NotificationBanner"));
    std::vector<AXElement> children;
    if (m_hasField)
        children.push_back(m_field);
    for (size_t i = 0; i < m_texts.size(); ++i) {
        ax.setAttribute(m_textElements[i], "AXValue", m_texts[i]);
        children.push_back(m_textElements[i]);
    }
    ax.setChildren(m_group, children);
    const AXElement window = ax.elementOfWindow(*m_window);
    ax.setChildren(window, {m_group});
    if (posting)
        ax.postNotification(m_pid, window, "AXLayoutChanged");
}

} // namespace irvo::sim
