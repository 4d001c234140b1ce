/*
 * Keeps one global pointer to the live installation. Each installation's constructor sets it, and
 * its destructor clears it only while it still points there. `instance()` searches that
 * installation's list by type and calls the caller's factory only when the type is missing. Later
 * calls for the same type therefore return the same object until the installation goes.
 */
#include "app/AppContext.h"

#include "app/AppLanguage.h"

namespace irvo {

namespace {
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
    : m_platform(platform)
    , m_language(std::make_unique<LanguageInstallation>(platform))
    , m_log(platform)
{
    g_installation = this;
}

AppContext::Installation::~Installation()
{
    // Pops from the back so instances are destroyed last-made first, inside the body, before the
    // installation's platform-backed members are torn down.
    while (!m_instances.empty())
        m_instances.pop_back();
    if (g_installation == this)
        g_installation = nullptr;
}

bool AppContext::isInstalled() { return g_installation != nullptr; }

void* AppContext::instance(std::type_index type, const std::function<std::shared_ptr<void>(platform::Platform&)>& make)
{
    auto* installation = g_installation;
    if (!installation)
        return nullptr;
    for (auto& [t, object] : installation->m_instances)
        if (t == type)
            return object.get();
    // The factory runs to completion before `emplace_back`, so any instance it asks for itself is
    // added to the list first.
    installation->m_instances.emplace_back(type, make(installation->m_platform));
    return installation->m_instances.back().second.get();
}

} // namespace irvo
