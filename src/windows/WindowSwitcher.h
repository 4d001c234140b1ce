#pragma once

#include "platform/EventSystem.h"
#include "platform/Geometry.h"
#include "windows/HiddenPanelPictures.h"
#include "windows/SwitcherModel.h"
#include "windows/WindowCatalog.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace irvo::base {
class WorkItem;
}

namespace irvo::platform {
struct Platform;
struct ScreenInfo;
}

namespace irvo::ui {
class Panel;
}

namespace irvo {

// Command-Tab between windows: the first handler of the keyboard tap. The
// key down starts an activation and the list is loaded on the next turn of
// the main loop with the second window selected; further Tabs, Shift-Tabs and
// the arrows move the selection, typing filters, and releasing Command (while
// not filtering) focuses the selected window. 0.12 s after the list is loaded
// a panel of live cards appears unless the switch is already done. Main
// thread only; make it with `make`, deferred steps hold it weakly.
class WindowSwitcher : public std::enable_shared_from_this<WindowSwitcher> {
public:
    // Whether the shortcut centre still exists and has the switch-windows
    // shortcut on.
    using ShortcutCheck = std::function<bool()>;

    WindowSwitcher(platform::Platform& platform, WindowCatalog& catalog, ShortcutCheck shortcuts);
    ~WindowSwitcher();
    static std::shared_ptr<WindowSwitcher>
    make(platform::Platform& platform, WindowCatalog& catalog, ShortcutCheck shortcuts);

    SwitcherModel model;

    // The keyboard tap's handler: true swallows the event.
    bool handle(platform::EventType type, platform::Event& event);
    void begin(bool backward);
    void load();
    void show();
    void hide();
    void commit();
    void move(int step);
    void remove(const WindowInfo& window);
    void layout(bool animated);
    // Runs `step` on the next turn of the main loop if the switcher still exists.
    void later(std::function<void(WindowSwitcher&)> step);

    // The grid's columns for `count` cards with the main screen's visible
    // width (1200 points of room without a main screen).
    static int columns(int count, std::optional<double> mainVisibleWidth);
    int columns(int count) const;
    static platform::Size panelSize(int count, bool searching, std::optional<double> mainVisibleWidth);
    // The cards, [first, last) of `count`, that lie on the screen when the
    // panel for them is placed: a panel taller than the screen shows only
    // its middle rows.
    std::pair<int, int> shownCards(int count, bool searching) const;

    bool isActive() const { return m_isActive; }
    bool isSearching() const { return m_isSearching; }
    int pendingMoves() const { return m_pendingMoves; }
    ui::Panel* panel() const { return m_panel.get(); }

    static constexpr double showDelay = 0.12;
    static constexpr double thumbnailSize = 220;
    static constexpr double cornerRadius = 26;
    static constexpr const char* thumbnailsKey = "switcherThumbnails";

private:
    std::optional<double> mainVisibleWidth() const;
    // The frame for `count` cards centred on the screen under the pointer,
    // and that screen. `layout` cuts it to the screen: what lies beyond
    // would never show, and a window of thousands of points costs its pixels.
    std::pair<platform::Rect, std::optional<platform::ScreenInfo>> panelFrame(int count, bool searching) const;
    bool permitted() const;
    // Captures the shown cards' windows not asked for yet in this activation.
    void requestThumbnails();
    // Pictures reported within one loop turn are applied together, so that
    // the cards they belong to rebuild once for all of them.
    void thumbnailArrived(uint32_t number, const WindowImage& image);
    void applyThumbnails();
    void typed(const std::string& characters);
    void deleteBackward();

    platform::Platform& m_platform;
    WindowCatalog& m_catalog;
    std::unique_ptr<ui::Panel> m_panel;
    std::vector<std::shared_ptr<WindowCatalog::Cancellation>> m_thumbnailTasks;
    std::unordered_set<uint32_t> m_requested;
    std::vector<std::pair<uint32_t, WindowImage>> m_arrived;
    bool m_isSearching = false;
    bool m_isActive = false;
    int m_pendingMoves = 0;
    std::shared_ptr<base::WorkItem> m_showWork;
    ShortcutCheck m_shortcuts;
    HiddenPanelPictures m_hiddenPictures {model.thumbnails, m_panel, [this] { return m_isActive; }};
};

} // namespace irvo
