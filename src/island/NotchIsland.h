#pragma once

#include "base/Observation.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "base/Task.h"
#include "island/ClockWatcher.h"
#include "island/IslandPlayer.h"
#include "island/IslandTypes.h"
#include "platform/EventSystem.h"
#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "siri/SiriGlassAudio.h"
#include "siri/SiriGlassLevels.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
class AudioHardware;
class PowerSources;
}
namespace irvo::ui {
class EventMonitor;
class Panel;
class View;
}

namespace irvo {

class NotchIsland;
class AppWindowWatcher;
class DeviceStore;
class DownloadsWatcher;
class HeadphoneBattery;
class InputMeter;
class KeepAwake;
class LevelTap;
class MediaPlayer;
class MicListener;
class ScreenLens;
class SiriWatcher;
class PropertyListener;
struct AudioProcess;

// What the island is made with.
struct NotchIslandOptions {
    // Builds the panel's content over the island.
    using ContentFactory = std::function<ui::View(NotchIsland&)>;
    // The now-playing players, in the order the island ranks equal ones;
    // none given: the nine players of Spotify, Music and the browsers.
    std::optional<std::vector<std::shared_ptr<IslandPlayer>>> players {};
    // The panel's content; none: the plain outline of the island's size.
    ContentFactory content {};
    // The app's lens of the screen, which Siri's drop looks through; none: no lens.
    ScreenLens* lens = nullptr;
};

// One of the island's switches, stored under its settings key: every
// assignment stores the value and runs the owner's follow-up, even when the
// value does not change; observers hear only real changes.
class IslandSwitch {
public:
    IslandSwitch(bool initial, std::function<void(bool)> onAssign);
    bool get() const { return m_value.get(); }
    bool operator()() const { return get(); }
    bool peek() const { return m_value.peek(); }
    void set(bool value);
    IslandSwitch& operator=(bool value)
    {
        set(value);
        return *this;
    }

private:
    base::Property<bool> m_value;
    std::function<void(bool)> m_onAssign;
};

// The notch island's model: the state its sources write (calls, countdowns,
// transfers, players, banners, pinned apps), the state derived from it that
// the views draw (`activities`, `mode`, `secondary`, `size`), and the
// borderless panel over the notch of the built-in display with its hover
// tracking. The derived state is computed on every read, never cached.
//
// Without a notched screen, or while the island is off, there is no panel:
// banners are then ignored, and hovering never starts. Main thread only; the
// timers, tasks, taps and monitors it starts end with it.
class NotchIsland {
public:
    using Live = island::Live;
    using Mode = island::Mode;
    using Banner = island::Banner;
    using Call = island::Call;
    using Countdown = island::Countdown;
    using Transfer = island::Transfer;
    using ContentFactory = NotchIslandOptions::ContentFactory;

    static constexpr const char* enabledKey = "islandEnabled";
    static constexpr const char* showsMusicKey = "islandShowsMusic";
    static constexpr const char* showsSiriKey = "islandShowsSiri";
    static constexpr const char* transfersKey = "islandTransfers";
    static constexpr const char* seekKey = "islandSeek";
    // The player whose automation the seek switch needs.
    static constexpr const char* seekPlayer = "com.spotify.client";
    static constexpr double pollInterval = 1.0;
    static constexpr double pollTolerance = 0.3;
    static constexpr const char* pinnedKey = "islandPinnedApps";
    static constexpr size_t maxPinned = 8;
    static constexpr double panelWidth = 760;
    static constexpr double panelHeight = 340;
    static constexpr double hoverInterval = 1.0 / 30;
    static constexpr int hoverMissLimit = 4; // the miss after these ends hovering
    static constexpr double bannerHoverPoll = 0.3;
    static constexpr double bannerGrace = 1.2;
    static constexpr double alarmRepeat = 1.4; // seconds between the alarm's plays
    static constexpr int alarmPlays = 43;
    static constexpr double clockBannerSeconds = 8;
    // A call whose app identifier begins so is simulated; polls leave it alone.
    static constexpr const char* demoCallPrefix = "demo";
    // The daemon that carries FaceTime's audio.
    static constexpr const char* faceTimeDaemon = "com.apple.avconferenced";
    static constexpr const char* faceTimeApp = "com.apple.FaceTime";

