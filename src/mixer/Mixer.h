#pragma once

#include "audio/AudioApp.h"
#include "audio/AudioDevice.h"
#include "audio/CoreAudioError.h"
#include "audio/PropertyListener.h"
#include "audio/SoftwareVolume.h"
#include "base/Clock.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "mixer/AppAudioSettings.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class AudioTap;
class DeviceStore;
class Equalizer;

// Per-app sound: the apps the mixer shows, each app's stored volume, mute and
// output device, each output's software volume, and the last error of the tap
// machinery. Settings operations save the whole table and either set one
// tap's gain target or reconcile: build, move or drop the app taps and the
// remainder tap that carries everything else on the default output (the
// software volume and the equaliser for processes without a tap).
//
// Main loop only; the taps' DSP runs on their own queues. Tap failures never
// reach the callers of the settings operations: they become `lastError`.
// A tap creation that failed is not retried for the same app (or the
// remainder), output and processes until the apps, the settings, the
// devices, the default output, the equaliser or a software volume change.
class Mixer final : public SoftwareVolumeControl {
public:
    static constexpr const char* appAudioSettingsKey = "appAudioSettings";
    static constexpr const char* softwareVolumesKey = "softwareVolumes";
    static constexpr const char* maxBoostKey = "maxBoost";
    static constexpr const char* panelWillOpenNotification = "app.irvo.panelWillOpen";
    static constexpr const char* panelDidCloseNotification = "app.irvo.panelDidClose";
    // The app list is polled fast while the panel is open or the page visible.
    static constexpr base::Duration fastPolling = base::seconds(1);
    static constexpr base::Duration slowPolling = base::seconds(2);

    // Loads the stored tables, takes over the store's routing callback and
    // the equaliser's change callback, listens for process changes, starts
    // polling, lists the apps and builds their taps.
    Mixer(platform::Platform& platform, DeviceStore& devices, Equalizer& equalizer);
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    DeviceStore& devices() const { return m_devices; }
    Equalizer& equalizer() const { return m_equalizer; }

    // Observed by the views. `settings` may be replaced wholesale (the
    // General page's reset stores an empty table and calls `reconcile`).
    base::Property<std::vector<AudioApp>> apps; // display order
    base::Property<mixerSettings::AppTable> settings; // by app identifier
    base::Property<mixerSettings::SoftwareTable> softwareVolumes; // by device UID
    base::Property<std::optional<std::string>> lastError;

    // The stored entry of the app, else the defaults.
    AppAudioSettings settingsFor(const AudioApp& app) const;
    // Stores the volume clamped to 0...`highestAppVolume()`, the range of the
    // controls, so that the stored table always reads back; a positive volume
    // unmutes. A non-finite volume is ignored.
    void setVolume(float volume, const AudioApp& app);
    void toggleMute(const AudioApp& app);
    void reset(const AudioApp& app);
    // None sends the app back to the system's default output.
    void setOutput(std::optional<std::string> uid, const AudioApp& app);

    // Re-reads the apps; reconciles when the list changed.
    void refresh();
    bool pageVisible() const { return m_pageVisible; }
    void setPageVisible(bool visible);
    bool panelOpen() const { return m_panelOpen; }
    // The current polling interval.
    base::Duration pollingInterval() const { return m_fast ? fastPolling : slowPolling; }

    // The upper bound of an app's volume: "maxBoost" when stored (at least
    // 1.0), else 1.5.
    float highestAppVolume() const;

    std::optional<AudioApp> frontmostApp() const;
    // Steps the frontmost app's volume (volume shortcuts); none when there
    // is no frontmost audio app.
    std::optional<std::pair<AudioApp, AppAudioSettings>> adjustFrontmost(float step);

    // Stops polling and tears down every tap; later reconciliations do nothing.
    void shutdown();

    // The full reconciliation (see the class comment).
    void reconcile();

    bool usesSoftwareVolume(const std::string& uid) const override;
    std::optional<SoftwareVolume> softwareVolume(const std::string& uid) const override;
    void setSoftwareVolume(SoftwareVolume volume, const std::string& uid) override;
    // Steps the default output's software volume (unmuting); the value
    // before its ceiling applies, or none when the default output does not
    // use software volume.
    std::optional<SoftwareVolume> adjustDefaultSoftwareVolume(float step);

    // Expires when the mixer goes: for views that may outlive it (a window
    // closed after the app's services at quit).
    std::weak_ptr<const bool> lifetime() const { return m_alive; }

    // Inspection, for the pages and tests.
    const std::vector<AudioApp>& allApps() const { return m_allApps; }
    const std::map<std::string, std::unique_ptr<AudioTap>>& taps() const { return m_taps; }
    const AudioTap* remainder() const { return m_remainder.get(); }

private:
    // What a failed tap creation was asked to make.
    struct Attempt {
        bool remainder = false;
        std::string appID;
        std::string outputUID;
        std::vector<platform::AudioObjectID> processes;
        auto operator<=>(const Attempt&) const = default;
    };
    // What the routing callback compares to tell a real change from the
    // echo of the app's own aggregate devices, which the device list hides.
    struct Routing {
        std::vector<AudioDevice> outputs;
        platform::AudioObjectID defaultOutput = 0;
        std::map<std::string, float> limits;
        bool operator==(const Routing&) const = default;
    };

    // Settings.
    template <class Edit> void update(const AudioApp& app, Edit edit);
    std::optional<std::string> outputUID(const AppAudioSettings& settings) const;
    std::optional<AudioDevice> defaultOutput() const;
    float effectiveVolume(const std::string& appID) const;
    void saveSettings();
    void saveSoftwareVolumes(StoredJson::Writer writer);
    static std::string message(const CoreAudioError& error, const std::string& subject);

    // Polling and visibility.
    void observePanel();
    void schedulePolling();
    void setVisibility(bool& flag, bool other, bool value);

    // Reconciliation.
    void routingChanged();
    Routing currentRouting() const;
    bool applyCeilings();
    bool storeSoftwareVolume(SoftwareVolume volume, const std::string& uid, StoredJson::Writer writer);
    void reconcileKeepingFailures();
    void reconcileAppTaps(std::vector<std::string>& errors);
    void reconcileRemainder(std::vector<std::string>& errors);
    void applyDSP();
    void applyFilters(AudioTap& tap) const;
    float deviceGain(const std::string& uid) const;
    std::optional<platform::AudioObjectID> ownProcessObject() const;
    // Makes a tap unless the same attempt failed before; on failure the
    // error text is remembered for that attempt and appended to `errors`.
    std::unique_ptr<AudioTap> makeTap(
        const Attempt& attempt, float gain, float current, const std::string& name, const std::string& subject,
        std::vector<std::string>& errors);

    platform::Platform& m_platform;
    DeviceStore& m_devices;
    Equalizer& m_equalizer;
    StoredJson m_storedSettings;
    StoredJson m_storedSoftwareVolumes;
    std::vector<AudioApp> m_allApps;
    std::set<std::string> m_seenPlaying; // never cleared
    std::map<std::string, std::unique_ptr<AudioTap>> m_taps;
    std::unique_ptr<AudioTap> m_remainder;
    std::map<Attempt, std::string> m_failed;
    Routing m_routing;
    bool m_routingPending = false;
    bool m_shutDown = false;
    bool m_panelOpen = false;
    bool m_pageVisible = false;
    bool m_fast = false;
    base::Timer m_timer;
    std::vector<base::Subscription> m_panelObservers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Last, so that no callback outlives the state its handler touches.
    std::optional<PropertyListener> m_processListener;
};

} // namespace irvo
