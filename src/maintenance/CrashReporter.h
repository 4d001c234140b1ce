#pragma once

#include "base/Clock.h"
#include "base/Task.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::base {
class Defaults;
}
namespace irvo::platform {
struct Platform;
}
namespace irvo::net {
class HttpClient;
}

namespace irvo {

// Crash reports of the app's earlier runs, sent with the user's consent: after
// launch it looks for this app's reports that arrived since it last looked,
// asks (or follows the standing choice) and sends the newest five, cleaned of
// the user's paths and identifiers. No state of its own beyond two settings.
// Main loop.
class CrashReporter {
public:
    // Whether to ask before sending, send without asking, or never send.
    enum class Policy { ask, always, never };
    static constexpr std::array<Policy, 3> allPolicies {Policy::ask, Policy::always, Policy::never};
    static constexpr const char* policyKey = "crashReportPolicy";
    // The point in time up to which reports have been looked at.
    static constexpr const char* lastScanKey = "crashReportsLastScan";
    static constexpr const char* endpointPath = "/crash.php";
    // Under the home folder.
    static constexpr const char* reportsFolder = "Library/Logs/DiagnosticReports";
    static constexpr size_t maxReportBytes = 1'500'000;
    static constexpr size_t maxReportsSent = 5;

    static std::string_view rawValue(Policy policy);
    static std::optional<Policy> policyFromRawValue(std::string_view raw);
    // The stored policy; a missing value or any other text counts as "ask".
    static Policy policy(const base::Defaults& defaults);

    struct Report {
        std::filesystem::path url;
        base::Date date;
    };

    // `client` sends the reports; both outlive the reporter.
    CrashReporter(platform::Platform& platform, net::HttpClient& client);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Once after launch: with `enabled` (an update controller exists) the scan
    // runs 8 s later; without, nothing is looked at.
    void checkAfterLaunch(bool enabled);
    // Looks, asks or follows the policy, sends, and always moves the last-scan
    // date on.
    base::Task<void> scan();

    // This app's reports in the folder changed after `since` and within the
    // last 14 days, oldest first. Only names that match are opened.
    static std::vector<Report> findReports(const platform::Platform& platform, base::Date since);
    // The home path becomes "~", "/Users/<login>" becomes "/Users/~", and four
    // device and user identifiers lose their values.
    static std::string scrub(std::string text, std::string_view home, std::string_view login);
    // A text of more than `limit` bytes keeps its first `limit` characters
    // (never a cut inside one); a shorter one stays whole.
    static std::string cut(std::string text, size_t limit);
    // The alert's informative text: the count sentence from two reports on,
    // then what a report holds.
    static std::string askText(size_t count);
    // The upload body for a report's text; none when it cannot be built.
    static std::optional<std::string> body(platform::Platform& platform, const std::string& reportText);

private:
    bool ask(size_t count);
    base::Task<void> send(Report report);

    platform::Platform& m_platform;
    net::HttpClient& m_client;
    // The launch check, ended with the reporter; the token tells a task that
    // resumes afterwards that the reporter has gone.
    base::TaskHandle m_check;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace irvo