    using Options = NotchIslandOptions;

    NotchIsland(platform::Platform& platform, Options options = {});
    ~NotchIsland();
    NotchIsland(const NotchIsland&) = delete;
    NotchIsland& operator=(const NotchIsland&) = delete;

    // ---- Settings --------------------------------------------------------------
    IslandSwitch isEnabled; // "islandEnabled"; places or removes the panel
    // "islandTransfers": read as off at creation without access to Downloads.
    IslandSwitch transfersEnabled;
    // "islandSeek": read as off at creation when automating the seek player
    // is refused or would need the user's consent.
    IslandSwitch seekEnabled;
    IslandSwitch showsMusic; // "islandShowsMusic"
    IslandSwitch showsSiri; // "islandShowsSiri"

    // ---- State the sources and views write -------------------------------------
    // Siri's overlay shows (the watcher's state, or the demo's); Siri mode
    // follows every change.
    base::Property<bool> siriActive {false};
    // The onboarding's preview of the glass, fed with made-up speech.
    base::Property<bool> siriPreview {false};
    // The activity the user opened; meaningful only while it is listed.
    base::Property<std::optional<Live>> expanded;
    // The activity the user brought to the front with the bubble.
    base::Property<std::optional<Live>> primary;
    base::Property<std::optional<Call>> call;
    base::Property<std::optional<Countdown>> ownCountdown;
    base::Property<std::optional<Countdown>> clockCountdown;
    base::Property<std::optional<Transfer>> transfer;
    // Bundle identifiers of the player apps whose window is in front.
    base::Property<std::set<std::string>> inFront;

    // ---- Shared services, handed over once the app has launched ----------------
    DeviceStore* devices = nullptr;
    InputMeter* inputMeter = nullptr;
    KeepAwake* keepAwake = nullptr;
    HeadphoneBattery* battery = nullptr;
    // Stores the shared services and starts the sources that need them,
    // among them the one-second poll. Called once, when the launch finishes.
    void attach(DeviceStore& devices, InputMeter& inputMeter, KeepAwake& keepAwake, HeadphoneBattery& battery);

    // ---- Poll and level tap --------------------------------------------------------
    // The call check: given the audio processes on every second poll tick
    // while a call is set or a call app runs. Starts, keeps or ends `call`.
    std::function<void(const std::vector<AudioProcess>&)> pollCall;
    // Apps whose running justifies the call check, by bundle identifier.
    static bool isCallApp(const std::string& bundleID);
    // The name shown for a call app; none for other apps.
    static std::optional<std::string> callAppName(const std::string& bundleID);
    // Whether the island itself started the input meter for a call.
    bool startedMeter() const { return m_startedMeter; }

    // ---- Countdown -----------------------------------------------------------------
    // Makes `countdown` the own countdown and times it; ringing when it ends.
    void start(const Countdown& countdown);
    // An own alarm at `at`, or at the same time tomorrow when `at` has passed.
    void setAlarm(base::Date at);
    // Sixty seconds more for the own countdown; the Clock app's cannot be lengthened.
    void addMinute();
    // Ends the own countdown; without one, opens the Clock app.
    void cancelCountdown();
    bool isAlarmSounding() const { return m_alarmSound.isValid(); }
    // The Clock watcher, made by `attach`.
    ClockWatcher* clock() const { return m_clock.get(); }
    int pollTick() const { return m_pollTick; }
    bool isPolling() const { return m_callTimer.isValid(); }
    // For quitting: takes down the level tap, the pointer tap and the panel,
    // and no screen change brings them back.
    void shutdown();
    // Measures the sound of the player app whose music the island shows.
    base::Property<std::shared_ptr<LevelTap>> levelTap;
    const std::optional<std::string>& levelTapPlayer() const { return m_levelTapPlayer; }
    // One front-app watcher per player, in the players' order.
    const std::vector<std::unique_ptr<AppWindowWatcher>>& watchers() const { return m_watchers; }

