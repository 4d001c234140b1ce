#pragma once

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
};

} // namespace irvo::platform
