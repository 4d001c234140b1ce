/*
 * Renders the Dock preview model as a grid of window cards under the app's name, and feeds pointer
 * events back into the same model. Hovering a card sets `hovered`, switches the cursor and calls
 * `onHover` only when the marked card changes. A tap calls `onPick`. The body reads the model's
 * properties on each rebuild.
 */
#include "windows/DockPreviewView.h"

#include "platform/Platform.h"
#include "platform/PointerCursor.h"
#include "ui/Views.h"
#include "windows/DockPreviewModel.h"
#include "windows/WindowCard.h"

#include <algorithm>

namespace irvo {

ui::View DockPreviewView::body(ui::Context& cx) const
{
    using namespace ui;
    auto& platform = cx.env<platform::Platform>();
    DockPreviewModel& m = *model;
    const auto windows = m.windows.get();
    const auto& thumbnails = m.thumbnails.get();
    const auto hovered = m.hovered.get();
    // The grid has one column per window, at least one and at most five. For example, 3 windows
    // give 3 columns and 12 give 5.
    const size_t columns = std::min<size_t>(std::max<size_t>(windows.size(), 1), 5);

    Children cards;
    for (const WindowInfo& w : windows) {
        // Every card gets a fixed 190 by 150 size, matching the 190-point grid columns below and
        // the sizes `DockPreviews::panelSize` computes.
        auto options = WindowCard::options(w, thumbnails, m.onClose, m.onMinimize);
        options.isSelected = hovered == w.id;
        options.size = {190, 150};
        options.isLive = true;
        WindowCard card(std::move(options));
        cards.push_back(View(std::move(card))
                            .onContinuousHover([&m, &platform, w](HoverPhase phase) {
                                if (phase.active) {
                                    platform.cursor.set(platform::CursorKind::pointingHand);
                                    // Re-entering the card already marked does not repeat the
                                    // `onHover` call.
                                    if (m.hovered.peek() != w.id) {
                                        m.hovered.set(w.id);
                                        if (m.onHover)
                                            m.onHover(w);
                                    }
                                    return;
                                }
                                // A later leave of a card already left behind changes nothing.
                                if (m.hovered.peek() != w.id)
                                    return;
                                m.hovered.set(std::nullopt);
                                platform.cursor.set(platform::CursorKind::arrow);
                                if (m.onHover)
                                    m.onHover(std::nullopt);
                            })
                            .onTapGesture([&m, w] {
                                if (m.onPick)
                                    m.onPick(w);
                            })
                            .id(w.id));
    }

    return VStack(
               {.alignment = HAlign::leading, .spacing = 8},
               {
                   Text(m.appName.get())
                       .font(Font::system(12, FontWeight::semibold))
                       .padding(Edges::horizontal, 4)
                       .id("appName"),
                   LazyVGrid(std::vector<GridItem>(columns, GridItem::fixed(190, 8)), 8, std::move(cards)).id("grid"),
               })
        .padding(12)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()});
}

} // namespace irvo