    // ---- Derived state -----------------------------------------------------------
    std::vector<Live> activities() const;
    std::optional<Countdown> countdown() const;
    Mode mode() const;
    std::optional<Live> secondary() const;
    platform::Size size() const;

    platform::Platform& platform() const { return m_platform; }

    // Opens `live`, or closes it when it is the one open.
    void toggleExpanded(const Live& live);
    // The first player of this bundle identifier.
    IslandPlayer* player(const std::string& bundleID) const;
    const std::vector<std::shared_ptr<IslandPlayer>>& players() const { return m_players; }
    // The now-playing model behind a player the island made itself.
    MediaPlayer* mediaPlayer(const std::string& bundleID) const;

    // ---- Panel, notch and hover --------------------------------------------------
    // The first screen with a notch (a top safe area and the area left of it).
    static std::optional<platform::ScreenInfo> notchedScreen(const platform::Screens& screens);
    const platform::Size& notch() const { return m_notch.get(); }
    const platform::Rect& screenFrame() const { return m_screenFrame; }
    ui::Panel* panel() const { return m_panel.get(); }
    bool hovering() const { return m_hovering.get(); }
    void setHovering(bool hovering);
    // The island's area in global bottom-left points, widened by `margin`.
    platform::Rect hitRect(double margin) const;
    // For tests: the event tap, and whether the monitors stand in for it.
    platform::EventTap* mouseTap() const { return m_mouseTap.get(); }
    bool usesMonitors() const { return m_globalMonitor != nullptr; }
    bool isHoverTimerRunning() const { return m_hoverTimer.isValid(); }

    // ---- Pinned apps -------------------------------------------------------------
    const std::vector<std::filesystem::path>& pinned() const { return m_pinned.get(); }
    std::vector<std::filesystem::path> leftApps() const;
    std::vector<std::filesystem::path> rightApps() const;
    void add(const std::vector<std::filesystem::path>& apps);
    void remove(const std::filesystem::path& app);
    // Moves the entries at `offsets` before `destination`, an offset in the
    // list as it was before the move. Offsets outside the list are ignored.
    void move(const std::vector<size_t>& offsets, size_t destination);

    // ---- Transfers and seeking ------------------------------------------------------
    // The "İndirmeler ve AirDrop" switch. On asks for the Downloads folder
    // first and switches on only when granted; off ends the watcher and the
    // transfer at once. "On" while an answer is pending is ignored, and an
    // answer that comes after an "off" or a newer request is dropped.
    void setTransfers(bool on);
    // The seek switch: on asks to automate the seek player first, with the
    // same rules for late answers; off stores false at once.
    void setSeek(bool on);
    bool isAskingForTransfers() const { return m_transfersAsk.pending; }
    bool isAskingForSeek() const { return m_seekAsk.pending; }
    // Ends the transfer activity; a completed one with a URL shows the received banner.
    void finishTransfer(const Transfer& transfer, bool completed);
    // A made-up transfer of about 4 s into the Downloads folder, for the demo.
    void simulateTransfer(bool airdrop);
    DownloadsWatcher* downloads() const { return m_downloads.get(); }
    static constexpr double receivedBannerSeconds = 5;
    static constexpr int demoSteps = 20;
    static constexpr double demoStep = 0.2;

    // ---- Banners -----------------------------------------------------------------
    const std::optional<Banner>& banner() const { return m_banner.get(); }
    // Shows a banner of `kind`, for `seconds` or (none) until dismissed.
    void show(Banner::Kind kind, std::optional<double> seconds);
    void dismissBanner();
    // A tap on the island while a banner shows.
    void tapBanner();

