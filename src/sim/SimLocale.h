#pragma once

#include "platform/Locale.h"
#include "sim/Scenario.h"

#include <mutex>

namespace irvo::sim {

// The simulated Mac's preferred languages: the scenario's "preferredLanguages"
// (an array of language tags) when it has one, else Turkish then English.
// Safe to read and change from any thread.
class SimLocale final : public platform::Locale {
public:
    explicit SimLocale(const Scenario& scenario);

    std::vector<std::string> preferredLanguages() const override;

    // Driver: the user reorders the languages in System Settings.
    void setPreferredLanguages(std::vector<std::string> languages);

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_languages;
};

} // namespace irvo::sim
