/*
 * Builds the feedback request body from the user's text plus a profile of the installation, and
 * posts it as JSON to the vendor service. body only assembles the object. send encodes that
 * object, issues one POST over a client created just for that call, and reduces the outcome to a
 * single bool.
 */
#include "maintenance/Feedback.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/InstallID.h"
#include "base/Json.h"
#include "base/Text.h"
#include "maintenance/SystemInfo.h"
#include "maintenance/UpdateDelegate.h"
#include "net/HttpClient.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "support/SupportID.h"
#include "support/VendorService.h"

namespace irvo::Feedback {

namespace feedback_detail {

    // Blanks and tabs only: a reply address keeps any new line typed into it.
    std::string trimmedBlanks(std::string_view text)
    {
        // For example, " \tme@host\t" becomes "me@host", and a string of blanks only becomes
        // empty.
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        size_t begin = 0, end = text.size();
        while (begin < end && blank(text[begin]))
            ++begin;
        while (end > begin && blank(text[end - 1]))
            --end;
        return std::string(text.substr(begin, end - begin));
    }

    std::string buildNumber(const platform::Application& application)
    {
        // A missing CFBundleVersion, or one that is not a string, gives an empty build rather than
        // a placeholder.
        auto value = application.infoDictionaryValue("CFBundleVersion");
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : std::string();
    }

} // namespace feedback_detail

std::string endpoint() { return VendorService::url(path); }

base::Json body(platform::Platform& platform, std::string_view message, std::string_view email)
{
    using namespace feedback_detail;
    const auto theme = AppTheme::chosen(platform.defaults);
    base::Json object = base::Json::object();
    object["message"] = base::trimmed(message);
    object["email"] = trimmedBlanks(email);
    object["sid"] = SupportID::make(InstallID::getOrCreate(platform.defaults));
    object["version"] = UpdateDelegate::currentVersion(platform.application);
    object["build"] = buildNumber(platform.application);
    object["os"] = SystemInfo::osVersion(platform.operatingSystem);
    object["model"] = SystemInfo::model(platform.operatingSystem);
    object["lang"] = std::string(AppLanguage::current(platform.defaults, platform.locale).rawValue());
    // Both a missing choice and an explicit system choice send "system"; only a specific
    // appearance sends its own raw value.
    object["theme"] = theme && *theme != AppTheme::system ? std::string(theme->rawValue()) : std::string("system");
    return object;
}

base::Task<bool> send(platform::Platform& platform, std::string message, std::string email)
{
    auto encoded = base::encodeJson(body(platform, message, email));
    // If the body cannot be encoded, nothing is sent and the task ends false at once.
    if (!encoded)
        co_return false;
    net::HttpRequest request {
        .method = "POST",
        .url = endpoint(),
        .headers = {{"Content-Type", "application/json"}},
        .body = std::move(*encoded),
        .timeout = base::seconds(20),
    };
    // A client for this one request: nothing of an earlier exchange is kept.
    net::HttpClient client(VendorService::clientOptions(platform.network));
    net::HttpResult result = co_await client.fetch(std::move(request));
    // A transport failure leaves result empty. Any status other than 200, including other 2xx
    // codes, is also reported as false.
    co_return result && result->status == 200;
}

} // namespace irvo::Feedback
