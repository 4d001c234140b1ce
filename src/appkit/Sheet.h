#pragma once

#include "appkit/Window.h"
#include "ui/Environment.h"

#include <functional>
#include <memory>

namespace irvo::ui {

// The dismiss action a sheet's content reads to close its sheet; empty
// outside a sheet.
inline const EnvironmentKey<std::function<void()>> dismissSheet {};

// A sheet over a window: a window of its own without a title bar, sized to
// its content and attached below the parent's title bar while presented (see
// `Window::beginSheet`). The content closes it through `dismissSheet`; the
// parent closing takes it down too. The sheet window is let go on the next
// loop turn, as the dismissal may come from its own event. Main thread only;
// the parent outlives the sheet.
class Sheet {
public:
    explicit Sheet(Window& parent);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Shows `content` (a new window each time); `onDismiss` runs once when it
    // closes by any way but this object's destruction.
    void present(View content, std::function<void()> onDismiss = {});
    void dismiss();
    bool isPresented() const { return m_window != nullptr; }
    Window* window() const { return m_window.get(); }

private:
    void takeDown(bool later);

    Window& m_parent;
    std::unique_ptr<Window> m_window;
    std::function<void()> m_onDismiss;
    base::Subscription m_parentClosing;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo::ui
