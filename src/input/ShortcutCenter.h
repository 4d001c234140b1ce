#pragma once

#include "base/Observation.h"
#include "base/RunLoop.h"
#include "input/Shortcut.h"
#include "mixer/SavingProperty.h"
#include "platform/EventSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace irvo::platform {
struct Platform;
class EventTap;
class HotKey;
class HotKeyHandler;
}

namespace irvo {

struct AudioApp;
class DeviceStore;
class DisplayController;
class Mixer;

// The global shortcuts: which are switched on ("shortcut." and the raw value,
// on when absent), their hot keys with the system while on and permitted,
// the actions they perform with their HUDs, and the media-key tap that lets
// the volume keys drive software volume and the brightness keys an external
// display. The window-switcher pair is no hot key: switching it on takes the
// system's Command-Tab over.
//
// One instance for the process, made with `make`, which also sets `current`;
// the hot-key handler and the media-key tap reach it only through that.
// Main loop only.
class ShortcutCenter : public std::enable_shared_from_this<ShortcutCenter> {
public:
    static constexpr const char* mediaKeysKey = "mediaKeysForSoftwareVolume";
    // How often trust is looked at after `requestAccessibility`.
    static constexpr base::Duration trustPollInterval = base::seconds(1.5);

    static std::shared_ptr<ShortcutCenter>
    make(platform::Platform& platform, Mixer& mixer, DeviceStore& devices, DisplayController& displays);
    ~ShortcutCenter();
    ShortcutCenter(const ShortcutCenter&) = delete;
    ShortcutCenter& operator=(const ShortcutCenter&) = delete;

    static std::weak_ptr<ShortcutCenter> current;

    base::Property<bool> isAccessibilityTrusted {false};
    // The volume-key option; every assignment stores it and updates the tap.
    SavingProperty<bool> mediaKeysEnabled;
    // Bumped on every `setEnabled`, so that views asking `isEnabled` redraw.
    base::Property<int> revision {0};

    Mixer& mixer;
    DeviceStore& devices;
    DisplayController& displays;

    std::function<void()> onClipboard;
    std::function<void()> onMicrophoneMute;
    std::function<void()> onKeepAwake;
    std::function<void(Shortcut)> onSnap;

    // Reads `revision`, then the stored switch (absent: on).
    bool isEnabled(Shortcut shortcut) const;
    // Stores the switch and registers the shortcut (and the backward
    // switcher with the switcher) accordingly.
    void setEnabled(bool enabled, Shortcut shortcut);
    // Registers every shortcut anew from its stored switch, writing nothing,
    // then updates the media-key tap; for a change of permissions.
    void refreshAvailability();
    // Whether the permissions the shortcut needs are granted.
    static bool isAvailable(Shortcut shortcut, platform::Platform& platform);
    // Asks for Accessibility with the system prompt, then watches for trust.
    void requestAccessibility();
    // Installs the media-key tap while an option wants it and the process is
    // trusted, and removes it otherwise.
    void updateMediaKeyTap();
    // The media-key tap's body: the event to pass on, or none to remove it.
    std::optional<platform::Event> handle(platform::EventType type, platform::Event& event);
    // Runs a shortcut's action, as its hot key does.
    void perform(Shortcut shortcut);

    // Inspection, for tests.
    bool hasHotKey(Shortcut shortcut) const { return m_hotKeys.contains(shortcut); }
    bool hasMediaKeyTap() const { return m_eventTap != nullptr; }
    bool isPollingTrust() const { return m_trustTimer.isValid(); }

    static constexpr uint64_t mediaKeyMask = 0x4000;

private:
    ShortcutCenter(platform::Platform& platform, Mixer& mixer, DeviceStore& devices, DisplayController& displays);
    void start();
    bool storedSwitch(Shortcut shortcut) const;
    void registerShortcut(Shortcut shortcut, bool enabled);
    void showAppHUD(const AudioApp& app, float volume, bool muted);
    void showNoSoundHUD();
    void toggleEqualizer();
    void nextOutput();
    std::optional<platform::Event> brightnessKey(int keyType, bool down, double step, platform::Event& event);
    std::optional<platform::Event> volumeKey(int keyType, bool down, float step, platform::Event& event);

    platform::Platform& m_platform;
    std::map<Shortcut::Value, std::unique_ptr<platform::HotKey>> m_hotKeys;
    std::unique_ptr<platform::HotKeyHandler> m_handler;
    std::unique_ptr<platform::EventTap> m_eventTap; // with its run-loop source
    base::Timer m_trustTimer;
};

} // namespace irvo
