#pragma once

#include "platform/Locale.h"
#include "sim/Scenario.h"

#include <atomic>
#include <mutex>
#include <optional>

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
    int secondsFromGMT(base::Date date) const override
    {
        const int fixed = m_gmtOffset;
        return fixed == noOffset ? platform::Locale::secondsFromGMT(date) : fixed;
    }
    // Driver: the user moves to a time zone this many seconds east of GMT;
    // none follows this machine's zone.
    void setSecondsFromGMT(std::optional<int> seconds) { m_gmtOffset = seconds.value_or(noOffset); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_languages;
    std::atomic<bool> m_uses24Hour {true};
    static constexpr int noOffset = 1 << 30;
    std::atomic<int> m_gmtOffset {noOffset};
};

} // namespace irvo::sim
