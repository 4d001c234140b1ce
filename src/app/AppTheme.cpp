/*
 * Reads the stored appearance choice and maps a theme onto the application-wide appearance
 * setting.
 */
#include "app/AppTheme.h"

#include "base/Defaults.h"
#include "platform/Appearance.h"

namespace irvo {

std::optional<AppTheme> AppTheme::fromRawValue(std::string_view raw)
{
    for (auto theme : allCases()) {
        if (theme.rawValue() == raw)
            return theme;
    }
    return std::nullopt;
}

std::optional<AppTheme> AppTheme::chosen(const base::Defaults& defaults)
{
    // An absent key and an unrecognised value both end in none; callers cannot tell the two apart.
    auto stored = defaults.string(settingsKey);
    if (!stored)
        return std::nullopt;
    return fromRawValue(*stored);
}

void AppTheme::apply(platform::Appearance& appearance) const
{
    switch (m_value) {
    case light:
        appearance.setApplicationAppearance(platform::AppearanceName::aqua);
        break;
    case dark:
        appearance.setApplicationAppearance(platform::AppearanceName::darkAqua);
        break;
    case system:
        // Passing no name clears the app's own appearance rather than naming whichever one the
        // system shows now.
        appearance.setApplicationAppearance(std::nullopt);
        break;
    }
}

} // namespace irvo
