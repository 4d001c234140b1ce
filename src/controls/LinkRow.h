#pragma once

#include "ui/View.h"

#include <optional>
#include <string>

namespace irvo {

namespace platform {
    struct Platform;
}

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

// Hands `url` to the platform's workspace, which opens it in its default
// handler. False when nothing opens it, or without a platform (a view hosted
// outside any window).
bool openURL(platform::Platform* platform, const std::string& url);

} // namespace irvo
