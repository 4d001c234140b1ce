/*
 * Gives each tracked settings key its own revision counter, bumped by a defaults observer, so
 * reading the counter ties a view to that key.
 */
#include "app/DefaultsWatch.h"

#include "app/AppContext.h"
#include "base/Defaults.h"
#include "platform/Platform.h"

namespace irvo {

DefaultsWatch::DefaultsWatch(base::Defaults& defaults)
    : m_defaults(defaults)
{
}

void DefaultsWatch::track(const std::string& key)
{
    auto& entry = m_entries[key];
    if (!entry) {
        entry = std::make_unique<Entry>();
        Entry* raw = entry.get();
        // The Entry is heap-held, so the raw pointer captured by the observer stays valid as long
        // as the map keeps the entry.
        raw->subscription = m_defaults.observe(key, [raw] { raw->revision.set(raw->revision.peek() + 1); });
    }
    (void)entry->revision.get();
}

DefaultsWatch* DefaultsWatch::shared()
{
    return AppContext::instance<DefaultsWatch>(
        [](platform::Platform& platform) { return std::make_shared<DefaultsWatch>(platform.defaults); });
}

} // namespace irvo
