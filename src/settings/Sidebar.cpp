/*
 * Builds the settings window's left column from the search query. It shows the header, then either
 * the offered pages in four fixed sections, whose rows are tagged with their Page for the List's
 * selection binding, or the query's hits as plain buttons that call open. pageRowSymbol derives
 * each row's symbol from the page's own symbol, and pageRowIcon swaps in the island image for the
 * island page.
 */
#include "settings/Sidebar.h"

#include "app/Localization.h"
#include "controls/IrvoIcon.h"
#include "controls/IslandSymbol.h"
#include "ui/Views.h"

namespace irvo {

namespace sidebar_detail {

    // The tag ties the row to the List's selection binding, so picking it sets the selected Page.
    ui::View pageRow(Page page) { return ui::Label(ui::Text(page.title()), pageRowIcon(page)).tag(page); }

    ui::View section(std::string header, std::initializer_list<Page> pages, const OfferedPages& offered)
    {
        ui::Children rows;
        // Pages the Mac does not offer are left out; the others keep the given order.
        for (Page page : pages)
            if (offered.offers(page))
                rows.push_back(pageRow(page));
        return ui::Section(ui::Text(std::move(header)), std::move(rows), ui::EmptyView());
    }

    // Clicking a hit opens it; the list's selection follows from that.
    ui::View resultRow(const SearchResult& result, const std::function<void(const SearchResult&)>& open)
    {
        using namespace ui;
        Children lines;
        if (result.setting) {
            // A setting hit shows its translated title, up to two lines, with its page's title as
            // a grey caption beneath.
            lines.push_back(Text(L(result.setting->title)).lineLimit(2));
            lines.push_back(Text(result.page.title()).font(Font::caption()).foregroundStyle(Color::secondary()));
        } else {
            lines.push_back(Text(result.page.title()).lineLimit(2));
        }
        View label
            = Label(VStack({.alignment = HAlign::leading, .spacing = 1}, std::move(lines)), pageRowIcon(result.page))
                  .frame(Frame {.maxWidth = infinity, .alignment = Alignment::leading()})
                  .contentShape(Rectangle());
        // The button holds copies of open and the result. The id from SearchResult::id keeps each
        // hit's identity distinct across rebuilds.
        return Button(std::move(label), [open, result] { open(result); })
            .buttonStyle(ButtonStyle::plain)
            .id(result.id());
    }

} // namespace sidebar_detail

std::string pageRowSymbol(Page page)
{
    if (page == Page::about)
        return "info.circle";
    if (page == Page::island)
        return {};
    std::string symbol(page.symbol());
    // Erases every ".fill", not just a trailing one: "gearshape.fill" becomes "gearshape".
    for (size_t at; (at = symbol.find(".fill")) != std::string::npos;)
        symbol.erase(at, 5);
    return symbol;
}

ui::View pageRowIcon(Page page)
{
    // Template rendering lets the mark take the row's foreground colour, as the system symbols do.
    if (page == Page::island)
        return ui::Image(IslandSymbol::image(16, 1.3)).renderingMode(ui::ImageRenderingMode::templateMode);
    return ui::SystemImage(pageRowSymbol(page));
}

ui::View Sidebar::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace sidebar_detail;
    Children rows;
    rows.push_back(HStack(
                       {.spacing = 8},
                       {
                           View(IrvoWave(18)),
                           Text("Irvo").font(Font::title2().weight(FontWeight::bold)),
                       })
                       .foregroundStyle(Color::primary())
                       .padding(Edges::bottom, 4));
    const OfferedPages offered = OfferedPages::of(cx.envIf<platform::Platform>());
    // Uses the same trimming as SearchResults, so a query of only spaces and tabs shows the
    // sections rather than the empty-results line.
    if (trimmedBlanks(query).empty()) {
        rows.push_back(section(L("Ses"), {Page::mixer, Page::output, Page::input, Page::equalizer}, offered));
        rows.push_back(section(L("Fare ve Klavye"), {Page::pointer, Page::shortcuts}, offered));
        rows.push_back(section(
            L("Araçlar"), {Page::displays, Page::windows, Page::island, Page::finder, Page::clipboard, Page::battery},
            offered));
        // The product's name, in every language.
        rows.push_back(section("Irvo", {Page::general, Page::privacy, Page::support, Page::about}, offered));
    } else {
        auto results = SearchResults(query, offered);
        if (results.empty())
            rows.push_back(Text(L("Sonuç yok")).foregroundStyle(Color::secondary()));
        for (const auto& result : results)
            rows.push_back(resultRow(result, open));
    }
    return List(selection, std::move(rows)).listStyle(ListStyle::sidebar);
}

} // namespace irvo
