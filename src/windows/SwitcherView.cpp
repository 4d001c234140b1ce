#include "windows/SwitcherView.h"

#include "app/Localization.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Animation.h"
#include "ui/Views.h"
#include "windows/SwitcherModel.h"
#include "windows/WindowCard.h"
#include "windows/WindowSwitcher.h"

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
    const auto& thumbnails = m.thumbnails.get();
    const bool live = m.isLive.get();

    std::optional<double> width;
    if (auto main = platform.screens.mainScreen())
        width = main->visibleFrame.width;
    const int columns = std::max(1, WindowSwitcher::columns(int(visible.size()), width));
    std::vector<GridItem> grid(size_t(columns), GridItem::fixed(200, 12));

    std::vector<View> rows;
    if (!query.empty()) {
        std::vector<View> items {
            SystemImage("magnifyingglass").foregroundStyle(Paint(Color::secondary())),
            Text(query).font(Font::system(15, FontWeight::medium)).id("query"),
            Spacer(),
        };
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

    Children cards;
    for (size_t i = 0; i < visible.size(); ++i) {
        const WindowInfo& w = visible[i];
        const int index = int(i);
        auto options = WindowCard::options(w, thumbnails, m.onClose, m.onMinimize);
        options.isSelected = index == selection;
        options.size = {200, 170};
        options.isLive = live;
        WindowCard card(std::move(options));
        cards.push_back(View(std::move(card))
                            .onContinuousHover([&m, &platform, index](HoverPhase phase) {
                                if (!phase.active)
                                    return;
                                if (auto opened = m.openedAt.peek()) {
                                    const auto now = platform.screens.mouseLocation();
                                    if (std::hypot(now.x - opened->x, now.y - opened->y) <= restingDistance)
                                        return;
                                    m.openedAt.set(std::nullopt);
                                }
                                if (m.selection.peek() != index)
                                    m.selection.set(index);
                            })
                            .onTapGesture([&m, index] {
                                if (m.onPick)
                                    m.onPick(index);
                            })
                            .id(w.id));
    }
    rows.push_back(LazyVGrid(std::move(grid), 12, std::move(cards)).id("grid"));

    return VStack({.spacing = 0}, std::move(rows))
        .padding(18)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
        .animation(Animation::spring(0.15, 0.85, 0), selection);
}

} // namespace irvo
