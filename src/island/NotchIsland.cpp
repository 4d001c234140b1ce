/*
 * Holds the notch island's model: settings switches stored in the platform defaults, state that
 * sources write, and the derived activities, mode and size, which are recomputed on each read. The
 * constructor reads the switches, fills the players and the pinned apps, connects the observers
 * and calls refresh last. activities() ranks calls, timers, transfers and music players. shown()
 * picks one mode from them, and sizeOf() turns that mode into a size measured from the notch. The
 * switches' callbacks write defaults back and, for some switches, refresh the panel or the Siri
 * watcher.
 */
#include "island/NotchIsland.h"

#include "appkit/EventMonitor.h"
#include "appkit/Panel.h"
#include "audio/AudioProcess.h"
#include "audio/PropertyListener.h"
#include "base/Defaults.h"
#include "island/AppWindowWatcher.h"
#include "island/DownloadsWatcher.h"
#include "island/IslandFit.h"
#include "island/IslandOutline.h"
#include "island/IslandPermissions.h"
#include "island/MediaIslandPlayer.h"
#include "media/ArtworkLoader.h"
#include "mixer/LevelTap.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "siri/MicListener.h"
#include "siri/SiriWatcher.h"

#include <algorithm>
#include <cmath>

namespace irvo {

// The initial value is not passed to onAssign; the follow-up runs only on later calls to set.
IslandSwitch::IslandSwitch(bool initial, std::function<void(bool)> onAssign)
    : m_value(initial)
    , m_onAssign(std::move(onAssign))
{
}

void IslandSwitch::set(bool value)
{
    // The value is stored before the follow-up runs, so a callback that reads the switch, such as
    // refresh() for isEnabled, sees the new value.
    m_value.set(value);
    if (m_onAssign)
        m_onAssign(value);
}

namespace notchisland_detail {
    // A stored "on" counts only while the permission it needs is there.
    bool transfersAtLaunch(platform::Platform& platform)
    {
        // A stored true without Downloads access reads as false, but that false is not written
        // back, because construction never calls set.
        return platform.defaults.boolValue(NotchIsland::transfersKey, false)
            && IslandPermissions::downloadsGranted(platform);
    }

