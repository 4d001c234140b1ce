/*
 * Finds this app's recent crash reports, asks the user or follows a stored policy, and posts each
 * report scrubbed of home paths and identifiers to the vendor's service. checkAfterLaunch waits 8
 * seconds and then runs scan once. scan takes dated reports from findReports, oldest first, and
 * hands the newest few to send. send reads, scrubs and cuts each report, wraps it in a JSON body
 * and posts it. A last-scan date in the defaults keeps a report from being offered twice. A weak
 * pointer to m_alive stops the coroutines once the reporter is destroyed.
 */
#include "maintenance/CrashReporter.h"

#include "app/InstallID.h"
#include "app/Localization.h"
#include "app/SupportLog.h"
#include "appkit/Alert.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "maintenance/SystemInfo.h"
#include "net/HttpClient.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "support/SupportID.h"
#include "support/VendorService.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace irvo {

namespace crash_reporter_detail {

    // firstLook is the look-back when no scan has been recorded. oldest is a hard limit, so
    // reports older than 14 days are never sent.
    constexpr base::Duration firstLook = std::chrono::hours(24 * 7);
    constexpr base::Duration oldest = std::chrono::hours(24 * 14);

    // Returns nullopt on an open failure, a read error or invalid UTF-8, so such files are
    // skipped.
    std::optional<std::string> readText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream out;
        out << in.rdbuf();
        if (in.bad())
            return std::nullopt;
        std::string text = std::move(out).str();
        if (!base::isValidUTF8(text))
            return std::nullopt;
        return text;
    }

    bool isThisAppsName(const std::filesystem::path& path)
    {
        const std::string name = path.filename().string();
        // Requires the .ips extension and one of the two fixed prefixes.
        return path.extension() == ".ips" && (name.starts_with("Irvo-") || name.starts_with("Irvo_"));
    }

    // The first line (after a leading line feed) is a JSON object naming the
    // app that crashed.
    bool isThisAppsReport(std::string_view text, std::string_view bundleID)
    {
        if (text.starts_with('\n'))
            text.remove_prefix(1);
        // find returns npos when there is no line feed, and substr then keeps the whole text as
        // the header.
        text = text.substr(0, text.find('\n'));
        auto header = base::parseJson(text);
        if (!header || !header->is_object())
            return false;
        auto found = header->find("bundleID");
        return found != header->end() && found->is_string() && found->get<std::string>() == bundleID;
    }

    // Reads "?" when the key is missing or not a string.
    std::string infoText(const platform::Application& application, const std::string& key)
    {
        auto value = application.infoDictionaryValue(key);
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : std::string("?");
    }

    // Uses USER from the app's environment, or else the home folder's last component.
    std::string loginName(const platform::Platform& platform)
    {
        if (auto user = platform.application.environmentValue("USER"); user && !user->empty())
            return *user;
        return platform.files.home().filename().string();
    }

    // One pass that copies as it goes: replacing in place would move the
    // rest of a megabyte report once per match.
    void replaceAll(std::string& text, std::string_view from, std::string_view to)
    {
        // An empty pattern matches at every position without advancing, so the loop would never
        // end.
        if (from.empty())
            return;
        size_t at = text.find(from);
        if (at == std::string::npos)
            return;
        std::string out;
        out.reserve(text.size());
        size_t done = 0;
        // For example, text "/Users/me/a /Users/me/b" with "/Users/me" replaced by "~" becomes
        // "~/a ~/b".
        for (; at != std::string::npos; at = text.find(from, done)) {
            out.append(text, done, at - done);
            out.append(to);
            done = at + from.size();
        }
        out.append(text, done, std::string::npos);
        text = std::move(out);
    }

    bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

    // Every `"key" : "value"` (blanks around the colon optional, a value
    // without quotes) becomes `"key":""`. A scanner rather than a regular
    // expression: a report is outside text of up to megabytes, and a
    // backtracking matcher recurses per character of a long value.
    void emptyValues(std::string& text, std::string_view key)
    {
        // For example, `"userID" : "501"` becomes `"userID":""`.
        const std::string quoted = "\"" + std::string(key) + "\"";
        size_t at = text.find(quoted);
        if (at == std::string::npos)
            return;
        std::string out;
        out.reserve(text.size());
        size_t done = 0;
        // The search resumes past a replaced value, or one byte past a key not followed by a colon
        // and a quoted string; such a key is left unchanged.
        for (; at != std::string::npos; at = text.find(quoted, at)) {
            size_t i = at + quoted.size();
            while (i < text.size() && isBlank(text[i]))
                ++i;
            if (i < text.size() && text[i] == ':') {
                ++i;
                while (i < text.size() && isBlank(text[i]))
                    ++i;
                if (i < text.size() && text[i] == '"') {
                    const size_t close = text.find('"', i + 1);
                    if (close == std::string::npos)
                        break; // no quote closes a value from here on
                    out.append(text, done, at - done);
                    out.append(quoted).append(":\"\"");
                    done = at = close + 1;
                    continue;
                }
            }
            ++at;
        }
        out.append(text, done, std::string::npos);
        text = std::move(out);
    }

} // namespace crash_reporter_detail

