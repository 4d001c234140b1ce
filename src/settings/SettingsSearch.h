#pragma once

#include "app/Page.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo {

namespace platform {
    struct Platform;
}

// One searchable setting row of a settings page. `title` is the row's Turkish
// text and also its anchor key: the page marks the row with
// `searchAnchor(row, title)`, character for character.
struct SettingEntry {
    Page page;
    std::string_view title;
    std::optional<std::string_view> hint {}; // the row's explanation, searched too

    bool operator==(const SettingEntry&) const = default;

    // The index, in the order setting hits are returned.
    static const std::array<SettingEntry, 42>& all();
};

// One search hit: a page, or a setting row on its page.
struct SearchResult {
    Page page;
    std::optional<SettingEntry> setting {};

    bool operator==(const SearchResult&) const = default;
    // The page's raw value, "|" and the setting's title ("mixer|" for a page).
    std::string id() const;
};

// Which pages this Mac offers: the island page only with a notched screen, the
// battery page only with a battery. Asked afresh wherever pages are listed.
struct OfferedPages {
    bool island = true;
    bool battery = true;

    bool offers(Page page) const;
    // Read from the platform (a notched screen is the first screen with a top
    // safe-area inset and an area left of the notch; a battery is one whose
    // registry entry can be read); every page without one.
    static OfferedPages of(platform::Platform* platform);
};

// The query without spaces and tabs at either end (line breaks stay).
std::string trimmedBlanks(std::string_view query);

// The hits for a query: the offered pages whose title or summary contains it,
// in catalogue order, then every index entry whose title or hint does, in
// index order, all in the interface language. Case and diacritics do not
// matter; a blank query finds nothing. Pure but for the language, which is
// read on every call, so it can run on every keystroke.
std::vector<SearchResult> SearchResults(std::string_view query, const OfferedPages& offered);

} // namespace irvo