    // ---- Announcements: headphones, charging, keep-awake --------------------------
    struct BluetoothOutput {
        std::string uid;
        std::string name;
        bool operator==(const BluetoothOutput&) const = default;
    };
    static constexpr double headphonesSeconds = 5.0;
    static constexpr double chargingSeconds = 3.5;
    static constexpr double keepAwakeSeconds = 2.2;
    // The headphones banner for `name`. Without levels, the headphone battery
    // is read at once and its next list fills the same banner in.
    void announceHeadphones(const std::string& name, std::vector<island::HeadphoneBatteryLevel> levels);
    static std::string symbol(const std::string& forHeadphones);
    // The headphones banner of a made-up pair of AirPods Pro with levels.
    void demoAirPods();
    // The Bluetooth outputs among the audio devices, in the system's order.
    static std::vector<BluetoothOutput> bluetoothOutputs(platform::AudioHardware& audio);
    // The UIDs of the Bluetooth outputs at the last look.
    const std::set<std::string>& knownBluetoothOutputs() const { return m_bluetoothOutputs; }
    // True on AC power, false on battery, none when unknown.
    const std::optional<bool>& pluggedIn() const { return m_pluggedIn; }

    // ---- Siri ----------------------------------------------------------------------
    static constexpr double siriTick = 1.0 / 30;
    static constexpr int answerReadEvery = 8; // ticks
    static constexpr size_t longAnswerPart = 40; // characters
    static constexpr double lensWidth = 320;
    static constexpr double lensHeight = 260;
    // The drop's voice: the levels of the other apps' sound and the
    // microphone, thirty times a second while Siri shows.
    const std::shared_ptr<SiriGlassAudio::Feed> siriFeed;
    // Siri's answer: the overlay's texts that are not the question, and
    // those joined for one line (or one per line when a part is long).
    base::Property<std::optional<std::string>> siriAnswer;
    base::Property<std::vector<std::string>> siriAnswerParts;
    // Makes or drops the watcher as "islandShowsSiri" says; none before attach.
    void watchSiri();
    SiriWatcher* siri() const { return m_siri.get(); }
    // Band levels of a level tap (RMS, five bands) as the drop's voice levels.
    static SiriGlassLevels levels(const std::optional<std::vector<float>>& bands);
    // The preview's made-up speech at `t` seconds.
    static SiriGlassLevels previewLevels(float t);
    // Reads the overlay's texts into the answer (every 8th Siri tick).
    void readSiriAnswer();
    MicListener* siriMic() const { return m_siriMic.get(); }
    LevelTap* siriTap() const { return m_siriTap.get(); }
    bool isSiriTicking() const { return m_siriTimer.isValid(); }
    bool isPreviewTicking() const { return m_previewTimer.isValid(); }
    ScreenLens* lens() const { return m_lens; }

    // ---- Demo hook ---------------------------------------------------------------
    static constexpr double demoCallSeconds = 30;
    static constexpr double demoSiriSeconds = 5;
    // A made-up Zoom call that ends after 30 s.
    void simulateCall();
    // Siri's glow for 5 s.
    void simulateSiri();

private:
    // The activities and the mode, derived once for the reads that need both.
    struct Shown {
        std::vector<Live> activities;
        Mode mode;
    };
    Shown shown() const;
    static std::optional<Live> secondaryOf(const Shown& now);
    platform::Size sizeOf(const Mode& shown) const;
    void refresh();
    std::unique_ptr<ui::Panel> makePanel();
    void teardown();
    void startMouseTap();
    void pointerMoved(platform::Point topLeft);
    void hoverTick();
    void savePinned();
    void watchFrontApps();
    void pollAudioApps();
    void observeMode();
    void updateLevels();
    void stopLevelTap();
    // The player of the media shown in compact or expanded mode, if any.
    IslandPlayer* shownMediaPlayer() const;
    void detectCall(const std::vector<AudioProcess>& processes);
    void callChanged(bool isSet);
    void watchClock();
    void clockTimersChanged(const std::vector<ClockWatcher::Timer>& timers);
    void clockRang(const std::string& text);
    void countdownFinished();
    void startAlarmSound();
    base::Task<void> removeBanner(std::weak_ptr<bool> alive, std::string id, base::Duration after);
    void observeKeepAwake();
    void watchBluetooth();
    void bluetoothChanged();
    void watchPower();
    void powerChanged();
    static std::optional<bool> isPluggedIn(const platform::PowerSources& sources);
    void installDemoHook();
    void observeSiri();
    void endSiri();
    void siriVoice(bool on);
    void previewVoice(bool on);
    void siriTickFired();
    void previewTickFired();
    void startLens();
    // A permission request of a switch: the generation tells a late answer.
    struct PermissionAsk {
        uint64_t generation = 0;
        bool pending = false;
    };
    void watchTransfers();
    // Whether `on` starts a request: "off" outdates the one under way, and
    // "on" while one is under way is ignored.
    static bool startAsking(PermissionAsk& ask, bool on);
    // Applies the request's answer, unless a later click outdated it.
    base::Task<void> askPermission(
        std::weak_ptr<bool> alive, PermissionAsk* ask, uint64_t generation, base::Task<bool> request,
        std::function<void(bool)> apply);
    base::Task<void> playDemoTransfer(std::weak_ptr<bool> alive);

