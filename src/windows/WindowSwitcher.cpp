/*
 * Runs the window switcher from key events to a focused window. `handle` turns a plain Command-Tab
 * into `begin`, which clears the model and posts `load` for the next main-loop turn. `load` fills
 * `model` from the catalog, replays the moves made before the list existed, schedules the panel
 * after `showDelay` and asks for thumbnails of the cards that fit on screen. Later keys move the
 * selection or edit the query, and both `commit` and `hide` end the activation through `hide`,
 * which cancels the pending show and every thumbnail request. Deferred steps capture the switcher
 * weakly, and `panelFrame`, `shownCards`, `columns` and `panelSize` share one grid geometry of 200
 * × 170 cards with 12-point gaps.
 */
#include "windows/WindowSwitcher.h"

#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Screens.h"
#include "ui/Animation.h"
#include "windows/CardPanel.h"
#include "windows/SwitcherView.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace switcher_detail {
    namespace Key {
        constexpr uint16_t returnKey = 36;
        constexpr uint16_t tab = 48;
        constexpr uint16_t deleteKey = 51;
        constexpr uint16_t escape = 53;
        constexpr uint16_t keypadEnter = 76;
        constexpr uint16_t left = 123;
        constexpr uint16_t right = 124;
        constexpr uint16_t down = 125;
        constexpr uint16_t up = 126;
    }

    // Control characters (C0, DEL, C1) never reach the filter.
    bool hasControlCharacter(const std::string& text)
    {
        // Works on bytes, so a C1 character appears as the UTF-8 lead 0xC2 followed by 0x80–0x9F;
        // U+0085 is encoded C2 85 and is caught, while other multi-byte characters pass because
        // each of their bytes is at least 0x80.
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c == 0x7F)
                return true;
            if (c == 0xC2 && i + 1 < text.size()) {
                const auto next = static_cast<unsigned char>(text[i + 1]);
                if (next >= 0x80 && next <= 0x9F)
                    return true;
            }
        }
        return false;
    }

    // Drops the last character (a whole UTF-8 sequence).
    void dropLastCharacter(std::string& text)
    {
        if (text.empty())
            return;
        // Walks back over continuation bytes (10xxxxxx) to the lead byte and erases from there:
        // for "aé" (61 C3 A9), end goes 2 → 1 and leaves "a". A string made only of continuation
        // bytes stops at index 0 and is emptied.
        size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.erase(end);
    }
}

using namespace switcher_detail;

WindowSwitcher::WindowSwitcher(platform::Platform& platform, WindowCatalog& catalog, ShortcutCheck shortcuts)
    : m_platform(platform)
    , m_catalog(catalog)
    , m_shortcuts(std::move(shortcuts))
{
}

// Cancels the scheduled show and every outstanding thumbnail request before the switcher goes
// away.
WindowSwitcher::~WindowSwitcher()
{
    if (m_showWork)
        m_showWork->cancel();
    for (auto& task : m_thumbnailTasks)
        task->cancel();
}

// The model's callbacks capture a weak pointer, so the model stored inside the switcher does not
// keep its owner alive, and a callback arriving after destruction does nothing. Build through
// here: `load` and `later` use `weak_from_this`, which needs the switcher owned by a shared_ptr.
std::shared_ptr<WindowSwitcher>
WindowSwitcher::make(platform::Platform& platform, WindowCatalog& catalog, ShortcutCheck shortcuts)
{
    auto switcher = std::make_shared<WindowSwitcher>(platform, catalog, std::move(shortcuts));
    std::weak_ptr<WindowSwitcher> weak = switcher;
    switcher->model.onPick = [weak](int index) {
        auto self = weak.lock();
        if (!self)
            return;
        // The selection is set only when it differs; `commit` then reads it back from the model.
        if (self->model.selection.peek() != index)
            self->model.selection.set(index);
        self->commit();
    };
    // By value: the window may be an element of the list these change.
    switcher->model.onClose = [weak](WindowInfo window) {
        auto self = weak.lock();
        if (!self)
            return;
        // Closes the real window, then drops it from the list by id; `remove` may end the
        // activation when nothing is left.
        self->m_catalog.close(window);
        self->remove(window);
    };
    switcher->model.onMinimize = [weak](WindowInfo window) {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_catalog.minimize(window);
        // Only marks the entry minimized, so the card stays in the list; it is matched by
        // WindowInfo's equality, whereas `remove` matches by id.
        self->model.windows.modify([&window](std::vector<WindowInfo>& list) {
            auto it = std::find(list.begin(), list.end(), window);
            if (it != list.end())
                it->isMinimized = true;
        });
    };
    return switcher;
}

