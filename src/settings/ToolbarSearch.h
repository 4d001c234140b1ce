#pragma once

#include "ui/View.h"

#include <functional>
#include <string>

namespace irvo {

// The search field in the settings window's toolbar: a magnifier that opens
// into a text field on a click and closes again on Escape (which also clears
// the text) or when it loses focus while empty. Return submits.
struct ToolbarSearch : ui::Component {
    ToolbarSearch(
        ui::Binding<std::string> text, ui::Binding<bool> isOpen, std::function<void()> onOpen,
        std::function<void()> onSubmit)
        : text(std::move(text))
        , isOpen(std::move(isOpen))
        , onOpen(std::move(onOpen))
        , onSubmit(std::move(onSubmit))
    {
    }
    ui::Binding<std::string> text;
    ui::Binding<bool> isOpen;
    std::function<void()> onOpen;
    std::function<void()> onSubmit;
    ui::State<bool> focused {false};

    ui::View body(ui::Context& cx) const override;

    // How long after opening the caret lands in the field (it exists by then).
    static constexpr double focusDelay = 0.05;
};

} // namespace irvo