    platform::Platform& m_platform;
    ContentFactory m_content;
    std::vector<std::shared_ptr<IslandPlayer>> m_players;
    base::Property<std::vector<std::filesystem::path>> m_pinned;
    base::Property<bool> m_hovering {false};
    base::Property<std::optional<Banner>> m_banner;
    base::Property<platform::Size> m_notch;
    platform::Rect m_screenFrame;
    double m_primaryHeight = 0; // for flipping event locations
    std::unique_ptr<ui::Panel> m_panel;
    std::unique_ptr<platform::EventTap> m_mouseTap;
    std::unique_ptr<ui::EventMonitor> m_globalMonitor;
    std::unique_ptr<ui::EventMonitor> m_localMonitor;
    base::Timer m_hoverTimer;
    int m_hoverMisses = 0;
    base::TaskHandle m_bannerTask;
    base::Timer m_alarmSound; // the own countdown's alarm; banners only stop it
    base::Subscription m_screenObserver;
    std::vector<std::unique_ptr<AppWindowWatcher>> m_watchers;
    base::Timer m_callTimer;
    int m_pollTick = 0;
    std::optional<std::string> m_levelTapPlayer;
    base::ObservationToken m_modeObservation;
    base::Timer m_countdownTimer;
    int m_alarmPlays = 0; // plays of the alarm sound after the first
    std::unique_ptr<ClockWatcher> m_clock;
    base::Subscription m_callObserver;
    bool m_hadCall = false;
    bool m_startedMeter = false;
    base::ObservationToken m_keepAwakeObservation;
    base::ObservationToken m_headphonesObservation;
    std::unique_ptr<PropertyListener> m_deviceListener;
    std::set<std::string> m_bluetoothOutputs;
    std::optional<base::Subscription> m_powerSource;
    std::optional<bool> m_pluggedIn;
    base::Subscription m_demoHook;
    std::unique_ptr<DownloadsWatcher> m_downloads;
    PermissionAsk m_transfersAsk;
    PermissionAsk m_seekAsk;
    // Siri.
    ScreenLens* m_lens = nullptr;
    base::Timer m_previewTimer;
    base::Duration m_previewStart {};
    std::unique_ptr<MicListener> m_siriMic;
    std::unique_ptr<LevelTap> m_siriTap;
    base::Timer m_siriTimer;
    int m_siriTicks = 0;
    std::vector<std::string> m_lastSiriTexts;
    std::set<std::string> m_siriQuestions;
    std::optional<std::vector<std::string>> m_pendingParts;
    std::unique_ptr<SiriWatcher> m_siri;
    base::Subscription m_siriActiveObserver;
    base::Subscription m_siriPreviewObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_shutDown = false;
};

} // namespace irvo