bool WindowSwitcher::permitted() const
{
    // Both screen capture and accessibility must be granted; the activation key and every `load`
    // check this.
    return m_platform.privacy.preflightScreenCaptureAccess() && m_platform.privacy.isProcessTrusted();
}

// ---- Keys ---------------------------------------------------------------------------

bool WindowSwitcher::handle(platform::EventType type, platform::Event& event)
{
    using platform::EventType;
    namespace Flags = platform::EventFlags;
    const uint16_t key = event.keyCode();
    const uint64_t flags = event.flags;
    // While inactive, only Command-Tab with no Control or alternate flag (Shift allowed) starts a
    // switch; everything else is passed on.
    if (!m_isActive) {
        if (type != EventType::keyDown || key != Key::tab || !(flags & Flags::command)
            || (flags & (Flags::control | Flags::alternate)))
            return false;
        // A missing check function counts as disabled. Shift at the start makes the first move go
        // backwards.
        if (!m_shortcuts || !m_shortcuts() || !permitted())
            return false;
        begin(flags & Flags::shift);
        return true;
    }
    switch (type) {
    case EventType::keyDown:
        break;
    // Key ups are swallowed while active, matching the swallowed key downs.
    case EventType::keyUp:
        return true;
    // Releasing Command commits on the next loop turn unless a filter is being typed; the flags
    // event itself is passed on.
    case EventType::flagsChanged:
        if (!(flags & Flags::command) && !m_isSearching)
            later([](WindowSwitcher& s) { s.commit(); });
        return false;
    default:
        return false;
    }
    switch (key) {
    case Key::returnKey:
    case Key::keypadEnter:
        // Deferred like the Command release, so the commit runs after this handler has returned.
        later([](WindowSwitcher& s) { s.commit(); });
        break;
    case Key::tab:
        move(flags & Flags::shift ? -1 : 1);
        break;
    case Key::deleteKey:
        deleteBackward();
        break;
    case Key::escape:
        hide();
        break;
    case Key::left:
        move(-1);
        break;
    case Key::right:
        move(1);
        break;
    // Up and down move by a whole row, the column count for the visible cards, and wrap through
    // `move`'s modulo.
    case Key::down:
        move(columns(model.visibleCount()));
        break;
    case Key::up:
        move(-columns(model.visibleCount()));
        break;
    default:
        // Any other key is treated as text for the filter; the event is swallowed even when
        // `typed` ignores it.
        typed(event.charactersIgnoringModifiers);
        break;
    }
    return true;
}

void WindowSwitcher::typed(const std::string& characters)
{
    // Empty text, or text holding any control character, leaves the query unchanged.
    if (characters.empty() || hasControlCharacter(characters))
        return;
    // Search mode stops the Command release from committing; the selection returns to the first
    // match and the panel is resized for the search row.
    m_isSearching = true;
    model.query.set(model.query.peek() + characters);
    model.selection.set(0);
    layout(true);
}

void WindowSwitcher::deleteBackward()
{
    // Works on a copy and writes it back; an empty query changes nothing. Search mode stays on
    // even when the query becomes empty.
    std::string query = model.query.peek();
    if (query.empty())
        return;
    dropLastCharacter(query);
    model.query.set(std::move(query));
    model.selection.set(0);
    layout(true);
}

// ---- Activation ---------------------------------------------------------------------

void WindowSwitcher::begin(bool backward)
{
    // The list stays empty until `load` runs on the next turn. The pending moves start at ±1, so
    // index 1 (or the last card, with Shift) ends up selected.
    m_isSearching = false;
    m_isActive = true;
    m_pendingMoves = backward ? -1 : 1;
    model.windows.set({});
    model.query.set({});
    later([](WindowSwitcher& s) { s.load(); });
}

