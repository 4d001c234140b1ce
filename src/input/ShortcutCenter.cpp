/*
 * Implements the shortcut centre's switches, hot-key registration, trust polling and actions. make
 * builds the single centre, stores it in current and calls start. start hooks the display
 * controller's key-preference change, installs one hot-key handler that maps a pressed id back to
 * a Shortcut for perform, and writes back every stored switch. Every switch change goes through
 * setEnabled, which stores it, bumps revision and re-registers through registerShortcut;
 * refreshAvailability re-registers without writing. perform sends each case to the mixer, the
 * device store, the equalizer or a callback set from outside, and shows a HUD.
 */
#include "input/ShortcutCenter.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "audio/AudioApp.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "controls/VolumeHUD.h"
#include "displays/DisplayController.h"
#include "mixer/Equalizer.h"
#include "mixer/Mixer.h"
#include "platform/HotKeys.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/Workspace.h"
#include "windows/NativeTiling.h"

#include <cairo.h>

#include <cassert>

namespace irvo {

// Weak, so handlers that look the centre up through it never keep it alive; it is empty until make
// runs.
std::weak_ptr<ShortcutCenter> ShortcutCenter::current;

namespace shortcut_center_detail {
    // The HUD's picture of an app: its icon tile, drawn at twice the HUD's
    // 30-point icon size.
    ui::Bitmap iconBitmap(const platform::AppIcon& icon)
    {
        // The bitmap is 60×60 pixels at scale 2, and the cairo scale of 2 lets the icon be drawn
        // into a 30-point rectangle.
        auto bitmap = ui::Bitmap::create(60, 60, 2);
        cairo_t* cr = cairo_create(bitmap.surface());
        cairo_scale(cr, 2, 2);
        ui::desktop::drawAppIcon(cr, ui::Rect(0, 0, 30, 30), icon);
        cairo_destroy(cr);
        // Flushed after the context is destroyed so the surface's pixels are complete before the
        // bitmap is returned.
        cairo_surface_flush(bitmap.surface());
        return bitmap;
    }
}

std::shared_ptr<ShortcutCenter>
ShortcutCenter::make(platform::Platform& platform, Mixer& mixer, DeviceStore& devices, DisplayController& displays)
{
    // The constructor is private, so new is used here. The centre must be owned by a shared_ptr
    // before start runs, or the weak_from_this calls inside start would be empty.
    std::shared_ptr<ShortcutCenter> center(new ShortcutCenter(platform, mixer, devices, displays));
    // Set before start so the hot-key handler that start installs can find the centre.
    current = center;
    center->start();
    return center;
}

ShortcutCenter::ShortcutCenter(
    platform::Platform& platform, Mixer& mixer, DeviceStore& devices, DisplayController& displays)
    : isAccessibilityTrusted(platform.privacy.isProcessTrusted())
    , mediaKeysEnabled(
          platform.defaults.boolValue(mediaKeysKey, false),
          [this] {
              // Every assignment stores the new value and then adds or removes the media-key tap
              // to match.
              m_platform.defaults.set(mediaKeysKey, mediaKeysEnabled.peek());
              updateMediaKeyTap();
          })
    , mixer(mixer)
    , devices(devices)
    , displays(displays)
    , m_platform(platform)
{
}

// The display controller's callback holds the centre weakly and may stay.
ShortcutCenter::~ShortcutCenter() { m_trustTimer.invalidate(); }

void ShortcutCenter::start()
{
    // Captured weakly because the controller may keep this callback after the centre is gone; a
    // call after that does nothing.
    displays.onKeysPreferenceChange = [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->updateMediaKeyTap();
    };
    // No user data: the handler finds the centre through `current`.
    m_handler = m_platform.hotKeys.installHotKeyPressedHandler([](platform::HotKeyID id) -> int32_t {
        assert(base::RunLoop::isMainThread());
        auto shortcut = Shortcut::fromHotKeyID(id.id);
        // An unknown id or a centre that is gone is ignored, and 0 is returned either way.
        if (auto self = current.lock(); shortcut && self)
            self->perform(*shortcut);
        return 0;
    });
    // Writing every switch back means all twenty keys exist after the first launch.
    for (Shortcut shortcut : Shortcut::allCases())
        setEnabled(storedSwitch(shortcut), shortcut);
    updateMediaKeyTap();
}

// ---- Switches -----------------------------------------------------------------------

bool ShortcutCenter::storedSwitch(Shortcut shortcut) const
{
    // An absent key counts as on.
    return m_platform.defaults.boolValue(shortcut.defaultsKey(), true);
}

bool ShortcutCenter::isEnabled(Shortcut shortcut) const
{
    (void)revision.get();
    // The revision read above only records a dependency for observing views; its value is
    // discarded.
    return storedSwitch(shortcut);
}

void ShortcutCenter::setEnabled(bool enabled, Shortcut shortcut)
{
    m_platform.defaults.set(shortcut.defaultsKey(), enabled);
    // Every bump redraws all views that called isEnabled, whichever shortcut changed.
    revision = revision.peek() + 1;
    registerShortcut(shortcut, enabled);
    // The backward switcher follows the switcher's switch and has no separate setting.
    if (shortcut == Shortcut::switchWindows)
        registerShortcut(Shortcut::switchWindowsBackward, enabled);
}

void ShortcutCenter::refreshAvailability()
{
    for (Shortcut shortcut : Shortcut::allCases())
        registerShortcut(shortcut, storedSwitch(shortcut));
    updateMediaKeyTap();
}

bool ShortcutCenter::isAvailable(Shortcut shortcut, platform::Platform& platform)
{
    if (shortcut == Shortcut::switchWindows || shortcut == Shortcut::switchWindowsBackward)
        return platform.privacy.preflightScreenCaptureAccess() && platform.privacy.isProcessTrusted();
    if (shortcut.isSnap())
        return platform.privacy.isProcessTrusted();
    return true;
}

void ShortcutCenter::registerShortcut(Shortcut shortcut, bool enabled)
{
    // Erased first on every path, so turning a shortcut off, losing a permission or registering
    // again drops any earlier hot key.
    m_hotKeys.erase(shortcut); // unregisters it
    if (shortcut == Shortcut::switchWindows) {
        // Command-Tab is taken over only while the switcher is on and permitted; otherwise the
        // takeover is switched off.
        SystemHotKeys::setCommandTabTakenOver(m_platform, enabled && isAvailable(shortcut, m_platform));
        return;
    }
    // Has no hot key of its own; its behaviour is covered by the switcher's takeover.
    if (shortcut == Shortcut::switchWindowsBackward)
        return;
    if (!enabled || !isAvailable(shortcut, m_platform))
        return;
    // A combination another app holds is refused; the switch stays on.
    auto hotKey = m_platform.hotKeys.registerHotKey(
        *shortcut.keyCode(), shortcut.modifiers(), {Shortcut::signature, shortcut.hotKeyID()});
    // A refused registration leaves no entry, so hasHotKey is false while the stored switch stays
    // on. keyCode is always present at this point because only the switcher pair lacks one, and
    // both returned above.
    if (hotKey && *hotKey)
        m_hotKeys[shortcut] = std::move(*hotKey);
}

// ---- Accessibility ------------------------------------------------------------------

void ShortcutCenter::requestAccessibility()
{
    // Shows the system prompt and takes the answer at once; trust granted later is caught by the
    // timer.
    isAccessibilityTrusted = m_platform.privacy.isProcessTrustedWithOptions(true);
    // Cancels the poll from any earlier request so that only one timer runs.
    m_trustTimer.invalidate();
    // Repeats every trustPollInterval until trust appears, then stops itself and updates the tap.
    // While trust stays absent, it keeps polling until the centre is destroyed.
    m_trustTimer = base::Timer::schedule(m_platform.mainLoop, trustPollInterval, true, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->isAccessibilityTrusted = self->m_platform.privacy.isProcessTrusted();
        if (self->isAccessibilityTrusted.peek()) {
            self->m_trustTimer.invalidate();
            self->updateMediaKeyTap();
        }
    });
}

