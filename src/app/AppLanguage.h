#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo::platform {
struct Platform;
class Locale;
}

namespace irvo {

// The interface language: Turkish (the source language), English or Spanish.
// The user's choice is stored under "appLanguage"; without one, the language
// comes from the system's preferred languages. Nothing caches either, so a
// change is seen on the next read.
class AppLanguage {
public:
    enum Value : uint8_t {
        tr,
        en,
        es,
    };

    constexpr AppLanguage(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    static constexpr std::array<AppLanguage, 3> allCases();
    // Exact match of "tr", "en" or "es"; none for anything else.
    static std::optional<AppLanguage> fromRawValue(std::string_view raw);
    constexpr std::string_view rawValue() const;
    constexpr std::string_view id() const { return rawValue(); }
    // The language's name in itself ("Türkçe", "English", "Español"), as
    // pickers list it whatever the interface language is.
    constexpr std::string_view nativeName() const;

    static constexpr const char* settingsKey = "appLanguage";

    // The stored choice; none when the key is absent or holds anything else.
    static std::optional<AppLanguage> chosen(const base::Defaults& defaults);
    // The first preferred language whose first two letters, lower-cased, are
    // "tr", "en" or "es"; English when none is.
    static AppLanguage detected(const std::vector<std::string>& preferredLanguages);
    // The language in use: the choice, else the detected one.
    static AppLanguage current(const base::Defaults& defaults, const platform::Locale& locale);

    // The language in use, read from the installed sources; Turkish while none
    // is installed. Safe from any thread: the localization lookups call it.
    static AppLanguage current();

    // Where `current()` reads: the app's settings and the system's language
    // list. The composition root installs one for the life of the app, each
    // test its own. A newer installation replaces the one before; destroying
    // an installation detaches it, after which no reader touches its sources.
    class Installation {
    public:
        explicit Installation(platform::Platform& platform);
        Installation(const base::Defaults& defaults, const platform::Locale& locale);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;
    };

private:
    Value m_value;
};

constexpr std::array<AppLanguage, 3> AppLanguage::allCases() { return {tr, en, es}; }

constexpr std::string_view AppLanguage::rawValue() const
{
    switch (m_value) {
    case tr:
        return "tr";
    case en:
        return "en";
    case es:
        return "es";
    }
    return "tr";
}

constexpr std::string_view AppLanguage::nativeName() const
{
    switch (m_value) {
    case tr:
        return "Türkçe";
    case en:
        return "English";
    case es:
        return "Español";
    }
    return "Türkçe";
}

} // namespace irvo
