/*
 * Shows content in a titled, unmovable window attached to a parent window. present builds the
 * window. dismiss takes it down and runs the dismissal callback once. takeDown detaches the window
 * and frees it either now or on the next loop turn. m_alive makes the content's dismiss closure a
 * no-op once the Sheet is gone.
 */
#include "appkit/Sheet.h"

namespace irvo::ui {

Sheet::Sheet(Window& parent)
    : m_parent(parent)
{
}

Sheet::~Sheet()
{
    *m_alive = false;
    // Frees the window now and skips onDismiss, since destruction does not count as a dismissal.
    takeDown(false);
}

void Sheet::present(View content, std::function<void()> onDismiss)
{
    // A sheet already shown is taken down without running its onDismiss, which is then replaced.
    takeDown(true);
    m_onDismiss = std::move(onDismiss);
    m_window = std::make_unique<Window>(
        m_parent.platform(),
        WindowOptions {
            .contentSize = {400, 300},
            .styleMask = WindowStyle::titled, // not closable: ⌘W leaves it alone, its buttons close it
            .titlebar = TitlebarStyle::hidden,
            .showsTitlebarButtons = false,
            .movable = false,
        });
    std::weak_ptr<bool> alive = m_alive;
    // alive expires when the Sheet is destroyed, so the closure never reaches a dead this.
    m_window->setContent(std::move(content).environment(dismissSheet, std::function<void()>([this, alive] {
                                                            if (!alive.expired())
                                                                dismiss();
                                                        })));
    m_window->sizeToFitContent();
    // The parent closing dismisses the sheet; takeDown drops this subscription.
    m_parentClosing = m_parent.willClose().connect([this] { dismiss(); });
    m_parent.beginSheet(*m_window);
}

void Sheet::dismiss()
{
    if (!m_window)
        return;
    takeDown(true);
    // exchange empties m_onDismiss before the call, so it runs at most once.
    if (auto done = std::exchange(m_onDismiss, {}))
        done();
}

void Sheet::takeDown(bool later)
{
    if (!m_window)
        return;
    m_parentClosing = {};
    if (m_parent.attachedSheet() == m_window.get())
        m_parent.endSheet();
    m_window->orderOut();
    if (!later) {
        m_window.reset();
        return;
    }
    // A dismissal may run inside the sheet's own event handling.
    std::shared_ptr<Window> going(std::move(m_window));
    // The posted empty task captures the last shared reference, so the window is freed with that
    // task rather than inside the current call.
    m_parent.platform().mainLoop.post([going] {});
}

} // namespace irvo::ui