// Reads "ask" for any value outside the three cases.
std::string_view CrashReporter::rawValue(Policy policy)
{
    switch (policy) {
    case Policy::ask:
        return "ask";
    case Policy::always:
        return "always";
    case Policy::never:
        return "never";
    }
    return "ask";
}

std::optional<CrashReporter::Policy> CrashReporter::policyFromRawValue(std::string_view raw)
{
    for (Policy policy : allPolicies)
        if (rawValue(policy) == raw)
            return policy;
    return std::nullopt;
}

// A missing or unknown stored string reads as ask.
CrashReporter::Policy CrashReporter::policy(const base::Defaults& defaults)
{
    const auto stored = defaults.string(policyKey);
    return stored ? policyFromRawValue(*stored).value_or(Policy::ask) : Policy::ask;
}

CrashReporter::CrashReporter(platform::Platform& platform, net::HttpClient& client)
    : m_platform(platform)
    , m_client(client)
{
}

CrashReporter::~CrashReporter() { m_check.cancel(); }

// When disabled, there is no scan this run. The coroutine holds only a weak pointer, so a reporter
// destroyed during the wait is never scanned.
void CrashReporter::checkAfterLaunch(bool enabled)
{
    if (!enabled)
        return;
    m_check = base::launch(m_platform.mainLoop, [](CrashReporter& self, std::weak_ptr<int> alive) -> base::Task<void> {
        // An interrupted wait still leads to the one scan of this run.
        (void)co_await base::sleepFor(base::seconds(8));
        if (!alive.expired())
            co_await self.scan();
    }(*this, m_alive));
}

// The marker saved at the end is max(since, newest), so it never moves back. If reports from
// Tuesday and Wednesday are found after a scan on Monday, it becomes Wednesday. With no reports it
// becomes now. never sends nothing, always sends without asking, and ask shows the alert.
base::Task<void> CrashReporter::scan()
{
    base::Defaults& defaults = m_platform.defaults;
    const base::Date now = m_platform.clock.now();
    const base::Date since = defaults.date(lastScanKey).value_or(now - crash_reporter_detail::firstLook);
    std::vector<Report> reports = findReports(m_platform, since);
    const base::Date newest = reports.empty() ? now : reports.back().date;

    const Policy current = policy(defaults);
    if (!reports.empty() && current != Policy::never && (current == Policy::always || ask(reports.size()))) {
        SupportLog::log("çökme", std::to_string(reports.size()) + " çökme raporu bulundu");
        // Sends only the newest maxReportsSent. With 7 reports and a limit of 5, first = 2 and
        // indices 2 to 6 go out.
        const size_t first = reports.size() > maxReportsSent ? reports.size() - maxReportsSent : 0;
        const std::weak_ptr<int> alive = m_alive;
        for (size_t i = first; i < reports.size(); ++i) {
            co_await send(reports[i]);
            // Returning here skips saving the marker, so these reports come up again on the next
            // run.
            if (alive.expired())
                co_return;
        }
    }
    // Declined, never-sent and failed reports alike are not offered again.
    defaults.set(lastScanKey, std::max(since, newest));
}

// Returns an empty list when the folder is missing, and skips entries whose time cannot be read. A
// report must be newer than both since and the 14-day window, and is read whole to check its
// header. It sorts oldest first, so back() is the newest.
std::vector<CrashReporter::Report> CrashReporter::findReports(const platform::Platform& platform, base::Date since)
{
    using namespace crash_reporter_detail;
    const base::Date window = platform.clock.now() - oldest;
    const std::string bundleID = [&] {
        auto value = platform.application.infoDictionaryValue("CFBundleIdentifier");
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : std::string();
    }();
    std::vector<Report> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(platform.files.home() / reportsFolder, error);
    if (error)
        return found;
    for (const auto& entry : entries) {
        const std::filesystem::path& path = entry.path();
        if (!isThisAppsName(path))
            continue;
        const auto modified = entry.last_write_time(error);
        if (error)
            continue;
        const base::Date date = std::chrono::time_point_cast<base::Duration>(std::chrono::file_clock::to_sys(modified));
        if (date <= since || date <= window)
            continue;
        auto text = readText(path);
        if (text && isThisAppsReport(*text, bundleID))
            found.push_back({path, date});
    }
    std::stable_sort(found.begin(), found.end(), [](const Report& a, const Report& b) { return a.date < b.date; });
    return found;
}

