#pragma once

#include "app/Page.h"
#include "controls/SearchAnchor.h"
#include "settings/SettingsSearch.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo::ui {
class ScrollProxy;
}

namespace irvo {

// The settings window's root view: the sidebar of pages and search hits
// beside the selected page, the search field in the toolbar. It owns the
// window's navigation state, which lives as long as the window: a window
// opened again starts on the Mixer page with the search closed and empty.
// An "app.irvo.openPage" notification whose object is a `Page` selects that
// page and changes nothing else; to show a page from elsewhere (the menu-bar
// panel), bring the window up with `WindowOpener::openMain`, then post it.
struct ContentView : ui::Component {
    bool operator==(const ContentView&) const = default;
    ui::View body(ui::Context& cx) const override;

    ui::State<std::optional<Page>> selection {Page::mixer}; // none shows the Mixer page
    ui::State<ui::ColumnVisibility> columns {ui::ColumnVisibility::all};
    ui::State<std::string> query {std::string()};
    ui::State<bool> searching {false};
    ui::State<std::optional<SearchReveal>> reveal {std::nullopt};

    // How long a reveal waits for the page to be laid out before scrolling.
    static constexpr double revealDelay = 0.12;
    // The reveal of a found row: after the wait, the reader's page scrolls so
    // that the row with the request's key is in the middle (nothing scrolls
    // when no row has it). A cancelled wait still scrolls.
    static base::Task<void> revealStep(ui::ScrollProxy proxy, std::optional<SearchReveal> request);

private:
    // Shows a hit: its page, and for a setting a new request to reveal its row.
    static void open(
        const ui::State<std::optional<Page>>& selection, const ui::State<std::optional<SearchReveal>>& reveal,
        const SearchResult& result);
    ui::View detail(const std::string& language, OfferedPages offered) const;
};

} // namespace irvo
