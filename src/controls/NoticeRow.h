#pragma once

#include "ui/View.h"

#include <string>

namespace irvo {

// A hint or a warning on a page: a coloured symbol and a short secondary text
// that wraps to as many lines as it needs. The text is shown as given (callers
// pass it localized).
struct NoticeRow : ui::Component {
    NoticeRow(std::string symbol, ui::Color color, std::string text)
        : symbol(std::move(symbol))
        , color(std::move(color))
        , text(std::move(text))
    {
    }
    std::string symbol;
    ui::Color color;
    std::string text;

    bool operator==(const NoticeRow&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