void WindowSwitcher::load()
{
    // Runs once per activation: a non-empty list means it already ran. `commit` calls it too, so a
    // switch finished before the posted load still has a list.
    if (!m_isActive || !model.windows.peek().empty())
        return;
    if (!permitted()) {
        hide();
        return;
    }
    auto list = m_catalog.windows();
    if (list.empty()) {
        hide();
        return;
    }
    model.windows.set(list);
    model.query.set({});
    m_isSearching = false;

    // The setting defaults to on; with it off the cards get no cached pictures, no live captures
    // and `isLive` false.
    const bool thumbnailsOn = m_platform.defaults.boolValue(thumbnailsKey, true);
    model.thumbnails.set(
        thumbnailsOn ? m_catalog.cachedThumbnails().pictures(list) : std::map<uint32_t, WindowImage> {});

    model.selection.set(0);
    // Replays moves collected before the list existed: Command-Tab plus two more Tabs leave 3
    // pending and select index 3 mod n from 0.
    const int pending = std::exchange(m_pendingMoves, 0);
    move(pending);
    model.isLive.set(thumbnailsOn);
    // Must be set before `requestThumbnails`, which asks only for cards inside this range.
    model.shownCards.set(shownCards(int(list.size()), false));

    std::weak_ptr<WindowSwitcher> weak = weak_from_this();
    // Shows the panel after `showDelay` unless the switch has ended or the panel is already
    // visible, storing the pointer's position at that moment in `openedAt`.
    m_showWork = base::WorkItem::make([weak] {
        auto self = weak.lock();
        if (!self || !self->m_isActive || (self->m_panel && self->m_panel->isVisible()))
            return;
        self->model.openedAt.set(self->m_platform.screens.mouseLocation());
        self->show();
    });
    m_platform.mainLoop.postAfter(base::seconds(showDelay), m_showWork);

    // A new list starts a new request round: earlier captures are cancelled and every window may
    // be asked for again.
    for (auto& task : m_thumbnailTasks)
        task->cancel();
    m_thumbnailTasks.clear();
    m_requested.clear();
    m_arrived.clear();
    if (thumbnailsOn)
        requestThumbnails();
}

void WindowSwitcher::requestThumbnails()
{
    if (!m_isActive || !model.isLive.peek())
        return;
    // Off-screen cards are never built, so their windows are not captured.
    const auto visible = model.visible();
    // The range is clamped to the visible list, which may be shorter than when the range was
    // computed, and windows already asked for in this round are skipped; only `load` clears
    // `m_requested`.
    const auto [first, last] = model.shownCards.peek();
    std::vector<WindowInfo> wanted;
    for (int i = std::max(first, 0); i < std::min(last, int(visible.size())); ++i)
        if (m_requested.insert(visible[size_t(i)].id).second)
            wanted.push_back(visible[size_t(i)]);
    if (wanted.empty())
        return;
    std::weak_ptr<WindowSwitcher> weak = weak_from_this();
    // Each request's cancellation is kept so `hide`, `load` and the destructor can stop it; the
    // callback holds the switcher weakly.
    m_thumbnailTasks.push_back(
        m_catalog.thumbnails(wanted, thumbnailSize, [weak](uint32_t number, const WindowImage& image) {
            if (auto self = weak.lock())
                self->thumbnailArrived(number, image);
        }));
}

void WindowSwitcher::thumbnailArrived(uint32_t number, const WindowImage& image)
{
    // Only the first picture of a turn posts `applyThumbnails`; later ones in that turn join
    // `m_arrived` and are applied with it.
    const bool first = m_arrived.empty();
    m_arrived.emplace_back(number, image);
    if (first)
        later([](WindowSwitcher& s) { s.applyThumbnails(); });
}

void WindowSwitcher::applyThumbnails()
{
    // Emptying `m_arrived` here makes the next arriving picture post a new apply.
    auto batch = std::exchange(m_arrived, {});
    if (batch.empty())
        return;
    // A window that had a picture gets the new one as it is; a first picture
    // fades in.
    std::vector<std::pair<uint32_t, WindowImage>> fresh;
    bool replaced = false;
    const auto& known = model.thumbnails.peek();
    for (auto& entry : batch) {
        // Pictures for windows already in the map stay in `batch`; first pictures move into
        // `fresh`, and their emptied entries fail the `contains` check below because the map lacks
        // their number.
        if (known.contains(entry.first))
            replaced = true;
        else
            fresh.push_back(std::move(entry));
    }
    if (replaced)
        model.thumbnails.modify([&batch](auto& map) {
            for (auto& [number, image] : batch)
                if (image.pixels && map.contains(number))
                    map[number] = image;
        });
    if (!fresh.empty())
        ui::withAnimation(ui::Animation::easeOut(0.15), [&] {
            model.thumbnails.modify([&fresh](auto& map) {
                for (auto& [number, image] : fresh)
                    map[number] = image;
            });
        });
}