// ---- Actions ------------------------------------------------------------------------

void ShortcutCenter::perform(Shortcut shortcut)
{
    switch (shortcut) {
    case Shortcut::frontVolumeUp:
    case Shortcut::frontVolumeDown: {
        // Steps the frontmost app's volume by a tenth; an empty result shows the no-sound HUD
        // instead.
        auto result = mixer.adjustFrontmost(shortcut == Shortcut::frontVolumeUp ? 0.1f : -0.1f);
        if (!result)
            showNoSoundHUD();
        else
            showAppHUD(result->first, result->second.volume, result->second.muted);
        return;
    }
    case Shortcut::frontMute: {
        auto app = mixer.frontmostApp();
        if (!app) {
            showNoSoundHUD();
            return;
        }
        mixer.toggleMute(*app);
        // Settings are read after the toggle so the HUD shows the new muted state.
        auto settings = mixer.settingsFor(*app);
        showAppHUD(*app, settings.volume, settings.muted);
        return;
    }
    case Shortcut::toggleEqualizer:
        toggleEqualizer();
        return;
    case Shortcut::nextOutput:
        nextOutput();
        return;
    case Shortcut::clipboardHistory:
        // If the callback was never set, this case and the two after it do nothing.
        if (onClipboard)
            onClipboard();
        return;
    case Shortcut::microphoneMute:
        if (onMicrophoneMute)
            onMicrophoneMute();
        return;
    case Shortcut::keepAwake:
        if (onKeepAwake)
            onKeepAwake();
        return;
    case Shortcut::switchWindows:
    case Shortcut::switchWindowsBackward:
        return; // never hot keys
    // Only snap cases reach this point, and they go to onSnap when it is set.
    default:
        if (shortcut.isSnap() && onSnap)
            onSnap(shortcut);
        return;
    }
}

