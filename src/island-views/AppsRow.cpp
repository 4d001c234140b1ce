/*
 * Builds the row of pinned-app icons shown beside the notch. body places the left list, a spacer
 * as wide as the notch, then either the right list or a plus button, all at the notch's height.
 * side turns a list of paths into AppIcon buttons that open the app through the platform workspace
 * and end hovering. When nothing is pinned, side shows a gear instead. The gear and the plus both
 * take their action from openIslandSettings.
 */
#include "island-views/AppsRow.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "appkit/Application.h"
#include "base/NotificationCenter.h"
#include "island-views/IslandControls.h"
#include "menu/WindowOpener.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

namespace apps_row_detail {
    std::function<void()> openIslandSettings(NotchIsland& island, ui::Application* application)
    {
        // The closure holds the island by reference, so the island must outlive every button built
        // with it. When application is null, only the page notification is posted.
        return [&island, application] {
            island.setHovering(false);
            if (application)
                WindowOpener::openMain(*application);
            base::NotificationCenter::defaultCenter().post(Page::openPageNotification, Page(Page::island));
        };
    }
}

ui::View AppsRow::side(ui::Context& cx, const std::vector<std::filesystem::path>& apps) const
{
    // The test is on every pinned app, not on this side's list.
    if (island->pinned().empty())
        return ui::View(IslandButton(
                            "gearshape", L("Dynamic Island ayarları"),
                            apps_row_detail::openIslandSettings(*island, cx.envIf<ui::Application>())))
            .frame({.maxWidth = ui::infinity});
    // The icon actions copy these pointers and the path instead of capturing the component, so
    // they do not depend on this AppsRow value.
    auto* workspace = &island->platform().workspace;
    NotchIsland* owner = island;
    return ui::HStack(
               {.alignment = ui::VAlign::center, .spacing = 10},
               {ui::ForEach(
                   apps, [](const std::filesystem::path& url) { return url.string(); },
                   [&](const std::filesystem::path& url) {
                       return AppIcon(
                           url,
                           [owner, workspace, url] {
                               workspace->openApplication(url);
                               owner->setHovering(false);
                           },
                           workspace);
                   })})
        .frame({.maxWidth = ui::infinity});
}

ui::View AppsRow::body(ui::Context& cx) const
{
    ui::View right = island->pinned().empty()
        ? ui::View(IslandButton(
                       "plus", L("Uygulama ekle"),
                       apps_row_detail::openIslandSettings(*island, cx.envIf<ui::Application>())))
              .frame({.maxWidth = ui::infinity})
        : side(cx, island->rightApps());
    return ui::HStack(
               {.alignment = ui::VAlign::center, .spacing = 0},
               {side(cx, island->leftApps()), ui::Spacer(island->notch().width), std::move(right)})
        .frame({.height = island->notch().height});
}

std::string AppsRow::AppIcon::name(const std::filesystem::path& url)
{
    std::string name = url.filename().string();
    // A path that ends in a slash has an empty filename, so the folder's own name is used:
    // "/Applications/Safari.app/" gives "Safari.app".
    if (name.empty())
        name = url.parent_path().filename().string();
    // Every ".app" is removed, wherever it appears: "Foo.app" becomes "Foo".
    for (size_t at; (at = name.find(".app")) != std::string::npos;)
        name.erase(at, 4);
    return name;
}

ui::View AppsRow::AppIcon::body(ui::Context&) const
{
    auto icon = workspace ? workspace->icon(url) : platform::AppIcon {};
    // The hover closure keeps its own copy of the state handle instead of capturing the component.
    auto hovered = hover;
    return ui::Button(IslandIcon::view(icon).frame(24, 24).scaleEffect(hover.get() ? hoverScale : 1.0), action)
        .buttonStyle(ui::ButtonStyle::plain)
        .onHover([hovered](bool inside) {
            ui::withAnimation(ui::Animation::spring(0.3, 0.6), [&] { hovered.set(inside); });
        })
        .help(name(url));
}

} // namespace irvo