void WindowSwitcher::commit()
{
    // Loads first, so a Command release arriving before the posted `load` still focuses a window;
    // `load` may hide the switcher, hence the second check.
    if (!m_isActive)
        return;
    load();
    if (!m_isActive)
        return;
    const auto visible = model.visible();
    const int selection = model.selection.peek();
    // A selection outside the filtered list, such as with a query that matches nothing, ends the
    // switch without focusing anything.
    if (selection < 0 || selection >= int(visible.size())) {
        hide();
        return;
    }
    // The window is focused after `hide`, so the panel is ordered out before the chosen window
    // comes forward.
    const WindowInfo chosen = visible[size_t(selection)];
    hide();
    m_catalog.focus(chosen);
}

void WindowSwitcher::hide()
{
    // Undoes all of the activation's work: pending show, search mode, thumbnail requests and
    // undelivered pictures. `m_requested` is cleared by the next `load`.
    m_isActive = false;
    m_pendingMoves = 0;
    if (m_showWork) {
        m_showWork->cancel();
        m_showWork.reset();
    }
    m_isSearching = false;
    for (auto& task : m_thumbnailTasks)
        task->cancel();
    m_thumbnailTasks.clear();
    m_arrived.clear();
    m_hiddenPictures.hidden();
    if (m_panel)
        m_panel->orderOut();
    // An empty list is what lets the next `load` run.
    model.windows.set({});
}

void WindowSwitcher::move(int step)
{
    // Wraps in both directions: with n = 5, selection 0 and step −1, ((0 − 1) % 5 + 5) % 5 = 4.
    // With no visible cards, steps are saved only while the list is unloaded; a loaded list
    // filtered to nothing drops them.
    const int n = model.visibleCount();
    if (n > 0) {
        model.selection.set(((model.selection.peek() + step) % n + n) % n);
        return;
    }
    if (model.windows.peek().empty())
        m_pendingMoves += step;
}

void WindowSwitcher::remove(const WindowInfo& window)
{
    // Clamps the selection to the last remaining card. With no matches and no query the switch
    // ends; with a query it stays open showing no cards.
    model.windows.modify([&window](std::vector<WindowInfo>& list) {
        std::erase_if(list, [&window](const WindowInfo& w) { return w.id == window.id; });
    });
    const int n = model.visibleCount();
    if (n == 0 && model.query.peek().empty()) {
        hide();
        return;
    }
    model.selection.set(std::min(model.selection.peek(), std::max(n - 1, 0)));
    layout(true);
}

void WindowSwitcher::later(std::function<void(WindowSwitcher&)> step)
{
    // A step posted before the switcher is destroyed is skipped, because the weak pointer no
    // longer locks.
    m_platform.mainLoop.post([weak = weak_from_this(), step = std::move(step)] {
        if (auto self = weak.lock())
            step(*self);
    });
}

// ---- Panel --------------------------------------------------------------------------

void WindowSwitcher::show()
{
    // The panel is built on the first show and kept for later activations; its environment carries
    // the platform and the catalog.
    if (!m_panel) {
        auto environment = ui::Environment().withObject(m_platform).withObject(m_catalog);
        m_panel = CardPanel::make(m_platform, ui::View(SwitcherView(model)), environment, cornerRadius);
    }
    // Placed first, then faded in from transparent over `showDelay`.
    layout(false);
    m_panel->setAlphaValue(0);
    m_panel->orderFrontRegardless();
    m_panel->fade(1, showDelay);
}

void WindowSwitcher::layout(bool animated)
{
    // Room for at least one card, so a filter with no matches still gets a panel.
    const int n = std::max(1, model.visibleCount());
    const bool searching = !model.query.peek().empty();
    // Only an active switcher recomputes the on-screen cards and asks for their pictures; the
    // frame is updated whenever a panel exists.
    if (m_isActive) {
        model.shownCards.set(shownCards(model.visibleCount(), searching));
        requestThumbnails();
    }
    if (!m_panel)
        return;
    auto [frame, screen] = panelFrame(n, searching);
    double hidden = 0, cut = 0;
    // A panel taller than its screen is cut to its on-screen part: with frame y −100, height 1200
    // and a screen from 0 to 900, top = 900, bottom = 0, hiddenAbove = 1100 − 900 = 200 and
    // cutHeight = 900.
    if (screen && frame.height > screen->frame.height) {
        const double top = std::min(frame.maxY(), screen->frame.maxY());
        const double bottom = std::max(frame.y, screen->frame.y);
        hidden = frame.maxY() - top;
        frame = platform::Rect(frame.x, bottom, frame.width, top - bottom);
        cut = frame.height;
    }
    model.hiddenAbove.set(hidden);
    model.cutHeight.set(cut);
    // Animates only when the panel is already on screen; otherwise it jumps to the frame.
    if (animated && m_panel->isVisible())
        m_panel->animate(ui::WindowAnimation {.frame = frame}, ui::Animation::easeInOut(0.2));
    else
        m_panel->setFrame(frame, true);
}

