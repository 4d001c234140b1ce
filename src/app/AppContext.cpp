#include "app/AppContext.h"

#include "app/AppLanguage.h"
#include "app/SupportLog.h"

#include <atomic>

namespace irvo {

namespace {
    std::atomic<platform::Platform*> g_platform {nullptr};
}

struct LanguageInstallation {
    explicit LanguageInstallation(platform::Platform& platform)
        : installation(platform)
    {
    }
    AppLanguage::Installation installation;
};

AppContext::Installation::Installation(platform::Platform& platform)
    : m_language(std::make_unique<LanguageInstallation>(platform))
{
    g_platform.store(&platform);
}

AppContext::Installation::~Installation()
{
    g_platform.store(nullptr);
    // Lines already queued still reach the disk before the home goes away.
    SupportLog::waitForPendingLines();
}

platform::Platform* AppContext::platform() { return g_platform.load(); }

} // namespace irvo
