#include "maintenance/Updater.h"

#include "app/Localization.h"
#include "platform/Application.h"

#include <optional>

namespace irvo {

namespace {
    std::optional<std::string> infoText(const platform::Application& application, const std::string& key)
    {
        auto value = application.infoDictionaryValue(key);
        if (!value)
            return std::nullopt;
        if (const auto* text = value->as<std::string>())
            return *text;
        return std::nullopt;
    }
}

std::string Updater::version(const platform::Application& application)
{
    auto shortVersion = infoText(application, "CFBundleShortVersionString");
    auto build = infoText(application, "CFBundleVersion");
    return (shortVersion ? *shortVersion : L("geliştirme")) + " (" + build.value_or("0") + ")";
}

void Updater::refreshCanCheck() { canCheck.set(controller && controller->canCheckForUpdates()); }

} // namespace irvo
