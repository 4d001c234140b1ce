#pragma once

#include "app/AppTheme.h"
#include "ui/State.h"
#include "ui/View.h"

namespace irvo {

// The three appearance cards (light, dark, following macOS), each a miniature
// desktop above a label. A tap selects the card and applies its appearance to
// the whole app at once through the environment's `ThemeStore`. Cards wider
// than 150 points are the large form of the first-run steps; the General page
// shows the compact form. Main thread only.
struct ThemePicker : ui::Component {
    ThemePicker(ui::Binding<AppTheme::Value> selection, double cardWidth)
        : selection(std::move(selection))
        , cardWidth(cardWidth)
    {
    }
    ui::Binding<AppTheme::Value> selection;
    double cardWidth;
    ui::View body(ui::Context& cx) const override;

    bool isLarge() const { return cardWidth > 150; }
    static std::string label(AppTheme theme);
};

// The miniature drawn on a card: a light or a dark desktop with one window;
// for `system` the light one with the dark one over its lower-right half.
struct ThemePreview : ui::Component {
    explicit ThemePreview(AppTheme theme)
        : theme(theme)
    {
    }
    AppTheme theme;
    bool operator==(const ThemePreview&) const = default;
    ui::View body(ui::Context& cx) const override;

    // The triangle below the diagonal from the top-right to the bottom-left
    // corner of `rect`: the dark half of the automatic card.
    static ui::Path diagonalHalf(const ui::Rect& rect);
};

} // namespace irvo
