#pragma once

#include "base/Clock.h"

#include <ctime>
#include <string>
#include <vector>

namespace irvo::platform {

// The user's language and region settings.
class Locale {
public:
    virtual ~Locale() = default;

    // The preferred languages of System Settings › General › Language & Region,
    // most preferred first, as language tags ("tr-TR", "es-419", "en").
    // Read anew on every call; safe from any thread.
    virtual std::vector<std::string> preferredLanguages() const = 0;
    // Whether the region shows times on a 24-hour clock ("14:30") rather than
    // a 12-hour one ("2:30 PM").
    virtual bool uses24HourTime() const { return true; }
    // The user's current time zone: its offset from GMT, in seconds east, at `date`.
    virtual int secondsFromGMT(base::Date date) const
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(date);
        std::tm parts {};
        return localtime_r(&t, &parts) ? int(parts.tm_gmtoff) : 0;
    }
};

} // namespace irvo::platform
