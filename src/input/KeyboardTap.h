#pragma once

#include "platform/EventSystem.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The app's one keyboard event tap: key downs, key ups and modifier changes
// of the whole session, offered to the handlers in order before the frontmost
// app sees them. The first handler that answers true removes the event; the
// app's own synthetic events pass untouched. Installed only while the process
// is trusted for Accessibility. Main loop only.
class KeyboardTap {
public:
    // Takes (event type, event); true removes the event from the stream.
    using Handler = std::function<bool(platform::EventType, platform::Event&)>;

    explicit KeyboardTap(platform::Platform& platform);
    ~KeyboardTap();
    KeyboardTap(const KeyboardTap&) = delete;
    KeyboardTap& operator=(const KeyboardTap&) = delete;

    // The live instance, which the tap's callback reaches; its creator sets it.
    static std::weak_ptr<KeyboardTap> current;

    std::vector<Handler> handlers;

    // Installs the tap with Accessibility trust, removes it without. Idempotent.
    void refresh();
    // Installs the tap unless it is there; a refused creation is retried by
    // the next refresh.
    void start();
    // The callback's body: the event to pass on, or none to remove it.
    std::optional<platform::Event> handle(platform::EventType type, platform::Event& event);
    bool isInstalled() const { return m_tap != nullptr; }

    static constexpr uint64_t eventMask = 0x1C00;

private:
    platform::Platform& m_platform;
    std::unique_ptr<platform::EventTap> m_tap; // with its run-loop source
};

} // namespace irvo
