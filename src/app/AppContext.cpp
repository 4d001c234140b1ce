#include "app/AppContext.h"

#include "app/SupportLog.h"

#include <atomic>

namespace irvo {

namespace {
    std::atomic<platform::Platform*> g_platform { nullptr };
}

AppContext::Installation::Installation(platform::Platform& platform) { g_platform.store(&platform); }

AppContext::Installation::~Installation()
{
    g_platform.store(nullptr);
    // Lines already queued still reach the disk before the home goes away.
    SupportLog::waitForPendingLines();
}

platform::Platform* AppContext::platform() { return g_platform.load(); }

} // namespace irvo
