#pragma once

#include "app/Page.h"
#include "settings/SettingsSearch.h"
#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo {

// The settings window's left column: the app's mark, then the pages in four
// sections, or while a query is typed its hits, each of which opens itself.
struct Sidebar : ui::Component {
    Sidebar(
        ui::Binding<std::optional<Page>> selection, std::string query, std::function<void(const SearchResult&)> open)
        : selection(std::move(selection))
        , query(std::move(query))
        , open(std::move(open))
    {
    }
    ui::Binding<std::optional<Page>> selection;
    std::string query;
    std::function<void(const SearchResult&)> open;

    ui::View body(ui::Context& cx) const override;
};

// A page's icon in the sidebar and in its hits: outline symbols, the island
// mark for the island page and "info.circle" for About.
ui::View pageRowIcon(Page page);
// The symbol name a page's row shows ("" for the island mark).
std::string pageRowSymbol(Page page);

} // namespace irvo