void ShortcutCenter::showAppHUD(const AudioApp& app, float volume, bool muted)
{
    // highestAppVolume is passed along with the app's own volume.
    VolumeHUD::shared().show(
        shortcut_center_detail::iconBitmap(app.icon(m_platform.workspace)), std::nullopt, app.name, volume,
        mixer.highestAppVolume(), muted);
}

void ShortcutCenter::showNoSoundHUD()
{
    auto front = m_platform.workspace.frontmostApplication();
    // Falls back to a localized generic label when there is no frontmost app, or its name is
    // missing or empty.
    std::string name
        = front && front->localizedName && !front->localizedName->empty() ? *front->localizedName : L("Uygulama");
    VolumeHUD::shared().show(
        std::nullopt, std::string("speaker.slash"), base::format(L("%@ ses çalmıyor"), {name}), std::nullopt, 1, false);
}

void ShortcutCenter::toggleEqualizer()
{
    auto& equalizer = mixer.equalizer();
    // The switch saves and re-applies the filters on every assignment.
    equalizer.isEnabled = !equalizer.isEnabled.peek();
    std::string title;
    // The title names the active preset, or uses a localized fallback when presetID matches no
    // preset.
    if (equalizer.isEnabled.peek()) {
        auto preset = equalizer.preset(equalizer.presetID.peek());
        title = base::format(L("Ekolayzer: %@"), {preset ? preset->name : L("Özel")});
    } else {
        title = L("Ekolayzer kapalı");
    }
    VolumeHUD::shared().show(std::nullopt, std::string("slider.vertical.3"), title, std::nullopt, 1, false);
}

void ShortcutCenter::nextOutput()
{
    // auto makes this a copy, so the list stays fixed while setDefault changes the store.
    const auto outputs = devices.outputDevices.peek();
    if (outputs.empty())
        return;
    const auto current = std::ranges::find(outputs, devices.defaultOutputID.peek(), &AudioDevice::id);
    // An unknown default starts at the first device.
    const size_t next = current == outputs.end() ? 0 : (size_t(current - outputs.begin()) + 1) % outputs.size();
    // Copied so the HUD shows the device that was picked, independent of later store changes.
    const AudioDevice device = outputs[next];
    devices.setDefault(device, AudioScope::output);
    VolumeHUD::shared().show(std::nullopt, device.symbolName(AudioScope::output), device.name, std::nullopt, 1, false);
}

} // namespace irvo
