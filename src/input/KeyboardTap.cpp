/*
 * Owns the session keyboard tap and routes each event through the handler list. `refresh` ties
 * installation to Accessibility trust. `start` creates the tap with a callback that captures
 * nothing and reaches the instance through the static `current`; once that instance is gone,
 * events pass unchanged. `handle` re-enables the tap on the system's disable notices, lets marked
 * synthetic events through, and otherwise stops at the first handler that claims the event.
 */
#include "input/KeyboardTap.h"

#include "app/SyntheticEvent.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"
#include "platform/Privacy.h"

#include <cassert>

namespace irvo {

using namespace irvo::platform;

std::weak_ptr<KeyboardTap> KeyboardTap::current;

KeyboardTap::KeyboardTap(Platform& platform)
    : m_platform(platform)
{
}

KeyboardTap::~KeyboardTap() = default;

void KeyboardTap::refresh()
{
    if (m_platform.privacy.isProcessTrusted()) {
        start();
        return;
    }
    if (m_tap) {
        m_tap->setEnabled(false);
        m_tap.reset(); // removes its source from the main loop
    }
}

void KeyboardTap::start()
{
    if (m_tap)
        return;
    // No user data: the callback reaches the live instance through `current`.
    m_tap = m_platform.events.createTap(
        TapLocation::session, TapPlacement::headInsert, TapOptions::defaultTap, eventMask,
        [](EventType type, Event& event) -> std::optional<Event> {
            // The tap's source is added to the main loop, so the callback runs there.
            assert(base::RunLoop::isMainThread());
            auto tap = current.lock();
            if (!tap)
                return std::move(event);
            return tap->handle(type, event);
        });
    if (!m_tap)
        return;
    m_tap->addToRunLoop(m_platform.mainLoop);
    m_tap->setEnabled(true);
}

std::optional<Event> KeyboardTap::handle(EventType type, Event& event)
{
    // Types at or above `tapDisabledByTimeout` are the system's notices that the tap was switched
    // off, not key events; the tap is switched back on.
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(EventType::tapDisabledByTimeout)) {
        if (m_tap)
            m_tap->setEnabled(true);
        return std::move(event);
    }
    // Moved, not copied: an ordinary key costs no allocation.
    if (event.integerField(EventField::eventSourceUserData) == SyntheticEvent::marker)
        return std::move(event);
    // Empty handlers are skipped, and later handlers never see a removed event.
    for (auto& handler : handlers)
        if (handler && handler(type, event))
            return std::nullopt;
    return std::move(event);
}

} // namespace irvo
