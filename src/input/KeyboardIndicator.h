#pragma once

#include "base/Observation.h"
#include "base/Signal.h"
#include "platform/EventSystem.h"

#include <optional>
#include <string>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Shows a short card when Caps Lock turns on or off (seen by the keyboard tap)
// or when the keyboard input source changes (announced by the system). Both
// are tracked while the card is switched off, so that switching it on shows
// only later changes. Main loop only.
class KeyboardIndicator {
public:
    explicit KeyboardIndicator(platform::Platform& platform);
    ~KeyboardIndicator();
    KeyboardIndicator(const KeyboardIndicator&) = delete;
    KeyboardIndicator& operator=(const KeyboardIndicator&) = delete;

    static constexpr const char* enabledKey = "keyboardIndicator";

    base::Property<bool> isEnabled;
    // Stores the key on every call.
    void setEnabled(bool on);

    bool capsLockOn() const { return m_capsLockOn; }
    const std::optional<std::string>& lastSource() const { return m_lastSource; }

    // The keyboard tap's handler; never removes an event.
    bool handle(platform::EventType type, platform::Event& event);
    void inputSourceChanged();
    static std::optional<std::string> currentSourceName(platform::Platform& platform);

private:
    platform::Platform& m_platform;
    bool m_capsLockOn = false;
    std::optional<std::string> m_lastSource;
    base::Subscription m_sourceObserver;
};

} // namespace irvo
