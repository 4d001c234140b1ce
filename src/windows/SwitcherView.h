#pragma once

#include "ui/View.h"
#include "windows/SwitcherModel.h"

#include <memory>

namespace irvo {

// The window switcher panel's content: a search row while a filter is typed
// and the grid of window cards. Hover selects a card once the pointer has
// moved away from where it was when the panel opened; a click picks it.
// Only the cards of `shownCards` are built; the rows beyond take their room
// empty. Reads the platform and the `WindowCatalog` from the environment.
struct SwitcherView : ui::Component {
    explicit SwitcherView(SwitcherModel& model)
        : model(&model)
    {
    }
    SwitcherModel* model;

    ui::View body(ui::Context& cx) const override;

    // Within this distance of `openedAt` the pointer is taken as not moved.
    static constexpr double restingDistance = 4;
    static constexpr double cardWidth = 200;
    static constexpr double cardHeight = 170;
    static constexpr double spacing = 12;
};

// One card of the switcher: its window, its own thumbnail cell, its index in
// `visible()` and whether it is selected. Equal values are not rebuilt, so a
// change of selection rebuilds two cards and a picture arriving one.
struct SwitcherCard : ui::Component {
    SwitcherCard(
        WindowInfo window, std::shared_ptr<const SwitcherModel::ThumbnailCell> thumbnail, int index, bool isSelected,
        bool isLive, SwitcherModel& model)
        : window(std::move(window))
        , thumbnail(std::move(thumbnail))
        , index(index)
        , isSelected(isSelected)
        , isLive(isLive)
        , model(&model)
    {
    }

    WindowInfo window;
    std::shared_ptr<const SwitcherModel::ThumbnailCell> thumbnail;
    int index = 0;
    bool isSelected = false;
    bool isLive = true;
    SwitcherModel* model = nullptr;

    bool operator==(const SwitcherCard&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