std::pair<platform::Rect, std::optional<platform::ScreenInfo>>
WindowSwitcher::panelFrame(int count, bool searching) const
{
    // Centres the panel on the visible frame of the screen under the pointer, falling back to the
    // main screen and then to the origin.
    const platform::Size size = panelSize(std::max(1, count), searching, mainVisibleWidth());
    const auto screens = m_platform.screens.screens();
    const platform::Point pointer = m_platform.screens.mouseLocation();
    std::optional<platform::ScreenInfo> screen;
    for (const auto& s : screens)
        if (platform::mouseInRect(pointer, s.frame)) {
            screen = s;
            break;
        }
    if (!screen)
        screen = m_platform.screens.mainScreen();
    platform::Point centre {0, 0};
    if (screen)
        centre = {screen->visibleFrame.midX(), screen->visibleFrame.midY()};
    return {platform::Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height), screen};
}

std::pair<int, int> WindowSwitcher::shownCards(int count, bool searching) const
{
    if (count <= 0)
        return {0, 0};
    const auto [frame, screen] = panelFrame(count, searching);
    // With no screen at all, every card counts as shown.
    if (!screen)
        return {0, count};
    // The panel's part on the screen, in points from the panel's top edge.
    const double top = std::max(0.0, frame.maxY() - screen->frame.maxY());
    const double bottom = std::min(frame.height, frame.maxY() - screen->frame.y);
    const int c = columns(count);
    const int rows = (count + c - 1) / c;
    const double pitch = SwitcherView::cardHeight + SwitcherView::spacing;
    // Rows start 18 points below the top, 40 more with the search row, and each row takes
    // cardHeight plus spacing.
    const double firstTop = 18 + (searching ? 40 : 0);
    int firstRow = rows, lastRow = 0;
    // Keeps the first and one-past-last rows overlapping the on-screen band, then widens them to
    // card indices; 10 cards in 4 columns with rows 0–1 visible give {0, 8}.
    for (int r = 0; r < rows; ++r) {
        const double rowTop = firstTop + r * pitch;
        if (rowTop + SwitcherView::cardHeight > top && rowTop < bottom) {
            firstRow = std::min(firstRow, r);
            lastRow = r + 1;
        }
    }
    if (firstRow >= lastRow)
        return {0, 0};
    return {firstRow * c, std::min(count, lastRow * c)};
}

std::optional<double> WindowSwitcher::mainVisibleWidth() const
{
    if (auto main = m_platform.screens.mainScreen())
        return main->visibleFrame.width;
    return std::nullopt;
}

int WindowSwitcher::columns(int count, std::optional<double> mainVisibleWidth)
{
    // Room is 85% of the main visible width, minus 36 of margin, plus 12 for the gap the last
    // column lacks; each column takes 212 (card plus gap). Width 1440: 1224 − 36 + 12 = 1200,
    // floor(1200 / 212) = 5. The result never exceeds the card count or 7 and is never below 1.
    const double room = mainVisibleWidth ? *mainVisibleWidth * 0.85 - 36 + 12 : 1200;
    const int fit = int(std::floor(room / 212));
    return std::clamp(std::min(count, fit), 1, 7);
}

int WindowSwitcher::columns(int count) const { return columns(count, mainVisibleWidth()); }

platform::Size WindowSwitcher::panelSize(int count, bool searching, std::optional<double> mainVisibleWidth)
{
    const int c = columns(count, mainVisibleWidth);
    const int r = (count + c - 1) / c;
    // 5 cards in 5 columns give width 1000 + 48 + 36 = 1084 and height 170 + 36 = 206; the width
    // never drops below 320.
    const double width = std::max(200.0 * c + 12.0 * (c - 1) + 36, 320.0);
    const double height = 170.0 * r + 12.0 * (r - 1) + 36 + (searching ? 40 : 0);
    return {width, height};
}

} // namespace irvo
