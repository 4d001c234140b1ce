/*
 * Holds the mixer's settings side, its app list and its polling; building and dropping taps
 * happens in reconcile. The constructor loads the two stored tables, wires the device store,
 * equaliser and process-list callbacks, and then lists the apps and builds taps. Every settings
 * edit goes through update, which rewrites and saves the whole table and then either retargets one
 * running tap's gain or reconciles. refresh rebuilds the app list from the process list. It runs
 * on the property listener and on a repeating timer whose interval depends on whether the panel or
 * the mixer page is showing.
 */
#include "mixer/Mixer.h"

#include "app/Localization.h"
#include "audio/AudioObject.h"
#include "audio/AudioProcess.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "mixer/AudioTap.h"
#include "mixer/Equalizer.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace sel = platform::hal::selector;
namespace status = platform::hal::status;

Mixer::Mixer(platform::Platform& platform, DeviceStore& devices, Equalizer& equalizer)
    : m_platform(platform)
    , m_devices(devices)
    , m_equalizer(equalizer)
    , m_storedSettings(platform.defaults, appAudioSettingsKey, "ses")
    , m_storedSoftwareVolumes(platform.defaults, softwareVolumesKey, "ses")
{
    // What does not decode is left out; the stored values stay as they are
    // until the user changes an app's or a device's volume.
    const float highest = highestAppVolume();
    // The current ceiling is handed to the app-table decoder. A store that is missing or fails to
    // load starts from an empty table.
    settings.set(m_storedSettings
                     .load([highest](const base::Json& json, Salvage& salvage) {
                         return mixerSettings::decodeAppTable(json, salvage, highest);
                     })
                     .value_or(mixerSettings::AppTable {}));
    softwareVolumes.set(
        m_storedSoftwareVolumes.load(mixerSettings::decodeSoftwareTable).value_or(mixerSettings::SoftwareTable {}));

    // The callbacks hold only a weak reference to m_alive, which dies with the mixer, so a
    // callback or posted task that runs after destruction returns without touching this.
    std::weak_ptr<bool> alive = m_alive;
    m_devices.onRoutingChange = [this, alive] {
        // Called from inside every reload of the store: the work runs on the
        // next loop turn, once however many reloads come before it.
        if (alive.expired() || m_routingPending)
            return;
        // routingChanged clears the flag, so a burst of reloads posts a single task.
        m_routingPending = true;
        m_platform.mainLoop.post([this, alive] {
            if (!alive.expired())
                routingChanged();
        });
    };
    m_equalizer.onChange = [this, alive] {
        if (!alive.expired())
            reconcile();
    };
    m_processListener.emplace(
        platform.audio, platform::hal::systemObject, propertyAddress(sel::processes), [this] { refresh(); });

    // The snapshot is taken before any callback runs, so the first routing callback counts as a
    // change only if the outputs, the default output or the limits differ from startup.
    m_routing = currentRouting();
    observePanel();
    schedulePolling();
    refresh();
    // Ceilings are applied before the first reconcile so that taps start with software volumes
    // already capped. Its result is ignored because reconcile clears every remembered failure
    // anyway.
    applyCeilings();
    reconcile();
}

Mixer::~Mixer() = default;

// MARK: Settings

AppAudioSettings Mixer::settingsFor(const AudioApp& app) const
{
    const auto& table = settings.get();
    if (auto it = table.find(app.id); it != table.end())
        return it->second;
    return {};
}

template <class Edit> void Mixer::update(const AudioApp& app, Edit edit)
{
    // Starts from the stored entry, or the defaults, so an edit changes only the fields it
    // touches.
    auto s = settingsFor(app);
    edit(s);
    auto table = settings.peek();
    // An entry back at the defaults is erased rather than stored. refresh keeps an app that never
    // played listed only while it has a non-default entry.
    if (s.isDefault())
        table.erase(app.id);
    else
        table[app.id] = s;
    settings.set(std::move(table));
    saveSettings();

    // The same output: only the gain moves.
    if (auto it = m_taps.find(app.id); it != m_taps.end()) {
        auto target = outputUID(s);
        if (target && *target == it->second->outputUID()) {
            float gain = s.muted ? 0.0f : s.volume;
            // Example: volume 0.8 on an output whose device gain is 0.5 gives a target of 0.4.
            // This path skips reconcile, so remembered tap failures stay.
            it->second->dsp().target = gain * deviceGain(*target);
            return;
        }
    }
    // Reached when the app has no tap, its output changed, or no output could be resolved at all.
    reconcile();
}

