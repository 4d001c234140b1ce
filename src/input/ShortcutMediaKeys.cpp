/*
 * Runs the media-key tap for the shortcut centre. updateMediaKeyTap keeps one tap on the main loop
 * while either the volume-key option or the display controller's brightness-key option is on and
 * the process is trusted, and removes it otherwise. The tap's callback reaches the centre through
 * current and calls handle. handle re-enables a tap the system switched off, keeps only auxiliary
 * control-button events, and routes them to brightnessKey or volumeKey. Each of these returns the
 * event to let it pass, or nullopt to swallow it.
 */
#include "audio/DeviceStore.h"
#include "controls/VolumeHUD.h"
#include "displays/DisplayController.h"
#include "input/ShortcutCenter.h"
#include "mixer/Mixer.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"
#include "platform/SystemDefinedEvent.h"

#include <cassert>

namespace irvo {

using namespace irvo::platform;

void ShortcutCenter::updateMediaKeyTap()
{
    // Trust is read again on every update, so a revoked permission removes the tap.
    isAccessibilityTrusted = m_platform.privacy.isProcessTrusted();
    const bool wanted = mediaKeysEnabled.peek() || displays.brightnessKeysEnabled();
    if (wanted && isAccessibilityTrusted.peek()) {
        if (m_eventTap)
            return;
        // No user data: the callback finds the centre through `current`.
        m_eventTap = m_platform.events.createTap(
            TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap, mediaKeyMask,
            [](EventType type, Event& event) -> std::optional<Event> {
                assert(base::RunLoop::isMainThread());
                auto center = current.lock();
                // Once the centre is gone, every event passes through unchanged.
                if (!center)
                    return std::move(event);
                return center->handle(type, event);
            });
        if (!m_eventTap)
            return; // tried again at the next update
        m_eventTap->addToRunLoop(m_platform.mainLoop);
        m_eventTap->setEnabled(true);
        return;
    }
    if (m_eventTap) {
        m_eventTap->setEnabled(false);
        m_eventTap.reset(); // removes its source from the main loop
    }
}

std::optional<Event> ShortcutCenter::handle(EventType type, Event& event)
{
    if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
        // After re-enabling, the event is passed on as it came.
        if (m_eventTap)
            m_eventTap->setEnabled(true);
        return std::move(event);
    }
    auto app = SystemDefinedEvent::from(event);
    if (!app || app->subtype != SystemDefinedEvent::auxControlButtons)
        return std::move(event);
    const int keyType = app->keyType();
    const bool down = app->keyState() == SystemDefinedEvent::keyDown;
    // Shift and Option together make the fine step.
    const uint64_t fine = EventFlags::shift | EventFlags::alternate;
    // Both flags must be set: Shift alone gives the normal 1/16 step, while Shift with Option
    // gives 1/64.
    const bool small = (app->modifierFlags & fine) == fine;
    if (keyType == MediaKeyType::brightnessUp || keyType == MediaKeyType::brightnessDown)
        return brightnessKey(keyType, down, small ? 1.0 / 64 : 1.0 / 16, event);
    // Every other key type goes to volumeKey, which passes on the types it does not handle.
    return volumeKey(keyType, down, small ? 1.0f / 64 : 1.0f / 16, event);
}

std::optional<Event> ShortcutCenter::brightnessKey(int keyType, bool down, double step, Event& event)
{
    // The key passes on when the brightness option is off or the cursor is not over an external
    // display.
    if (!displays.brightnessKeysEnabled() || !displays.isExternalUnderCursor())
        return std::move(event);
    if (down) {
        // The HUD appears only when a display was actually adjusted.
        auto display = displays.adjustDisplayUnderCursor(keyType == MediaKeyType::brightnessUp ? step : -step);
        if (display)
            VolumeHUD::shared().show(
                std::nullopt, std::string("sun.max.fill"), display->name, float(display->brightness), 1, false);
    }
    // The key up goes too, so the system does not act on the key at all.
    return std::nullopt;
}

std::optional<Event> ShortcutCenter::volumeKey(int keyType, bool down, float step, Event& event)
{
    if (!mediaKeysEnabled.peek())
        return std::move(event);
    auto output = devices.defaultOutputDevice();
    if (!output || !mixer.usesSoftwareVolume(output->uid))
        return std::move(event); // the system's own volume handling stays in charge
    // Reached only when the default output uses software volume; any other key type passes
    // unchanged.
    if (keyType != MediaKeyType::soundUp && keyType != MediaKeyType::soundDown && keyType != MediaKeyType::mute)
        return std::move(event);
    // The key up of a handled key is swallowed along with its key down.
    if (!down)
        return std::nullopt;
    std::optional<SoftwareVolume> result;
    if (keyType == MediaKeyType::soundUp)
        result = mixer.adjustDefaultSoftwareVolume(step);
    else if (keyType == MediaKeyType::soundDown)
        result = mixer.adjustDefaultSoftwareVolume(-step);
    else if (mixer.usesSoftwareVolume(output->uid)) {
        // Mute flips the stored volume's flag, starting from a default SoftwareVolume when none is
        // stored.
        SoftwareVolume flipped = mixer.softwareVolume(output->uid).value_or(SoftwareVolume {});
        flipped.muted = !flipped.muted;
        mixer.setSoftwareVolume(flipped, output->uid);
        result = flipped;
    }
    if (result) {
        // The default device is looked up again for the HUD's symbol and name.
        if (auto device = devices.defaultOutputDevice())
            VolumeHUD::shared().show(
                std::nullopt, device->symbolName(AudioScope::output), device->name, result->volume, 1, result->muted);
    }
    return std::nullopt;
}

} // namespace irvo
