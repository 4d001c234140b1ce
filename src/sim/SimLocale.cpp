/*
 * Gives the simulated Mac's preferred languages, copied in and out under m_mutex.
 */
#include "sim/SimLocale.h"
#include "base/Json.h"

namespace irvo::sim {

SimLocale::SimLocale(const Scenario& scenario)
    : m_languages {"tr-TR", "en-US"}
{
    const auto& d = scenario.description();
    // A scenario without a "preferredLanguages" array keeps the Turkish-then-English default. An
    // array with no strings replaces the default with an empty list, and non-string entries are
    // skipped: ["tr", 5, "en"] gives ["tr", "en"].
    if (!d.is_object() || !d.contains("preferredLanguages") || !d["preferredLanguages"].is_array())
        return;
    std::vector<std::string> languages;
    for (const auto& tag : d["preferredLanguages"]) {
        if (tag.is_string())
            languages.push_back(tag.get<std::string>());
    }
    m_languages = std::move(languages);
}

std::vector<std::string> SimLocale::preferredLanguages() const
{
    std::lock_guard lock(m_mutex);
    return m_languages;
}

void SimLocale::setPreferredLanguages(std::vector<std::string> languages)
{
    std::lock_guard lock(m_mutex);
    m_languages = std::move(languages);
}

} // namespace irvo::sim
