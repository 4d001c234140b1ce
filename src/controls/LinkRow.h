#pragma once

#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

// A form row that opens an address in its default handler when clicked (the
// browser, or the mail program for "mailto:"): a symbol and a title, an
// optional grey value, and an arrow pointing out. The title and value are
// shown as given (callers localize them).
struct LinkRow : ui::Component {
    LinkRow(std::string title, std::string symbol, std::string url, std::optional<std::string> value = std::nullopt)
        : title(std::move(title))
        , symbol(std::move(symbol))
        , url(std::move(url))
        , value(std::move(value))
    {
    }
    std::string title;
    std::string symbol;
    std::string url;
    std::optional<std::string> value;

    bool operator==(const LinkRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// Hands `url` to the system's workspace, which opens it in its default
// handler. False when nothing opens it, or while no app context is installed.
bool openURL(const std::string& url);

} // namespace irvo
