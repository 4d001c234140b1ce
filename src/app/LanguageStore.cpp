/*
 * Writes the language choice to the settings first, then bumps the revision and posts the change
 * notification. Anything woken by either one already reads the new stored language.
 */
#include "app/LanguageStore.h"

#include "app/AppTheme.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "platform/Platform.h"

namespace irvo {

LanguageStore::LanguageStore(platform::Platform& platform)
    : LanguageStore(platform.defaults)
{
}

LanguageStore::LanguageStore(base::Defaults& defaults)
    : m_defaults(defaults)
{
}

void LanguageStore::set(AppLanguage language)
{
    m_defaults.set(AppLanguage::settingsKey, std::string(language.rawValue()));
    revision.assign(revision.peek() + 1);
    base::NotificationCenter::defaultCenter().post(irvoAppearanceChoiceChanged);
}

} // namespace irvo