void Mixer::setVolume(float volume, const AudioApp& app)
{
    // A NaN would silence the tap for good and make the table unsavable.
    if (!std::isfinite(volume))
        return;
    // The ceiling is read on each call, so a changed maxBoost takes effect at once. A volume of
    // exactly 0 leaves mute as it was.
    volume = std::clamp(volume, 0.0f, highestAppVolume());
    update(app, [volume](AppAudioSettings& s) {
        s.volume = volume;
        if (volume > 0)
            s.muted = false;
    });
}

void Mixer::toggleMute(const AudioApp& app)
{
    update(app, [](AppAudioSettings& s) { s.muted = !s.muted; });
}

void Mixer::reset(const AudioApp& app)
{
    // Assigning the defaults makes update erase the app's entry.
    update(app, [](AppAudioSettings& s) { s = AppAudioSettings {}; });
}

void Mixer::setOutput(std::optional<std::string> uid, const AudioApp& app)
{
    // None clears outputUID, and the app then follows the default output.
    update(app, [&uid](AppAudioSettings& s) { s.outputUID = std::move(uid); });
}

std::optional<AudioDevice> Mixer::defaultOutput() const { return m_devices.defaultOutputDevice(); }

std::optional<std::string> Mixer::outputUID(const AppAudioSettings& s) const
{
    // An app sent to a device that is gone plays on the default output until
    // the device returns; its stored choice stays.
    if (s.outputUID && m_devices.device(*s.outputUID))
        return s.outputUID;
    if (auto device = defaultOutput())
        return device->uid;
    // None only when the stored device is absent and there is no default output either.
    return std::nullopt;
}

float Mixer::effectiveVolume(const std::string& appID) const
{
    const auto& table = settings.peek();
    auto it = table.find(appID);
    // An app with no entry plays at full volume, 1.0.
    if (it == table.end())
        return 1.0f;
    return it->second.muted ? 0.0f : it->second.volume;
}

void Mixer::saveSettings() { m_storedSettings.save(mixerSettings::encode(settings.peek())); }

void Mixer::saveSoftwareVolumes(StoredJson::Writer writer)
{
    m_storedSoftwareVolumes.save(mixerSettings::encode(softwareVolumes.peek()), writer);
}

std::string Mixer::message(const CoreAudioError& error, const std::string& subject)
{
    // Both statuses get the same text, which names the privacy setting to change. Any other
    // failure reads as "subject: description".
    if (error.status == status::illegalOperation || error.status == status::permissions)
        return L(
            "Irvo'nun uygulama seslerine erişim izni yok. Sistem Ayarları › Gizlilik ve Güvenlik › Ses Kaydı bölümünden izin verin.");
    return base::format("%@: %@", {base::arg(subject), base::arg(error.description())});
}

// MARK: Apps

void Mixer::refresh()
{
    // Processes are grouped into apps first. m_seenPlaying then remembers every app seen playing,
    // so it stays listed after it falls silent.
    m_allApps = AudioApp::group(AudioProcess::all(m_platform.audio, m_platform.workspace), m_platform.workspace);
    for (const auto& app : m_allApps) {
        if (app.isPlaying)
            m_seenPlaying.insert(app.id);
    }

    const auto& table = settings.peek();
    std::vector<AudioApp> listed;
    for (const auto& app : m_allApps) {
        auto entry = table.find(app.id);
        if (m_seenPlaying.contains(app.id) || (entry != table.end() && !entry->second.isDefault()))
            listed.push_back(app);
    }
    // Playing apps come first, then the rest by localized name; stable_sort keeps the grouping
    // order among equal names.
    std::stable_sort(listed.begin(), listed.end(), [](const AudioApp& a, const AudioApp& b) {
        if (a.isPlaying != b.isPlaying)
            return a.isPlaying;
        return base::localizedStandardLess(a.name, b.name);
    });

    // Reconciling only when the shown list changes keeps the frequent polls from clearing failed
    // attempts and retrying tap creation on every tick.
    if (listed != apps.peek()) {
        apps.set(std::move(listed));
        reconcile();
    }
}

