#include "island/NotchIsland.h"

#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "island/IslandOutline.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace irvo {

IslandSwitch::IslandSwitch(bool initial, std::function<void(bool)> onAssign)
    : m_value(initial)
    , m_onAssign(std::move(onAssign))
{
}

void IslandSwitch::set(bool value)
{
    m_value.set(value);
    if (m_onAssign)
        m_onAssign(value);
}

NotchIsland::NotchIsland(platform::Platform& platform, Options options)
    : isEnabled(
        platform.defaults.boolValue(enabledKey, true),
        [this](bool on) {
            m_platform.defaults.set(enabledKey, on);
            refresh();
        })
    , showsMusic(
          platform.defaults.boolValue(showsMusicKey, true),
          [this](bool on) { m_platform.defaults.set(showsMusicKey, on); })
    , showsSiri(
          platform.defaults.boolValue(showsSiriKey, true),
          [this](bool on) { m_platform.defaults.set(showsSiriKey, on); })
    , m_platform(platform)
    , m_content(std::move(options.content))
    , m_players(std::move(options.players))
{
    if (!m_content)
        m_content = [](NotchIsland& island) { return ui::View(IslandOutline(island)); };
    // Entries are taken as stored: no limit, no duplicate or existence check.
    // An element that is not a path is skipped, and nothing is written back.
    std::vector<std::filesystem::path> pinned;
    if (auto stored = platform.defaults.array(pinnedKey))
        for (const auto& value : *stored)
            if (const auto* path = value.as<std::string>())
                pinned.emplace_back(*path);
    m_pinned.set(std::move(pinned));

    m_screenObserver = platform.screens.didChangeScreenParameters().connect([this] { refresh(); });
    refresh();
}

NotchIsland::~NotchIsland()
{
    // What this model started ends with it.
    m_bannerTask.cancel();
    teardown();
}

// ---- Derived state ------------------------------------------------------------------

std::optional<island::Countdown> NotchIsland::countdown() const
{
    if (const auto& own = ownCountdown.get())
        return own;
    return clockCountdown.get();
}

std::vector<island::Live> NotchIsland::activities() const
{
    std::vector<Live> list;
    if (call.get())
        list.push_back(Live::call());
    if (countdown())
        list.push_back(Live::timer());
    if (transfer.get())
        list.push_back(Live::transfer());

    const auto& front = inFront.get();
    if (showsMusic.get()) {
        std::vector<const IslandPlayer*> playing;
        for (const auto& p : m_players)
            if (p->hasTrack())
                playing.push_back(p.get());
        // Behind a window in front last, playing first, the latest change first.
        std::stable_sort(playing.begin(), playing.end(), [&front](const IslandPlayer* a, const IslandPlayer* b) {
            const bool aFront = front.contains(a->bundleID()), bFront = front.contains(b->bundleID());
            if (aFront != bFront)
                return !aFront;
            if (a->isPlaying() != b->isPlaying())
                return a->isPlaying();
            return a->lastChange() > b->lastChange();
        });
        for (const auto* p : playing)
            list.push_back(Live::media(p->bundleID()));
    }

    if (const auto& first = primary.get()) {
        auto it = std::find(list.begin(), list.end(), *first);
        if (it != list.end() && it != list.begin())
            std::rotate(list.begin(), it, it + 1);
    }

    // Music the user can already see in its app is not repeated, unless the
    // user opened it on the island.
    if (list.size() == 1 && list[0].isMedia() && front.contains(list[0].bundleID) && expanded.get() != list[0])
        return {};
    return list;
}

island::Mode NotchIsland::mode() const
{
    if (siriActive.get() || siriPreview.get())
        return Mode::siri();
    if (const auto& shown = m_banner.get())
        return Mode::showing(*shown);
    const auto list = activities();
    if (const auto& open = expanded.get(); open && std::ranges::find(list, *open) != list.end())
        return Mode::expanded(*open);
    if (list.empty())
        return m_hovering.get() ? Mode::apps() : Mode::idle();
    return Mode::compact(list.front());
}

std::optional<island::Live> NotchIsland::secondary() const
{
    const auto shown = mode();
    if (!shown.live)
        return std::nullopt;
    for (const auto& live : activities())
        if (live != *shown.live)
            return live;
    return std::nullopt;
}

platform::Size NotchIsland::size() const
{
    const auto& n = m_notch.get();
    const double W = n.width, H = n.height;
    const bool hover = m_hovering.get();
    const double S = hover ? 4 : 0;
    const auto shown = mode();
    using K = Mode::Kind;
    using LK = Live::Kind;
    switch (shown.kind) {
    case K::idle:
    case K::siri:
        return {W - 8, H};
    case K::apps: {
        const double perSide = std::max<double>(1, std::ceil(double(m_pinned.get().size()) * 0.5));
        return {W + 2 * (34 * perSide + 12), H};
    }
    case K::compact: {
        const bool wide = shown.live->kind == LK::call || shown.live->kind == LK::timer;
        return {W + 2 * ((wide ? 58 : 36) + S), H};
    }
    case K::expanded:
        switch (shown.live->kind) {
        case LK::call:
        case LK::timer:
            return {W + 216, H + 38};
        case LK::transfer:
            return {W + 208, H + 30};
        case LK::media:
            return {std::clamp(W + 220, 420.0, 440.0), H + 150};
        }
        break;
    case K::banner:
        return std::visit(
            [&](const auto& kind) -> platform::Size {
                using T = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<T, Banner::Airpods>)
                    return hover ? platform::Size {W + 220, H + 40} : platform::Size {W + 132, H};
                else if constexpr (std::is_same_v<T, Banner::Charging> || std::is_same_v<T, Banner::KeepAwake>)
                    return {W + 200, H};
                else if constexpr (std::is_same_v<T, Banner::Copied>)
                    return {W + 172, H};
                else if constexpr (std::is_same_v<T, Banner::Received>)
                    return {W + 220, H};
                else
                    return {W + 192, H + 38};
            },
            shown.banner->kind);
    }
    return {W - 8, H};
}

void NotchIsland::toggleExpanded(const Live& live)
{
    if (expanded.peek() == live)
        expanded = std::nullopt;
    else
        expanded = live;
    if (const auto& open = expanded.peek(); open && open->isMedia())
        if (auto* p = player(open->bundleID))
            p->refreshProgress();
}

IslandPlayer* NotchIsland::player(const std::string& bundleID) const
{
    for (const auto& p : m_players)
        if (p->bundleID() == bundleID)
            return p.get();
    return nullptr;
}

} // namespace irvo
