#pragma once

#include "ui/View.h"

#include <functional>

namespace irvo {

// Content that follows the interface language: after a language choice its
// content is built anew under the new language's identity, so every text in it
// is looked up again and any state inside starts over. Needs the LanguageStore
// as an environment object.
struct LanguageRefresh : ui::Component {
    explicit LanguageRefresh(std::function<ui::View()> content)
        : content(std::move(content))
    {
    }
    std::function<ui::View()> content;

    ui::View body(ui::Context& cx) const override;
};

// Makes the body being built follow the language: read at its start, every
// language choice builds it again, so a component whose inputs compare equal
// is not left with the last language's texts. Does nothing without the
// LanguageStore in the environment.
void followLanguage(ui::Context& cx);

} // namespace irvo
