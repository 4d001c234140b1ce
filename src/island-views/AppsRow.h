#pragma once

#include "island/NotchIsland.h"
#include "platform/Workspace.h"
#include "ui/State.h"
#include "ui/View.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace irvo {

// The shelf of pinned apps shown while the pointer rests on an idle island:
// the first half of the pins left of the notch, the rest right of it. An
// empty shelf offers the Island settings (a gear) and adding apps (a plus),
// both opening the Island page. Opening the settings window needs the
// `ui::Application` environment object; without it only the page is asked for.
struct AppsRow : ui::Component {
    explicit AppsRow(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    // One pinned app: its icon, growing while the pointer is over it.
    struct AppIcon : ui::Component {
        AppIcon(std::filesystem::path url, std::function<void()> action, platform::Workspace* workspace)
            : url(std::move(url))
            , action(std::move(action))
            , workspace(workspace)
        {
        }
        std::filesystem::path url;
        std::function<void()> action;
        platform::Workspace* workspace;
        ui::State<bool> hover {false};

        static constexpr double hoverScale = 1.18;
        // The tooltip: the app's name without ".app".
        static std::string name(const std::filesystem::path& url);
        ui::View body(ui::Context& cx) const override;
    };

    bool operator==(const AppsRow&) const = default;
    ui::View body(ui::Context& cx) const override;
    ui::View side(ui::Context& cx, const std::vector<std::filesystem::path>& apps) const;
};

} // namespace irvo
