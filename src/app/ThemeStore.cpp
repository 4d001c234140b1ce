/*
 * The platform constructor only forwards the platform's defaults and appearance. `set` writes each
 * choice, applies it and announces it.
 */
#include "app/ThemeStore.h"

#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "platform/Platform.h"

namespace irvo {

ThemeStore::ThemeStore(platform::Platform& platform)
    : ThemeStore(platform.defaults, platform.appearance)
{
}

ThemeStore::ThemeStore(base::Defaults& defaults, platform::Appearance& appearance)
    : m_defaults(defaults)
    , m_appearance(appearance)
{
}

void ThemeStore::set(AppTheme theme)
{
    m_defaults.set(AppTheme::settingsKey, std::string(theme.rawValue()));
    theme.apply(m_appearance);
    // Reads the revision with `peek` and writes one more, so views reading `revision` rebuild even
    // when the same theme is set again.
    revision.assign(revision.peek() + 1);
    base::NotificationCenter::defaultCenter().post(irvoAppearanceChoiceChanged);
}

} // namespace irvo
