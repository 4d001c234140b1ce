// The island's life after creation: the front-app watchers, the sources
// started by `attach`, the one-second poll and the level tap.
#include "app/SupportLog.h"
#include "audio/AudioApp.h"
#include "audio/AudioProcess.h"
#include "island/AppWindowWatcher.h"
#include "island/NotchIsland.h"
#include "mixer/LevelTap.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace irvo {

namespace islandlifecycle_detail {
    // A call app's bundle identifier and the name shown for it.
    struct CallApp {
        std::string_view id;
        std::string_view name;
    };
    // Several identifiers can share one shown name, such as the two Teams and the two WhatsApp
    // builds.
    constexpr std::array<CallApp, 11> callApps {{
        {"us.zoom.xos", "Zoom"},
        {"com.microsoft.teams2", "Teams"},
        {"com.microsoft.teams", "Teams"},
        {"com.apple.FaceTime", "FaceTime"},
        {"com.hnc.Discord", "Discord"},
        {"com.tinyspeck.slackmacgap", "Slack"},
        {"net.whatsapp.WhatsApp", "WhatsApp"},
        {"desktop.WhatsApp", "WhatsApp"},
        {"ru.keepcoder.Telegram", "Telegram"},
        {"com.skype.skype", "Skype"},
        {"Cisco-Systems.Spark", "Webex"},
    }};

    // Whether a player's wave moves, so that its level tap is worth running.
    bool playing(const IslandPlayer* player) { return player && player->isPlaying(); }

    // Reads the full audio process list and groups it by app on every call.
    std::vector<AudioApp> audioApps(platform::Platform& platform)
    {
        return AudioApp::group(AudioProcess::all(platform.audio, platform.workspace), platform.workspace);
    }
}

// An app counts as a call app exactly when it has an entry in the table.
bool NotchIsland::isCallApp(const std::string& bundleID) { return callAppName(bundleID).has_value(); }

std::optional<std::string> NotchIsland::callAppName(const std::string& bundleID)
{
    using islandlifecycle_detail::callApps;
    // A linear search for an exact, case-sensitive match of the whole bundle identifier.
    auto app = std::ranges::find(callApps, std::string_view(bundleID), &islandlifecycle_detail::CallApp::id);
    if (app == callApps.end())
        return std::nullopt;
    return std::string(app->name);
}

// Creates one front-window watcher per player and keeps it in m_watchers, so its callback keeps
// firing. Each watcher inserts its player's id into `inFront` or removes it.
void NotchIsland::watchFrontApps()
{
    for (const auto& p : m_players) {
        auto watcher = std::make_unique<AppWindowWatcher>(m_platform, p->bundleID());
        const std::string id = p->bundleID();
        // The set is seeded here so it is correct before the watcher reports its first change.
        if (watcher->inFront())
            inFront.modify([&](auto& set) { set.insert(id); });
        watcher->onChange = [this, id](bool front) {
            // Because `inFront` is a set, inserting an id that is already present or erasing one
            // that is absent changes nothing.
            inFront.modify([&](auto& set) {
                if (front)
                    set.insert(id);
                else
                    set.erase(id);
            });
        };
        m_watchers.push_back(std::move(watcher));
    }
}

// Stores the shared objects first, then starts each source. observeKeepAwake returns early while
// keepAwake is null, and the headphone banner relies on battery, so the assignments must come
// before the calls.
void NotchIsland::attach(
    DeviceStore& devices_, InputMeter& inputMeter_, KeepAwake& keepAwake_, HeadphoneBattery& battery_)
{
    devices = &devices_;
    inputMeter = &inputMeter_;
    keepAwake = &keepAwake_;
    battery = &battery_;
    observeKeepAwake();
    watchBluetooth();
    watchPower();
    // Transfers are watched only if they are enabled at the moment of attach.
    if (transfersEnabled.peek())
        watchTransfers();
    watchClock();
    // A repeating poll every pollInterval seconds, with pollTolerance as the allowed timing slack.
    m_callTimer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(pollInterval), true,
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired())
                pollAudioApps();
        },
        base::seconds(pollTolerance));
    watchSiri();
    installDemoHook();
}

