// Banners: short messages shown in place of the island's content.
#include "base/Text.h"
#include "island/NotchIsland.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <cmath>

namespace irvo {

void NotchIsland::show(Banner::Kind kind, std::optional<double> seconds)
{
    if (!m_panel)
        return;
    Banner shown {base::uuidString(), std::move(kind)};
    const std::string id = shown.id;
    m_banner.set(std::move(shown));
    // The previous banner's removal can never remove this one.
    m_bannerTask.cancel();
    if (!seconds)
        return;
    // An endless time is no limit; one below zero or not a number is none at all.
    if (std::isinf(*seconds) && *seconds > 0)
        return;
    const double time = *seconds > 0 ? *seconds : 0.0;
    m_bannerTask = base::launch(m_platform.mainLoop, removeBanner(m_alive, id, base::seconds(time)));
}

// Removes the banner `id` once its time is up and the pointer is off the
// island: a hover holds it, and after the pointer leaves it stays a grace
// period more. A pointer back on the island when the grace ends holds it
// again, so a banner is never left behind for good.
// The task starts on the loop's next turn, so it learns whether the island
// still exists from `alive`, copied in when it is made.
base::Task<void> NotchIsland::removeBanner(std::weak_ptr<bool> alive, std::string id, base::Duration after)
{
    co_await base::sleepFor(after);
    for (;;) {
        if (co_await base::isCancelled() || alive.expired() || !m_hovering.peek())
            break;
        while (!(co_await base::isCancelled()) && !alive.expired() && m_hovering.peek())
            co_await base::sleepFor(base::seconds(bannerHoverPoll));
        co_await base::sleepFor(base::seconds(bannerGrace));
    }
    if (co_await base::isCancelled() || alive.expired())
        co_return;
    if (const auto& current = m_banner.peek(); current && current->id == id && !m_hovering.peek())
        dismissBanner();
}

void NotchIsland::dismissBanner()
{
    m_bannerTask.cancel();
    if (const auto& current = m_banner.peek(); current && std::holds_alternative<Banner::Alarm>(current->kind))
        m_alarmSound.invalidate();
    m_banner.set(std::nullopt);
}

void NotchIsland::tapBanner()
{
    const auto& current = m_banner.peek();
    if (!current || std::holds_alternative<Banner::Alarm>(current->kind))
        return; // an alarm ends with its own button
    if (const auto* received = std::get_if<Banner::Received>(&current->kind))
        m_platform.workspace.openURL(received->url);
    dismissBanner();
}

} // namespace irvo