float Mixer::highestAppVolume() const
{
    float highest = 1.5f;
    if (m_platform.defaults.has(maxBoostKey)) {
        // A stored value that is no number, or none a 32-bit float holds, leaves the default.
        if (float stored = float(m_platform.defaults.doubleValue(maxBoostKey, 1.5)); std::isfinite(stored))
            highest = stored;
    }
    // Example: a stored 0.8 yields 1.0, a stored 2.0 yields 2.0, and a missing key yields 1.5.
    return highest > 1 ? highest : 1.0f;
}

std::optional<AudioApp> Mixer::frontmostApp() const
{
    auto front = m_platform.workspace.frontmostApplication();
    if (!front)
        return std::nullopt;
    for (const auto& app : m_allApps) {
        // Matches by owning process or by bundle identifier, first hit in m_allApps, which also
        // holds apps that are not listed.
        if (app.ownerPID == front->processIdentifier || (front->bundleIdentifier && app.id == *front->bundleIdentifier))
            return app;
    }
    return std::nullopt;
}

std::optional<std::pair<AudioApp, AppAudioSettings>> Mixer::adjustFrontmost(float step)
{
    auto app = frontmostApp();
    if (!app)
        return std::nullopt;
    auto s = settingsFor(*app);
    const float upper = highestAppVolume();

    // Example: an app muted at 0.7 with step 0.1 starts from 0 and goes to 0.1, and setVolume
    // unmutes it. An unmuted 0.05 with step -0.1 lands on 0 and keeps its mute state.
    float base = s.muted ? 0.0f : s.volume;
    float next = base + step;
    next = next <= 0 ? 0.0f : std::min(next, upper);
    // Rounds to hundredths, then snaps within 0.03 of 1.0: 0.96 plus 0.05 gives 1.01, which is
    // stored as 1.0.
    float rounded = std::round(next * 100) / 100;
    if (std::abs(rounded - 1.0f) < 0.03f)
        rounded = 1.0f;

    setVolume(rounded, *app);
    // The settings are read back after setVolume, so the pair carries the clamped, stored values.
    return std::pair {*app, settingsFor(*app)};
}

// MARK: Polling

void Mixer::observePanel()
{
    auto& center = base::NotificationCenter::defaultCenter();
    // The panel reports opening and closing through notifications, and the page reports through
    // setPageVisible. Both go through setVisibility, each passing the other's flag.
    m_panelObservers.push_back(center.addObserver(panelWillOpenNotification, [this](const base::Notification&) {
        setVisibility(m_panelOpen, m_pageVisible, true);
    }));
    m_panelObservers.push_back(center.addObserver(panelDidCloseNotification, [this](const base::Notification&) {
        setVisibility(m_panelOpen, m_pageVisible, false);
    }));
}

void Mixer::setPageVisible(bool visible) { setVisibility(m_pageVisible, m_panelOpen, visible); }

void Mixer::setVisibility(bool& flag, bool other, bool value)
{
    // Polling changes only when the combined visibility does. Example: the page becomes visible
    // while the panel is open, so only the flag is stored and polling stays fast.
    if (other || flag == value) {
        flag = value;
        return;
    }
    flag = value;
    // Becoming visible refreshes at once instead of waiting for the next tick.
    if (value)
        refresh();
    schedulePolling();
}

void Mixer::schedulePolling()
{
    if (m_shutDown)
        return;
    m_fast = m_panelOpen || m_pageVisible;
    // pollingInterval reads m_fast, so m_fast must be set first.
    m_timer = base::Timer::schedule(
        m_platform.mainLoop, pollingInterval(), true, [this] { refresh(); },
        m_fast ? base::seconds(0.1) : base::seconds(0.5));
}

void Mixer::shutdown()
{
    // The flag also makes later schedulePolling and reconciliation calls return early. The
    // listeners and the store and equaliser callbacks stay in place.
    m_shutDown = true;
    m_timer.invalidate();
    m_taps.clear(); // each tap tears its objects down as it goes
    m_remainder.reset();
}

} // namespace irvo
