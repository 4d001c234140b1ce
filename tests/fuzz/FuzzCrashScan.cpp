// Crash reports: the input is the text of a report file of this app's name in
// the reports folder, as the launch scan finds it (only UTF-8 text whose first
// line names the app), cleans it of the user's home, login and identifiers,
// cuts it to a size and encodes it for the upload.

#include "FuzzMac.h"

#include "base/Text.h"
#include "maintenance/CrashReporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace irvo::fuzz {

namespace fuzz_crash_scan_detail {

    constexpr std::string_view home = "/Users/ada";
    constexpr std::string_view login = "ada";

    void check(bool holds, const char* what)
    {
        if (!holds) {
            std::fprintf(stderr, "%s\n", what);
            std::abort();
        }
    }

    void run(const std::string& text)
    {
        auto& w = world<FuzzMac>();
        w.endInput();
        auto& platform = w.mac->platform();
        const auto folder = w.homePath() / CrashReporter::reportsFolder;
        const auto file = folder / "Irvo-2026-12-14-101010.ips";
        const base::Date now = w.mac->clock().now();
        test::writeFile(file, text);
        std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(now - std::chrono::hours(1)));
        const auto found = CrashReporter::findReports(platform, now - std::chrono::hours(2));
        check(found.size() <= 1, "one file, more reports");
        check(found.empty() || base::isValidUTF8(text), "a report that is not UTF-8 was taken");

        const std::string cleaned = CrashReporter::scrub(text, home, login);
        check(cleaned.find(home) == std::string::npos, "the home path is left in the report");
        const bool valid = base::isValidUTF8(cleaned);
        check(valid || !base::isValidUTF8(text), "cleaning broke the UTF-8 of a report");
        for (size_t limit :
             {size_t(0), size_t(1), cleaned.size() / 2, cleaned.size() - (cleaned.empty() ? 0 : 1),
              CrashReporter::maxReportBytes}) {
            const std::string cut = CrashReporter::cut(cleaned, limit);
            check(cleaned.size() > limit || cut.size() == cleaned.size(), "a short report was cut");
            check(cleaned.compare(0, cut.size(), cut) == 0, "a cut report is not the report's start");
            check(!valid || base::isValidUTF8(cut), "a cut split a character");
        }
        if (!found.empty())
            (void)CrashReporter::body(platform, CrashReporter::cut(cleaned, CrashReporter::maxReportBytes));
        std::filesystem::remove(file);
    }

} // namespace fuzz_crash_scan_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_crash_scan_detail;

// Reports of megabytes, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string header = "{\"bundleID\":\"app.irvo\",\"app_name\":\"Irvo\"}\n";
    std::string paths = header;
    for (int i = 0; i < 100'000; ++i)
        paths += "/Users/ada/Library/ \"userID\" : \"501\", ";
    run(paths);
    // A value that no quote closes, after many that are closed.
    std::string open = header;
    for (int i = 0; i < 50'000; ++i)
        open += "\"crashReporterKey\":\"A1B2\",";
    run(open + "\"sleepWakeUUID\" :  \"" + std::string(2'000'000, 'x'));
    // Just over the upload's size, with a character across the cut.
    run(header + std::string(irvo::CrashReporter::maxReportBytes - header.size() - 1, 'a') + "\u00e7\u00e7");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(std::string(irvo::fuzz::text(data, size)));
    return 0;
}