void NotchIsland::pollAudioApps()
{
    // The tick counter lets calls be checked only on every second poll.
    ++m_pollTick;
    std::set<std::string> running;
    for (const auto& app : m_platform.workspace.runningApplications())
        if (app.bundleIdentifier)
            running.insert(*app.bundleIdentifier);

    // Calls are checked on even ticks, and only while a call is set or some call app is running.
    // Keeping the check going while a call is set lets the call's end be seen after its app quits.
    const bool callsDue = m_pollTick % 2 == 0
        && (call.peek() || std::ranges::any_of(running, [](const auto& id) { return isCallApp(id); }));
    // A browser is polled while it runs or while it still holds a track, so one that quit
    // mid-track is updated to not playing.
    std::vector<IslandPlayer*> browsers;
    for (const auto& p : m_players)
        if (p->isBrowser() && (running.contains(p->bundleID()) || p->hasTrack()))
            browsers.push_back(p.get());
    // When neither calls nor browsers need it, the process list is not read at all.
    if (!callsDue && browsers.empty())
        return;

    // The process list is read at most once per tick.
    const auto processes = AudioProcess::all(m_platform.audio, m_platform.workspace);
    if (callsDue && pollCall)
        pollCall(processes);
    if (browsers.empty())
        return;
    // Processes are grouped once and shared by every browser.
    const auto apps = AudioApp::group(processes, m_platform.workspace);
    for (auto* browser : browsers) {
        auto app = std::ranges::find(apps, browser->bundleID(), &AudioApp::id);
        // A browser that is absent from the grouped apps is marked as not playing.
        browser->updateFromBrowser(app != apps.end() && app->isPlaying);
    }
}

void NotchIsland::observeMode()
{
    // Tracking fires once per registration, so the change callback re-registers by calling
    // observeMode again after updateLevels.
    m_modeObservation = base::withObservationTracking(
        m_platform.mainLoop,
        [this] {
            (void)mode();
            // The players whose wave the tap serves: a pause stops the tap,
            // playback starts it again, so nothing wakes while nothing plays.
            (void)islandlifecycle_detail::playing(shownMediaPlayer());
            // The tap's own player is read too, so pausing music that is hidden behind something
            // else still stops its tap.
            if (m_levelTapPlayer)
                (void)islandlifecycle_detail::playing(player(*m_levelTapPlayer));
        },
        [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.expired())
                return;
            updateLevels();
            observeMode();
        });
}

void NotchIsland::stopLevelTap()
{
    // The tap is invalidated before its reference is dropped.
    if (const auto& tap = levelTap.peek())
        tap->invalidate();
    levelTap = nullptr;
    m_levelTapPlayer.reset();
}

IslandPlayer* NotchIsland::shownMediaPlayer() const
{
    // Returns a player only while the compact or expanded island shows a media activity.
    const auto now = shown();
    const bool showsMedia = (now.mode.kind == Mode::Kind::compact || now.mode.kind == Mode::Kind::expanded)
        && now.mode.live && now.mode.live->isMedia();
    return showsMedia ? player(now.mode.live->bundleID) : nullptr;
}

void NotchIsland::updateLevels()
{
    // Starts, keeps, replaces or stops the one level tap so that it follows the shown, playing
    // media player.
    const auto now = shown();
    const bool showsMedia = (now.mode.kind == Mode::Kind::compact || now.mode.kind == Mode::Kind::expanded)
        && now.mode.live && now.mode.live->isMedia();
    // When no media is shown, the tap survives only if its player is still playing and its media
    // activity is still among the current activities.
    if (!showsMedia) {
        // Music only hidden behind a banner, another activity or Siri keeps its tap.
        if (m_levelTapPlayer && islandlifecycle_detail::playing(player(*m_levelTapPlayer))
            && std::ranges::find(now.activities, Live::media(*m_levelTapPlayer)) != now.activities.end())
            return;
        stopLevelTap();
        return;
    }
    const std::string id = now.mode.live->bundleID;
    auto* shownPlayer = player(id);
    // Without a panel there is no wave to draw, and an unknown player has nothing to measure.
    if (!m_panel || !shownPlayer) {
        stopLevelTap();
        return;
    }
    if (!islandlifecycle_detail::playing(shownPlayer)) {
        // A paused wave lies flat: its tap would only keep the audio clock awake.
        if (m_levelTapPlayer == id)
            stopLevelTap();
        return;
    }
    const auto apps = islandlifecycle_detail::audioApps(m_platform);
    auto app = std::ranges::find(apps, shownPlayer->bundleID(), &AudioApp::id);
    // If the player's audio process cannot be found, any existing tap is left untouched.
    if (app == apps.end() || app->processObjects.empty())
        return;
    // A tap that already covers exactly these process objects is kept rather than rebuilt.
    if (const auto& tap = levelTap.peek(); tap && tap->processObjects() == app->processObjects)
        return;
    if (const auto& old = levelTap.peek())
        old->invalidate();
    // A failed tap leaves levelTap empty and is written to the support log with the player's id.
    auto made = LevelTap::make(m_platform, app->processObjects, false);
    if (made) {
        levelTap = std::shared_ptr<LevelTap>(std::move(*made));
        m_levelTapPlayer = id;
    } else {
        levelTap = nullptr;
        SupportLog::log("ada", "Dalga ölçülemedi (" + shownPlayer->bundleID() + "): " + made.error().description());
    }
}

} // namespace irvo
