/*
 * Builds the settings window's root view: a bold "Irvo" title above a three-column grid with one
 * tile per page. Each tile shows the page's symbol in white on a rounded square of its tint,
 * beside the page's one-line title and its summary of up to two lines. The body reads the language
 * store's revision when that store is in the environment, so a language choice rebuilds every tile
 * with the new texts. Without the store, the view does not follow language changes.
 */
#include "app/delegate/ContentView.h"

#include "app/LanguageStore.h"
#include "app/Page.h"
#include "ui/Views.h"

namespace irvo {

namespace {
    // Maps a page tint to a color. Black has no system variant, so it uses plain black. The final
    // return covers any value outside the listed cases and falls back to system gray.
    ui::Color color(SystemColor tint)
    {
        using S = ui::Color::System;
        switch (tint) {
        case SystemColor::red:
            return ui::Color::system(S::red);
        case SystemColor::orange:
            return ui::Color::system(S::orange);
        case SystemColor::yellow:
            return ui::Color::system(S::yellow);
        case SystemColor::green:
            return ui::Color::system(S::green);
        case SystemColor::teal:
            return ui::Color::system(S::teal);
        case SystemColor::cyan:
            return ui::Color::system(S::cyan);
        case SystemColor::blue:
            return ui::Color::system(S::blue);
        case SystemColor::indigo:
            return ui::Color::system(S::indigo);
        case SystemColor::purple:
            return ui::Color::system(S::purple);
        case SystemColor::pink:
            return ui::Color::system(S::pink);
        case SystemColor::brown:
            return ui::Color::system(S::brown);
        case SystemColor::gray:
            return ui::Color::system(S::gray);
        case SystemColor::black:
            return ui::Color::black();
        }
        return ui::Color::system(S::gray);
    }

    ui::View pageTile(Page page)
    {
        using namespace ui;
        // The icon geometry is derived from `side`: the glyph is 30 × 0.55 = 16.5 points and the
        // corner radius is 30 × 0.26 = 7.8 points.
        const double side = 30;
        // The tile stretches to its grid cell through the infinite max width, while the
        // top-leading alignment and the zero spacer keep its content at the top left.
        return HStack(
                   {.alignment = VAlign::top, .spacing = 10},
                   {
                       SystemImage(std::string(page.symbol()))
                           .font(Font::system(side * 0.55, FontWeight::semibold))
                           .foregroundStyle(Color::white())
                           .frame(side, side)
                           .background(RoundedRectangle(side * 0.26).fill(color(page.tint()))),
                       VStack(
                           {.alignment = HAlign::leading, .spacing = 2},
                           {
                               Text(page.title()).font(Font::headline()).lineLimit(1),
                               Text(page.summary())
                                   .font(Font::subheadline())
                                   .foregroundStyle(Color::secondary())
                                   .lineLimit(2),
                           }),
                       Spacer(0),
                   })
            .padding(10)
            .frame(Frame {.maxWidth = ui::infinity, .alignment = Alignment::topLeading()})
            .background(RoundedRectangle(10).fill(Color::system(Color::System::sectionBackground)));
    }
}

ui::View ContentView::body(ui::Context& cx) const
{
    using namespace ui;
    // Texts follow the interface language: a choice rebuilds the view.
    if (auto* languages = cx.envIf<LanguageStore>())
        (void)languages->revision.get();
    Children tiles;
    // Adds one tile per page in `Page::allCases()` order, and the grid fills them row by row.
    for (Page page : Page::allCases())
        tiles.push_back(pageTile(page));
    // Three flexible columns with 12 points between them. The trailing `Spacer` and the infinite
    // frame pin everything to the top left of the window.
    return VStack(
               {.alignment = HAlign::leading, .spacing = 16},
               {
                   Text("Irvo").font(Font::largeTitle().weight(FontWeight::bold)),
                   LazyVGrid(
                       {GridItem::flexible(12), GridItem::flexible(12), GridItem::flexible(12)}, 12, std::move(tiles),
                       HAlign::leading),
                   Spacer(),
               })
        .padding(24)
        .frame(Frame {.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = Alignment::topLeading()});
}

} // namespace irvo