    // Asked without a prompt. A player that is not running cannot answer
    // (-600): the user's stored choice then stands, or seeking would switch
    // itself off at every launch before the player starts.
    bool seekAtLaunch(platform::Platform& platform)
    {
        if (!platform.defaults.boolValue(NotchIsland::seekKey, false))
            return false;
        // Only the two statuses checked below turn a stored on to off; any other status, 0 or -600
        // among them, keeps it.
        const int32_t status = platform.privacy.determinePermissionToAutomate(NotchIsland::seekPlayer, false);
        return status != -1743 && status != -1744;
    }
}

namespace notchisland_detail {
    // Spotify, Music and the seven browsers, sharing one way to the artwork.
    std::vector<std::shared_ptr<IslandPlayer>> mediaPlayers(platform::Platform& platform)
    {
        std::vector<std::shared_ptr<IslandPlayer>> players;
        // The players come out in makeAll's order, and that order decides ties when activities()
        // ranks them.
        for (auto& player : MediaPlayer::makeAll(platform, std::make_shared<ArtworkLoader>(platform)))
            players.push_back(std::make_shared<MediaIslandPlayer>(std::move(player)));
        return players;
    }
}

// The switches are built before m_platform, but their lambdas only reach m_platform when they are
// called, which is after construction.
NotchIsland::NotchIsland(platform::Platform& platform, Options options)
    : isEnabled(
        platform.defaults.boolValue(enabledKey, true),
        [this](bool on) {
            m_platform.defaults.set(enabledKey, on);
            refresh();
        })
    , transfersEnabled(
          notchisland_detail::transfersAtLaunch(platform),
          [this](bool on) { m_platform.defaults.set(transfersKey, on); })
    , seekEnabled(notchisland_detail::seekAtLaunch(platform), [this](bool on) { m_platform.defaults.set(seekKey, on); })
    , showsMusic(
          platform.defaults.boolValue(showsMusicKey, true),
          [this](bool on) { m_platform.defaults.set(showsMusicKey, on); })
    , showsSiri(
          platform.defaults.boolValue(showsSiriKey, true),
          [this](bool on) {
              m_platform.defaults.set(showsSiriKey, on);
              watchSiri();
          })
    , siriFeed(std::make_shared<SiriGlassAudio::Feed>(platform.clock))
    , m_platform(platform)
    , m_content(std::move(options.content))
    , m_players(options.players ? std::move(*options.players) : notchisland_detail::mediaPlayers(platform))
    , m_lens(options.lens)
{
    // Without a factory, the panel shows the plain outline.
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

    // The subscription is a member, so screen changes stop reaching refresh() when the model is
    // destroyed.
    m_screenObserver = platform.screens.didChangeScreenParameters().connect([this] { refresh(); });
    pollCall = [this](const std::vector<AudioProcess>& processes) { detectCall(processes); };
    // callChanged learns only whether a call exists, not which one.
    m_callObserver = call.observe([this](const std::optional<Call>& now) { callChanged(now.has_value()); });
    watchFrontApps();
    observeMode();
    observeSiri();
    // Runs after the watchers and observers are in place, so the first panel sees the full state.
    refresh();
}

NotchIsland::~NotchIsland()
{
    // What this model started ends with it.
    m_bannerTask.cancel();
    // The banner task is cancelled first, then Siri's sources end, then teardown takes down the
    // rest.
    endSiri();
    teardown();
}

// ---- Derived state ------------------------------------------------------------------

std::optional<island::Countdown> NotchIsland::countdown() const
{
    // The island's own countdown hides the Clock app's while both exist.
    if (const auto& own = ownCountdown.get())
        return own;
    return clockCountdown.get();
}

std::vector<island::Live> NotchIsland::activities() const
{
    // The fixed kinds come first in this order (call, timer, transfer), and ranked media follows.
    std::vector<Live> list;
    if (call.get())
        list.push_back(Live::call());
    if (countdown())
        list.push_back(Live::timer());
    if (transfer.get())
        list.push_back(Live::transfer());

    const auto& front = inFront.get();
    if (showsMusic.get()) {
        // Each player's keys are read once: behind a window in front last,
        // playing first, the latest change first.
        struct Ranked {
            bool inFront;
            bool playing;
            base::Date changed;
            const IslandPlayer* player;
        };
        std::vector<Ranked> ranked;
        ranked.reserve(m_players.size());
        for (const auto& p : m_players)
            if (p->hasTrack())
                ranked.push_back({front.contains(p->bundleID()), p->isPlaying(), p->lastChange(), p.get()});
        // Example: A is in front and playing, B is paused and changed at t=100, C is paused and
        // changed at t=200. The order is C, B, A. Equal keys keep the players' order.
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.inFront != b.inFront)
                return !a.inFront;
            if (a.playing != b.playing)
                return a.playing;
            return a.changed > b.changed;
        });
        for (const auto& r : ranked)
            list.push_back(Live::media(r.player->bundleID()));
    }

    // Only the chosen element moves to the front. For example, [call, timer, media] with media as
    // primary becomes [media, call, timer]. An entry that is unlisted or already first leaves the
    // list unchanged.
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

NotchIsland::Shown NotchIsland::shown() const
{
    // Modes are tried by precedence: Siri, banner, an expanded activity that is still listed, an
    // empty list (apps while hovering, else idle), and finally compact on the first activity.
    Shown now;
    now.activities = activities();
    if (siriActive.get() || siriPreview.get())
        now.mode = Mode::siri();
    else if (const auto& banner = m_banner.get())
        now.mode = Mode::showing(*banner);
    else if (const auto& open = expanded.get();
             open && std::ranges::find(now.activities, *open) != now.activities.end())
        now.mode = Mode::expanded(*open);
    else if (now.activities.empty())
        now.mode = m_hovering.get() ? Mode::apps() : Mode::idle();
    else
        now.mode = Mode::compact(now.activities.front());
    return now;
}

std::optional<island::Live> NotchIsland::secondaryOf(const Shown& now)
{
    // For example, compact on a call with [call, timer] gives timer; modes without a live give
    // none.
    if (!now.mode.live)
        return std::nullopt;
    for (const auto& live : now.activities)
        if (live != *now.mode.live)
            return live;
    return std::nullopt;
}

