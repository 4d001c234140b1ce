#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {
class Appearance;
}

namespace irvo {

// Posted on the default notification centre, without an object, after every
// language or appearance choice (also when the same value is chosen again).
inline constexpr const char* irvoAppearanceChoiceChanged = "irvoAppearanceChoiceChanged";

// The app's appearance: light, dark, or following the system. The user's
// choice is stored under "appTheme"; nothing caches it.
class AppTheme {
public:
    enum Value : uint8_t {
        light,
        dark,
        system,
    };

    constexpr AppTheme(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static constexpr std::array<AppTheme, 3> allCases();
    // Exact match of "light", "dark" or "system"; none for anything else.
    static std::optional<AppTheme> fromRawValue(std::string_view raw);
    constexpr std::string_view rawValue() const;
    constexpr std::string_view id() const { return rawValue(); }

    static constexpr const char* settingsKey = "appTheme";

    // The stored choice; none when the key is absent or unrecognised.
    static std::optional<AppTheme> chosen(const base::Defaults& defaults);

    // Sets the whole application's appearance: light and dark name their
    // appearance, system clears the app's own so that it follows the system.
    // Main loop only.
    void apply(platform::Appearance& appearance) const;

private:
    Value m_value;
};

constexpr std::array<AppTheme, 3> AppTheme::allCases() { return {light, dark, system}; }

constexpr std::string_view AppTheme::rawValue() const
{
    switch (m_value) {
    case light:
        return "light";
    case dark:
        return "dark";
    case system:
        return "system";
    }
    return "system";
}

} // namespace irvo
