/*
 * Holds the installed settings and locale sources as globals behind a shared mutex, so any thread
 * can work out the interface language. That language is the stored choice if it names a known
 * language, else the first preferred system language with a matching two-letter prefix, else
 * English. An installation sets the pointers under the exclusive lock. Its destructor clears them
 * only while it is still the owner, so destroying a replaced, older installation leaves the newer
 * one in place.
 */
#include "app/AppLanguage.h"

#include "app/SystemLocale.h"

#include "base/Defaults.h"
#include "platform/Locale.h"
#include "platform/Platform.h"

#include <algorithm>
#include <shared_mutex>

namespace irvo {

namespace {
    // The installed sources. Readers hold the lock while they read through the
    // pointers, so a detaching installation waits for them to finish.
    std::shared_mutex g_mutex;
    const base::Defaults* g_defaults = nullptr;
    const platform::Locale* g_locale = nullptr;
    // Records which installation set the two pointers; the destructor compares against it.
    const void* g_owner = nullptr;

    char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}

std::optional<AppLanguage> AppLanguage::fromRawValue(std::string_view raw)
{
    for (auto language : allCases()) {
        if (language.rawValue() == raw)
            return language;
    }
    return std::nullopt;
}

std::optional<AppLanguage> AppLanguage::chosen(const base::Defaults& defaults)
{
    auto stored = defaults.string(settingsKey);
    if (!stored)
        return std::nullopt;
    return fromRawValue(*stored);
}

AppLanguage AppLanguage::detected(const std::vector<std::string>& preferredLanguages)
{
    for (const auto& tag : preferredLanguages) {
        // Tags shorter than two characters cannot carry a prefix and are skipped; "en-GB" gives
        // "en" and "ES-419" gives "es".
        if (tag.size() < 2)
            continue;
        const char prefix[] = {asciiLower(tag[0]), asciiLower(tag[1])};
        if (auto language = fromRawValue(std::string_view(prefix, 2)))
            return *language;
    }
    return en;
}

AppLanguage AppLanguage::current(const base::Defaults& defaults, const platform::Locale& locale)
{
    if (auto language = chosen(defaults))
        return *language;
    return detected(locale.preferredLanguages());
}

AppLanguage AppLanguage::current()
{
    std::shared_lock lock(g_mutex);
    // `g_locale` is always set and cleared together with `g_defaults`, so checking one covers
    // both.
    if (!g_defaults)
        return tr;
    return current(*g_defaults, *g_locale);
}

std::string systemLocale()
{
    std::vector<std::string> languages;
    {
        std::shared_lock lock(g_mutex);
        if (!g_locale)
            return "en_US";
        // The list is copied under the lock, and the lock is released before the tag is reworked.
        languages = g_locale->preferredLanguages();
    }
    std::string tag = languages.empty() ? std::string("en-US") : languages.front();
    // Turns a tag such as "pt-BR" into "pt_BR"; an empty list yields "en_US".
    std::replace(tag.begin(), tag.end(), '-', '_');
    return tag;
}

AppLanguage::Installation::Installation(platform::Platform& platform)
    : Installation(platform.defaults, platform.locale)
{
}

AppLanguage::Installation::Installation(const base::Defaults& defaults, const platform::Locale& locale)
{
    std::unique_lock lock(g_mutex);
    g_defaults = &defaults;
    g_locale = &locale;
    g_owner = this;
}

AppLanguage::Installation::~Installation()
{
    std::unique_lock lock(g_mutex);
    if (g_owner != this)
        return;
    g_defaults = nullptr;
    g_locale = nullptr;
    g_owner = nullptr;
}

} // namespace irvo
