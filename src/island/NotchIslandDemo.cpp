// Made-up activities for the demo hook.
#include "island/DemoHook.h"
#include "island/NotchIsland.h"
#include "platform/Platform.h"
#include "siri/SiriWatcher.h"

namespace irvo {

void NotchIsland::simulateCall()
{
    // Polls leave a call of a "demo" app alone; it ends only here, whatever
    // call is set by then.
    call = Call {"demo.zoom", "Zoom", m_platform.clock.now()};
    m_platform.mainLoop.postAfter(base::seconds(demoCallSeconds), [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (!alive.expired())
            call = std::nullopt;
    });
}

void NotchIsland::simulateSiri()
{
    siriActive = true;
    m_platform.mainLoop.postAfter(base::seconds(demoSiriSeconds), [this, alive = std::weak_ptr<bool>(m_alive)] {
        // Back to what the watcher sees: a real overlay keeps Siri mode.
        if (!alive.expired())
            siriActive = m_siri && m_siri->active();
    });
}

void NotchIsland::installDemoHook() { m_demoHook = DemoHook::install(*this); }

} // namespace irvo
