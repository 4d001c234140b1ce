#pragma once

#include "ui/View.h"

#include <functional>
#include <optional>
#include <string>

namespace irvo {

// The building blocks the dropdown's cards share.

// A card: its content in a column (spacing 10), padded 12, full width, on a
// faint rounded background with a hairline border.
struct Module : ui::Component {
    explicit Module(ui::Children content)
        : content(std::move(content))
    {
    }
    ui::Children content;

    ui::View body(ui::Context& cx) const override;

    static constexpr double inset = 12;
};

// A card's first row: the title (shown as given) and an optional trailing text
// in monospaced digits.
struct ModuleTitle : ui::Component {
    explicit ModuleTitle(std::string title, std::optional<std::string> trailing = std::nullopt)
        : title(std::move(title))
        , trailing(std::move(trailing))
    {
    }
    std::string title;
    std::optional<std::string> trailing;

    bool operator==(const ModuleTitle&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// A round 28-pt symbol button of the panel's header, red while active. The
// caller localizes `help`.
struct HeaderButton : ui::Component {
    HeaderButton(std::string symbol, std::string help, bool isActive, std::function<void()> action)
        : symbol(std::move(symbol))
        , help(std::move(help))
        , isActive(isActive)
        , action(std::move(action))
    {
    }
    std::string symbol;
    std::string help;
    bool isActive;
    std::function<void()> action;
    ui::State<bool> hovering {false};

    ui::View body(ui::Context& cx) const override;
};

// A capsule button style: the label at 12 semibold in `foreground` on a
// capsule of `fill`, lighter while pressed.
ui::ButtonStyleBody PanelButtonStyle(ui::Color fill, ui::Color foreground);

} // namespace irvo