island::Mode NotchIsland::mode() const { return shown().mode; }
std::optional<island::Live> NotchIsland::secondary() const { return secondaryOf(shown()); }
platform::Size NotchIsland::size() const { return sizeOf(shown().mode); }

platform::Size NotchIsland::sizeOf(const Mode& shown) const
{
    // Every size is measured from the notch's width W and height H; hovering widens only the
    // compact wings, by S=4 on each side.
    const auto& n = m_notch.get();
    const double W = n.width, H = n.height;
    const bool hover = m_hovering.get();
    const double S = hover ? 4 : 0;
    using K = Mode::Kind;
    using LK = Live::Kind;
    switch (shown.kind) {
    case K::idle:
    case K::siri:
        return {W - 8, H};
    case K::apps: {
        // Pinned apps split over two sides. With 5 apps, perSide is 3, giving W + 2*(102+12) = W +
        // 228. With none, perSide stays 1, giving W + 92.
        const double perSide = std::max<double>(1, std::ceil(double(m_pinned.get().size()) * 0.5));
        return {W + 2 * (34 * perSide + 12), H};
    }
    case K::compact: {
        // A call's or a timer's wing holds an hour-long duration in full.
        const bool wide = shown.live->kind == LK::call || shown.live->kind == LK::timer;
        // A hovered media wing gives W + 2*(36+4) = W + 80.
        return {W + 2 * ((wide ? island::fit::compactWing() : 36) + S), H};
    }
    case K::expanded:
        switch (shown.live->kind) {
        case LK::call:
            return {W + 216, H + 38};
        case LK::timer: {
            // The label ("Temporizador") and the duration keep beside the notch.
            const auto counting = countdown();
            const double content = counting ? island::fit::expandedTimerContent(*counting) : 0;
            return {island::fit::wingsWidth(W, W + 216, content), H + 38};
        }
        case LK::transfer:
            return {W + 208, H + 30};
        case LK::media:
            // The width stays within 420 to 440 for any notch: W=200 gives 420, W=210 gives 430.
            return {std::clamp(W + 220, 420.0, 440.0), H + 150};
        }
        // A live kind not handled above falls to the default size after the switch.
        break;
    case K::banner:
        return std::visit(
            [&](const auto& kind) -> platform::Size {
                using T = std::decay_t<decltype(kind)>;
                // Any banner kind not matched before the last branch gets the alarm's size.
                if constexpr (std::is_same_v<T, Banner::Airpods>)
                    return hover ? island::fit::pillSize(kind, n) : platform::Size {W + 132, H};
                else if constexpr (std::is_same_v<T, Banner::Charging>)
                    return {W + 200, H};
                else if constexpr (std::is_same_v<T, Banner::KeepAwake>)
                    return island::fit::keepAwakeSize(kind, n);
                else if constexpr (std::is_same_v<T, Banner::Copied>)
                    return {W + 172, H};
                else if constexpr (std::is_same_v<T, Banner::Received>)
                    return island::fit::receivedSize(kind, n);
                else
                    return island::fit::alarmSize(kind, n);
            },
            shown.banner->kind);
    }
    return {W - 8, H};
}

void NotchIsland::toggleExpanded(const Live& live)
{
    // Toggling the same live closes it, and any other live replaces the open one.
    if (expanded.peek() == live)
        expanded = std::nullopt;
    else
        expanded = live;
    // Opening a media activity asks its player to refresh its progress at once.
    if (const auto& open = expanded.peek(); open && open->isMedia())
        if (auto* p = player(open->bundleID))
            p->refreshProgress();
}

MediaPlayer* NotchIsland::mediaPlayer(const std::string& bundleID) const
{
    // Players passed in Options that are not MediaIslandPlayer give null here.
    if (auto* found = dynamic_cast<MediaIslandPlayer*>(player(bundleID)))
        return found->media().get();
    return nullptr;
}

IslandPlayer* NotchIsland::player(const std::string& bundleID) const
{
    // A linear search; with duplicate bundle identifiers, the earliest player wins.
    for (const auto& p : m_players)
        if (p->bundleID() == bundleID)
            return p.get();
    return nullptr;
}

} // namespace irvo
