/*
 * Builds the switcher panel's content from the model each time it is evaluated: an optional search
 * row, then a fixed-column grid holding only the cards of `shownCards`. Clear spacers of whole
 * rows above and below put the shown cards where the full grid would. A panel cut to its screen
 * shows its lower part by shifting the content up by `hiddenAbove`. Each card reads its own
 * thumbnail cell, turns hover into selection and a tap into the model's `onPick`, and forwards
 * close and minimize to the model's callbacks.
 */
#include "windows/SwitcherView.h"

#include "app/Localization.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Animation.h"
#include "ui/Views.h"
#include "windows/WindowCard.h"
#include "windows/WindowSwitcher.h"

#include <algorithm>
#include <cmath>

namespace irvo {

ui::View SwitcherView::body(ui::Context& cx) const
{
    using namespace ui;
    auto& platform = cx.env<platform::Platform>();
    SwitcherModel& m = *model;
    const auto visible = m.visible();
    const std::string query = m.query.get();
    const int selection = m.selection.get();
    const bool live = m.isLive.get();
    const auto [shownFirst, shownLast] = m.shownCards.get();

    std::optional<double> width;
    if (auto main = platform.screens.mainScreen())
        width = main->visibleFrame.width;
    const int count = int(visible.size());
    // The column count is never below 1, since the row arithmetic below divides by it.
    const int columns = std::max(1, WindowSwitcher::columns(count, width));
    std::vector<GridItem> grid(size_t(columns), GridItem::fixed(cardWidth, spacing));

    std::vector<View> rows;
    if (!query.empty()) {
        std::vector<View> items {
            SystemImage("magnifyingglass").foregroundStyle(Paint(Color::secondary())),
            Text(query).font(Font::system(15, FontWeight::medium)).id("query"),
            Spacer(),
        };
        // The no-windows note is added only when a typed query matches nothing.
        if (visible.empty())
            items.push_back(Text(L("Pencere yok"))
                                .font(Font::system(12))
                                .foregroundStyle(Paint(Color::secondary()))
                                .id("noWindows"));
        rows.push_back(HStack({.spacing = 8}, std::move(items))
                           .padding(Edges::horizontal, 6)
                           .frame(Frame {.height = 32, .maxWidth = infinity})
                           .padding(Edges::bottom, 8)
                           .id("search"));
    }

    // Whole rows, so that the grid lays the shown cards out where the full
    // grid would; the rows off screen keep their room as empty space.
    const int totalRows = (count + columns - 1) / columns;
    // Example: 10 cards, 4 columns, shown [5, 9): totalRows 3, firstRow 5/4 = 1, lastRow min(3,
    // 12/4) = 3, so cards 4 to 9 are built with one spacer row above. The default [0, INT_MAX)
    // clamps to every row.
    const int firstRow = std::clamp(shownFirst, 0, count) / columns;
    // Taking the max keeps `lastRow` at or after `firstRow`, so neither the loop nor the spacer
    // below gets a negative count.
    const int lastRow
        = std::max(firstRow, std::min(totalRows, (std::clamp(shownLast, 0, count) + columns - 1) / columns));
    const auto room = [](int rowCount) {
        // Each empty row takes a card's height plus one spacing, 182 points.
        return View(Color::clear()).frame(Frame {.width = 1, .height = rowCount * (cardHeight + spacing)});
    };
    if (firstRow > 0)
        rows.push_back(room(firstRow).id("above"));

    Children cards;
    for (int i = firstRow * columns; i < std::min(count, lastRow * columns); ++i) {
        const WindowInfo& w = visible[size_t(i)];
        // `i` indexes `visible`, the same space as `selection`. Identifying by window id keeps a
        // card's identity when filtering moves it.
        cards.push_back(View(SwitcherCard(w, m.thumbnail(w.id), i, i == selection, live, m)).id(w.id));
    }
    rows.push_back(LazyVGrid(std::move(grid), spacing, std::move(cards)).id("grid"));
    if (lastRow < totalRows)
        rows.push_back(room(totalRows - lastRow).id("below"));

    // A negative offset moves the content up by the hidden amount.
    View content = VStack({.spacing = 0}, std::move(rows)).padding(18).offset(0, -m.hiddenAbove.get());
    // Cut to its screen, the panel is shorter than its content: the content
    // keeps its top at the panel's, and the part above is moved out of sight.
    if (const double cut = m.cutHeight.get(); cut > 0)
        content = std::move(content).frame(Frame {.height = cut, .alignment = Alignment::top()});
    return std::move(content)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
        .animation(Animation::spring(0.15, 0.85, 0), selection);
}

ui::View SwitcherCard::body(ui::Context& cx) const
{
    using namespace ui;
    auto& platform = cx.env<platform::Platform>();
    SwitcherModel& m = *model;
    // The index is copied because the closures outlive this call.
    const int at = index;
    // The handlers are looked up when pressed: they live in the model.
    WindowCard card(WindowCard::Options {
        .window = window,
        .thumbnail = thumbnail->get(),
        .isSelected = isSelected,
        .size = {SwitcherView::cardWidth, SwitcherView::cardHeight},
        .isLive = isLive,
        .onClose =
            [&m, w = window] {
                if (m.onClose)
                    m.onClose(w);
            },
        .onMinimize = window.isMinimized ? std::function<void()>() : [&m, w = window] {
            if (m.onMinimize)
                m.onMinimize(w);
        },
    });
    return View(std::move(card))
        .onContinuousHover([&m, &platform, at](HoverPhase phase) {
            // The end of a hover changes nothing.
            if (!phase.active)
                return;
            // While `openedAt` is set, hovers within 4 points of where the pointer was when the
            // panel opened are ignored, so a card appearing under a still pointer does not take
            // the selection. The first real move clears it for good.
            if (auto opened = m.openedAt.peek()) {
                const auto now = platform.screens.mouseLocation();
                if (std::hypot(now.x - opened->x, now.y - opened->y) <= SwitcherView::restingDistance)
                    return;
                m.openedAt.set(std::nullopt);
            }
            // Setting only on a change keeps moves within one card from writing the same value
            // again.
            if (m.selection.peek() != at)
                m.selection.set(at);
        })
        .onTapGesture([&m, at] {
            // The picked index is into `visible()`, not into `windows`.
            if (m.onPick)
                m.onPick(at);
        });
}

} // namespace irvo
