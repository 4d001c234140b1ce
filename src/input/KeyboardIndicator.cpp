/*
 * Turns Caps Lock changes seen by the keyboard tap, and input-source notifications, into
 * keyboard-card shows. The constructor records the current Caps Lock flag and source name, so each
 * handler reports only a change from the last recorded value. The enabled flag is read from
 * defaults under `enabledKey` and is on when the key is absent.
 */
#include "input/KeyboardIndicator.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "input/KeyboardHUD.h"
#include "platform/DistributedNotifications.h"
#include "platform/InputSources.h"
#include "platform/Platform.h"

namespace irvo {

using namespace irvo::platform;

KeyboardIndicator::KeyboardIndicator(Platform& platform)
    : isEnabled(platform.defaults.boolValue(enabledKey, true))
    , m_platform(platform)
    , m_capsLockOn(platform.events.currentModifierFlags() & EventFlags::alphaShift)
    , m_lastSource(currentSourceName(platform))
{
    m_sourceObserver = platform.distributedNotifications.observe(
        DistributedNotifications::selectedKeyboardInputSourceChanged, [this] { inputSourceChanged(); });
}

KeyboardIndicator::~KeyboardIndicator() = default;

void KeyboardIndicator::setEnabled(bool on)
{
    isEnabled.assign(on);
    m_platform.defaults.set(enabledKey, on);
}

std::optional<std::string> KeyboardIndicator::currentSourceName(Platform& platform)
{
    auto source = platform.inputSources.currentKeyboardLayoutInputSource();
    // An empty localized name counts as no source, so `inputSourceChanged` ignores it and keeps
    // the previous name.
    if (!source || source->localizedName.empty())
        return std::nullopt;
    return source->localizedName;
}

bool KeyboardIndicator::handle(EventType type, Event& event)
{
    if (type != EventType::flagsChanged)
        return false;
    const bool on = event.flags & EventFlags::alphaShift;
    // `flagsChanged` arrives for every modifier, so a Shift press leaves `on` equal to the stored
    // state.
    if (on == m_capsLockOn)
        return false; // another modifier changed
    // Recorded before the enabled check, so the stored state stays current while the card is off.
    m_capsLockOn = on;
    if (isEnabled.peek()) {
        if (on)
            KeyboardHUD::shared().show("capslock.fill", L("Caps Lock Açık"));
        else
            KeyboardHUD::shared().show("capslock", L("Caps Lock Kapalı"));
    }
    return false;
}

void KeyboardIndicator::inputSourceChanged()
{
    auto name = currentSourceName(m_platform);
    // A repeated notice for the same source shows nothing: A→A is dropped, while A→B shows B and
    // stores it.
    if (!name || name == m_lastSource)
        return;
    m_lastSource = name;
    if (isEnabled.peek())
        KeyboardHUD::shared().show("globe", *name); // the system's own name, as it gives it
}

} // namespace irvo
