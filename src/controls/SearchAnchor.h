#pragma once

#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

// The settings window's request to show one setting row: the row scrolls into
// the middle and flashes. Every request has a new token, so asking for the
// same row twice is two requests.
struct SearchReveal {
    std::string key; // the row's anchor key (a `SettingEntry` title)
    std::string token; // a fresh UUID

    bool operator==(const SearchReveal&) const = default;
    // A new request for `key`.
    static SearchReveal make(std::string key);
};

// The request in force over the page the settings window shows; none by default.
inline const ui::EnvironmentKey<std::optional<SearchReveal>> searchReveal {};

// A settings row that the search can find under `key`: the window scrolls to
// it by that key, and it flashes a highlight when shown under a request for
// its key, and again at each new request while shown.
struct SearchAnchor : ui::Component {
    SearchAnchor(ui::View row, std::string key)
        : row(std::move(row))
        , key(std::move(key))
    {
    }
    ui::View row;
    std::string key;
    ui::State<bool> lit {false};

    ui::View body(ui::Context& cx) const override;

    // The highlight's timing after a matching request.
    static constexpr double lightDelay = 0.25;
    static constexpr double litFor = 1.6;
    static constexpr double fadeOut = 0.8;

private:
    static void flashIfNeeded(
        const std::optional<SearchReveal>& reveal, const std::string& key, ui::State<bool> lit, base::RunLoop& loop);
};

// Marks `row` as the setting row `key` (its title in the search index).
ui::View searchAnchor(ui::View row, std::string key);

} // namespace irvo