// The home path is replaced first, so "/Users/me/Library" becomes "~/Library". Any other
// "/Users/<login>" is then replaced, and the four identifier keys lose their values.
std::string CrashReporter::scrub(std::string text, std::string_view home, std::string_view login)
{
    using namespace crash_reporter_detail;
    replaceAll(text, home, "~");
    if (!login.empty())
        replaceAll(text, "/Users/" + std::string(login), "/Users/~");
    for (const char* key : {"crashReporterKey", "sleepWakeUUID", "deviceIdentifierForVendor", "userID"})
        emptyValues(text, key);
    return text;
}

// Text within limit bytes passes unchanged; only longer text is handed to prefixCharacters.
std::string CrashReporter::cut(std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    return base::prefixCharacters(text, limit);
}

// A count prefix appears only for two or more reports; a single report gets just the explanation.
std::string CrashReporter::askText(size_t count)
{
    std::string text;
    if (count >= 2)
        text = base::format(Ln("%d çökme raporu bulundu. ", int64_t(count)), {base::arg(int64_t(count))});
    return text
        + L("Raporu göndererek sorunun düzeltilmesine yardımcı olabilirsin. Rapor yalnızca Irvo ve macOS sürümünü, "
            "Mac modelini ve hatanın teknik ayrıntılarını içerir; kişisel dosyaların ya da adın gönderilmez.");
}

// The sid is derived from the install ID, which getOrCreate makes on first use. dump throws on
// text that is not UTF-8, and that gives nullopt.
std::optional<std::string> CrashReporter::body(platform::Platform& platform, const std::string& reportText)
{
    using namespace crash_reporter_detail;
    base::Json object = base::Json::object();
    object["version"] = infoText(platform.application, "CFBundleShortVersionString");
    object["build"] = infoText(platform.application, "CFBundleVersion");
    object["os"] = SystemInfo::osVersion(platform.operatingSystem);
    object["model"] = SystemInfo::model(platform.operatingSystem);
    object["arch"] = "arm64";
    object["sid"] = SupportID::make(InstallID::getOrCreate(platform.defaults));
    object["report"] = reportText;
    try {
        // Strict: text that is not UTF-8 fails rather than being posted altered.
        return object.dump();
    } catch (const base::Json::exception&) {
        return std::nullopt;
    }
}

// The app is activated so the modal alert comes to the front. The first button means send. With
// the suppression box ticked, the choice is stored as always or never, so later scans do not ask.
bool CrashReporter::ask(size_t count)
{
    m_platform.application.activate();
    ui::Alert alert(m_platform);
    alert.messageText = L("Irvo beklenmedik şekilde kapandı");
    alert.informativeText = askText(count);
    alert.addButton(L("Gönder"));
    alert.addButton(L("Gönderme"));
    alert.showsSuppressionButton = true;
    alert.suppressionTitle = L("Bu seçimi hatırla");
    const ui::AlertResult result = alert.runModal();
    const bool yes = result.isFirstButton();
    if (result.suppressionOn)
        m_platform.defaults.set(policyKey, std::string(rawValue(yes ? Policy::always : Policy::never)));
    return yes;
}

// Scrubbing runs before cutting, so the limit applies to the text that is sent. An unreadable or
// non-UTF-8 file is skipped. The post's outcome is ignored, so a failed send is not retried.
base::Task<void> CrashReporter::send(Report report)
{
    using namespace crash_reporter_detail;
    auto text = readText(report.url);
    if (!text)
        co_return;
    std::string cleaned
        = cut(scrub(std::move(*text), m_platform.files.home().string(), loginName(m_platform)), maxReportBytes);
    auto encoded = body(m_platform, cleaned);
    if (!encoded)
        co_return; // skipped rather than posted empty
    net::HttpRequest request {
        .method = "POST",
        .url = VendorService::url(endpointPath),
        .headers = {{"Content-Type", "application/json"}},
        .body = std::move(*encoded),
        .timeout = base::seconds(30),
        // The answer is ignored: a flood ends the transfer instead of filling memory.
        .maxBodyBytes = 64 * 1024,
    };
    (void)co_await m_client.fetch(std::move(request));
}

} // namespace irvo
