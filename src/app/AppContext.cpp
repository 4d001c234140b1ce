#include "app/AppContext.h"

#include "app/AppLanguage.h"
#include "app/SupportLog.h"

#include <atomic>

namespace irvo {

namespace {
    std::atomic<platform::Platform*> g_platform {nullptr};
    AppContext::Installation* g_installation = nullptr; // main loop only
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
    g_installation = this;
}

AppContext::Installation::~Installation()
{
    while (!m_instances.empty())
        m_instances.pop_back();
    if (g_installation == this)
        g_installation = nullptr;
    g_platform.store(nullptr);
    // Lines already queued still reach the disk before the home goes away.
    SupportLog::waitForPendingLines();
}

platform::Platform* AppContext::platform() { return g_platform.load(); }

void* AppContext::instance(std::type_index type, const std::function<std::shared_ptr<void>(platform::Platform&)>& make)
{
    auto* installation = g_installation;
    auto* p = g_platform.load();
    if (!installation || !p)
        return nullptr;
    for (auto& [t, object] : installation->m_instances)
        if (t == type)
            return object.get();
    installation->m_instances.emplace_back(type, make(*p));
    return installation->m_instances.back().second.get();
}

} // namespace irvo
