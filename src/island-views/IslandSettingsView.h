#pragma once

#include "ui/View.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace irvo {

class NotchIsland;

// The Island settings page: the island's three switches, the two features
// that need a permission first, and the apps pinned to the island's shelf.
// On a Mac without a notched screen it says so and disables its controls.
// Reads the `NotchIsland` environment object; holds no state of its own.
struct IslandSettingsView : ui::Component {
    // The shelf's limit, as the footer states it.
    static constexpr int pinnedLimit = 8;

    // An app's name as a row shows it: its display name without any ".app".
    static std::string appName(const std::filesystem::path& app);
    // Asks for apps in an open panel and pins those chosen.
    static void addApps(NotchIsland& island);
    // Where a row dragged by `rows` rows lands, as a destination offset before the move.
    static size_t destination(size_t offset, long rows, size_t count);

    bool operator==(const IslandSettingsView&) const { return true; }
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
