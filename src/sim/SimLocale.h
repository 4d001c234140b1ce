#pragma once

#include "platform/Locale.h"
#include "sim/Scenario.h"

#include <atomic>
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
    bool uses24HourTime() const override { return m_uses24Hour; }
    // Driver: the region's time format.
    void setUses24HourTime(bool value) { m_uses24Hour = value; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_languages;
    std::atomic<bool> m_uses24Hour {true};
};

} // namespace irvo::sim
