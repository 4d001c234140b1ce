/*
 * Tests the crash reporter, which finds this app's report files in the reports folder, asks the
 * user or follows a stored policy, scrubs the reports and posts them to the vendor service. The
 * fixture writes .ips files whose first line is a JSON header naming a bundle ID, and it sets each
 * file's modification time relative to the simulated clock. scan() runs one reporter scan as a
 * coroutine on the loop and returns the posted report bodies with the header line removed. The
 * date under lastScanKey bounds the next scan, so tests that scan twice see only newer files.
 * Alert answers queued on the simulated application answer the reporter's prompt.
 */
#include "VendorFixture.h"

#include "base/Defaults.h"
#include "base/Json.h"
#include "maintenance/CrashReporter.h"
#include "sim/SimProcesses.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

namespace irvo {

namespace {

    using namespace std::chrono_literals;
    constexpr base::Duration day = 24h;

    class CrashReporterTest : public test::VendorFixture {
    protected:
        CrashReporterTest()
        {
            // The reporter keeps reports whose header names this bundle ID, which is write()'s
            // default.
            mac->application().setInfoDictionaryValue("CFBundleIdentifier", base::Value("app.irvo"));
            std::filesystem::create_directories(folder());
        }

        std::filesystem::path folder() const { return home.path() / CrashReporter::reportsFolder; }
        base::Date now() { return mac->platform().clock.now(); }

        // A report file changed `age` ago, with `bundleID` on its first line.
        std::filesystem::path write(
            const std::string& name, base::Duration age, const std::string& body = "Thread 0 Crashed",
            const std::string& bundleID = "app.irvo")
        {
            const auto path = folder() / name;
            // The header line is JSON with the bundle ID, followed by a newline and the body.
            std::ofstream(path, std::ios::binary) << R"({"app_name":"Irvo","bundleID":")" << bundleID << "\"}\n"
                                                  << body;
            touch(path, age);
            return path;
        }

        void touch(const std::filesystem::path& path, base::Duration age)
        {
            // Converted through file_clock so that the age counts back from the simulated clock's
            // now, not the real one.
            std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(now() - age));
        }

        // One scan to its end; the reports the service received, in order.
        std::vector<std::string> scan()
        {
            // Cleared first, so only this scan's posts are returned.
            service->clearRequests();
            bool done = false;
            (void)base::launch(loop(), [](CrashReporter& r, bool& d) -> base::Task<void> {
                co_await r.scan();
                d = true;
            }(reporter, done));
            // Pumps the loop until the scan sets the flag; on a timeout the failure is recorded
            // and the posts so far are still returned.
            EXPECT_TRUE(pump([&] { return done; }));
            std::vector<std::string> sent;
            for (const auto& request : service->requests(CrashReporter::endpointPath)) {
                auto body = base::parseJson(request.body);
                // "?" when the JSON lacks a report field, and "unparsable" when the body is not
                // JSON.
                const std::string report = body ? body->value("report", std::string("?")) : "unparsable";
                // With no newline, find returns npos and npos + 1 wraps to 0, so the whole text is
                // kept.
                sent.push_back(report.substr(report.find('\n') + 1)); // after the header line
            }
            return sent;
        }

        std::vector<std::string> found(base::Date since)
        {
            std::vector<std::string> names;
            for (const auto& report : CrashReporter::findReports(mac->platform(), since))
                names.push_back(report.url.filename().string());
            return names;
        }

        // Declared before the reporter because members are built in declaration order and the
        // reporter takes vendor.client().
        VendorService vendor {mac->platform()};
        CrashReporter reporter {mac->platform(), vendor.client()};
    };

} // namespace

TEST_F(CrashReporterTest, AlwaysSendsTheFiveNewestOldestFirstAndMovesTheScanDateOn)
{
    defaults().set(CrashReporter::policyKey, std::string("always"));
    // File i is (8 - i) hours old: report 1 is seven hours old and report 7 is one hour old.
    for (int i = 1; i <= 7; ++i)
        write("Irvo-" + std::to_string(i) + ".ips", (8 - i) * 1h, "report " + std::to_string(i));

    // The five newest of the seven, sent oldest first.
    EXPECT_EQ(scan(), (std::vector<std::string> {"report 3", "report 4", "report 5", "report 6", "report 7"}));
    const auto requests = service->requests(CrashReporter::endpointPath);
    auto body = base::parseJson(requests.at(0).body).value();
    // The posted JSON has seven top-level fields, three of which are checked here.
    EXPECT_EQ(body.size(), 7u);
    EXPECT_EQ(body["version"], "1.6");
    EXPECT_EQ(body["build"], "42");
    EXPECT_EQ(body["arch"], "arm64");
    EXPECT_EQ(requests[0].headers.at("Content-Type"), "application/json");
    // The log counts all seven files found, not the five sent.
    EXPECT_NE(log().find("7 çökme raporu bulundu"), std::string::npos);

    EXPECT_TRUE(scan().empty()) << "nothing is offered twice";
    // The stored scan date is no earlier than one second before the newest report, which is one
    // hour old.
    EXPECT_GE(defaults().date(CrashReporter::lastScanKey).value(), now() - 1h - 1s);
}

TEST_F(CrashReporterTest, FindsOnlyThisAppsReportsWithinTheWindows)
{
    // Of these files, only those with the expected prefix, the .ips extension, a parsable header
    // naming this bundle ID and a time inside the window are found.
    write("Irvo-old.ips", 10 * day);
    write("Irvo_week.ips", 5 * day);
    write("Irvo-new.ips", 1 * day);
    write("Irvo-other.ips", 1 * day, "x", "com.example.other");
    write("Irvo-plain.txt", 1 * day);
    write("Other-1.ips", 1 * day);
    std::ofstream(folder() / "Irvo-bad.ips") << "not json\n";
    touch(folder() / "Irvo-bad.ips", 1h);
    // A blank first line comes before the header and is skipped, so this file is found.
    std::ofstream(folder() / "Irvo-leading.ips") << "\n{\"bundleID\":\"app.irvo\"}\nbody";
    touch(folder() / "Irvo-leading.ips", 2h);

    // Listed oldest first.
    EXPECT_EQ(found(now() - 7 * day), (std::vector<std::string> {"Irvo_week.ips", "Irvo-new.ips", "Irvo-leading.ips"}));
    // The ten-day file is found once the window reaches past it.
    EXPECT_EQ(
        found(now() - 20 * day),
        (std::vector<std::string> {"Irvo-old.ips", "Irvo_week.ips", "Irvo-new.ips", "Irvo-leading.ips"}))
        << "never older than 14 days";
    EXPECT_EQ(found(now() - 3 * day), (std::vector<std::string> {"Irvo-new.ips", "Irvo-leading.ips"}));

    std::filesystem::remove_all(folder());
    EXPECT_TRUE(found(now() - 7 * day).empty()) << "no folder, no reports";
}

TEST_F(CrashReporterTest, TheFirstRunLooksBackSevenDays)
{
    defaults().set(CrashReporter::policyKey, std::string("always"));
    write("Irvo-a.ips", 10 * day, "ten days");
    write("Irvo-b.ips", 2 * day, "two days");
    // With no stored scan date the window is seven days, so only the two-day file goes.
    EXPECT_EQ(scan(), std::vector<std::string> {"two days"});
}

TEST_F(CrashReporterTest, AskingRemembersTheChoiceOnlyWhenTicked)
{
    // askText(1) omits the sentence with the count; with three reports, that sentence comes before
    // the shared text.
    EXPECT_EQ(CrashReporter::askText(1).find("çökme raporu bulundu"), std::string::npos)
        << "one report: only what a report holds";
    EXPECT_TRUE(CrashReporter::askText(1).starts_with("Raporu göndererek"));
    EXPECT_TRUE(CrashReporter::askText(3).starts_with("3 çökme raporu bulundu. Raporu göndererek"));

    write("Irvo-1.ips", 3h, "first");
    // Declined without the box ticked: nothing is sent and no policy is stored, so the next scan
    // asks again.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Gönderme", .suppression = false});
    EXPECT_TRUE(scan().empty());
    EXPECT_FALSE(defaults().has(CrashReporter::policyKey));

    write("Irvo-2.ips", 2h, "second");
    // Declined with the box ticked stores never.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Gönderme", .suppression = true});
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(defaults().string(CrashReporter::policyKey), "never");

    // Never: not asked, yet the scan date still moves on.
    write("Irvo-3.ips", 1h, "third");
    // This answer is queued but never read while the policy is never.
    mac->application().enqueueAlertAnswer({.buttonTitle = "Gönder"});
    EXPECT_TRUE(scan().empty());
    EXPECT_EQ(mac->application().pendingAlertAnswers(), 1u) << "no alert while the policy is never";
    EXPECT_GE(defaults().date(CrashReporter::lastScanKey).value(), now() - 1h - 1s);

    // Removing the policy brings the alert back; the answer queued above is used and sends only
    // the fourth report, because the earlier ones fall before the stored scan date.
    defaults().remove(CrashReporter::policyKey);
    write("Irvo-4.ips", 30min, "fourth");
    EXPECT_EQ(scan(), std::vector<std::string> {"fourth"}) << "the queued answer sends";
    // That answer set no suppression, so nothing is stored.
    EXPECT_FALSE(defaults().has(CrashReporter::policyKey));
}

TEST_F(CrashReporterTest, ScrubRemovesPathsAndIdentifiers)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // In each case the home path passed in becomes ~, the identifier values are emptied and the
    // whitespace around their colon is removed, other keys keep their spacing, and a longer key
    // such as userIDs is left untouched.
    for (const Case& c : {
             Case {"/Users/ayse/Library/x /Users/ayse/y", "~/Library/x ~/y"},
             Case {R"("crashReporterKey":"ABC-1")", R"("crashReporterKey":"")"},
             Case {R"("userID" : "501", "other" : "keep")", R"("userID":"", "other" : "keep")"},
             Case {
                 "\"sleepWakeUUID\"\t:\n\"U-U\",\"deviceIdentifierForVendor\":\"D\"",
                 R"("sleepWakeUUID":"","deviceIdentifierForVendor":"")"},
             Case {R"("userIDs":"5")", R"("userIDs":"5")"},
         }) {
        EXPECT_EQ(CrashReporter::scrub(c.in, "/Users/ayse", "ayse"), c.out) << c.in;
    }
    // With a different home path, that path becomes ~ and the user name alone is also replaced
    // inside another path.
    EXPECT_EQ(CrashReporter::scrub("/home/sim /Users/ayse/a", "/home/sim", "ayse"), "~ /Users/~/a");
}

// The identifiers are emptied by a scanner: the same result as the pattern
// `"key"\s*:\s*"[^"]*"` on short texts, checked here against a regular
// expression, and no recursion on long ones.
TEST_F(CrashReporterTest, ScrubMatchesThePatternAndTakesValuesOfAnyLength)
{
    const char* keys[] = {"crashReporterKey", "sleepWakeUUID", "deviceIdentifierForVendor", "userID"};
    // The pieces include whole and partial keys, quotes, colons, whitespace and a two-byte letter,
    // so random joins hit near-matches.
    const std::vector<std::string> pieces
        = {"\"userID\"", "\"sleepWakeUUID\"", "\"", ":", " ", "\n", "\t", "x", "userID", "\"crashReporterKey\"", "é"};
    // The fixed seed 7 gives the same 3000 texts on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Zero to eleven pieces per text.
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % pieces.size()];
        std::string expected = text;
        for (const char* key : keys)
            expected = std::regex_replace(
                expected, std::regex("\"" + std::string(key) + "\"\\s*:\\s*\"[^\"]*\""),
                "\"" + std::string(key) + "\":\"\"");
        // The home path chosen never appears among the pieces, so only the identifiers can change.
        ASSERT_EQ(CrashReporter::scrub(text, "/nowhere", ""), expected) << text;
    }

    for (size_t length :
         {size_t(0), size_t(1), size_t(2), size_t(255), size_t(4096), size_t(1) << 16, size_t(1) << 20,
          CrashReporter::maxReportBytes}) {
        SCOPED_TRACE(length);
        const std::string value(length, 'u');
        EXPECT_EQ(CrashReporter::scrub("{\"userID\" : \"" + value + "\"}", "/h", "a"), "{\"userID\":\"\"}");
        const std::string open = "\"userID\":\"" + value;
        EXPECT_EQ(CrashReporter::scrub(open, "/h", "a"), open) << "no closing quote: left alone";
    }
}

TEST_F(CrashReporterTest, AReportWithAHugeIdentifierIsScannedAndSentScrubbed)
{
    // EXPECT_EXIT runs the block in a child; the threadsafe style starts that child by re-running
    // the test binary, and a crash there counts as a failed expectation instead of ending the run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    defaults().set(CrashReporter::policyKey, std::string("always"));
    // An identifier value of 1.4 million characters on the body's first line.
    write("Irvo-id.ips", 1h, "\"crashReporterKey\": \"" + std::string(1'400'000, 'K') + "\"\nThread 0");
    // Exit code 0 only if the one post is the scrubbed line followed by the rest of the body.
    EXPECT_EXIT(
        {
            const auto sent = scan();
            std::exit(sent == std::vector<std::string> {"\"crashReporterKey\":\"\"\nThread 0"} ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Past the limit in bytes, a report keeps as many characters as the limit
// counts bytes: a cut never falls inside a character, and a text of
// two-byte letters under the limit in characters goes whole.
TEST_F(CrashReporterTest, LongReportsKeepTheirFirstCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        std::string kept;
    };
    // 1,499,999 a's plus two ğ make 1,500,003 bytes but 1,500,001 characters.
    const std::string turkish = std::string(1'499'999, 'a') + "ğğ";
    // The second case keeps 1,500,000 characters, all the a's and one whole ğ; the third is ten
    // bytes but eight characters under a limit of 8, so it goes whole; the fourth keeps a, b and e
    // with its combining accent as three.
    for (const Case& c : {
             Case {"ASCII", std::string(2'000'000, 'a'), 1'500'000, std::string(1'500'000, 'a')},
             Case {"a letter across the limit", turkish, 1'500'000, std::string(1'499'999, 'a') + "ğ"},
             Case {"two-byte letters, fewer than the limit", std::string(6, 'a') + "ğğ", 8, std::string(6, 'a') + "ğğ"},
             Case {"an accent stays with its letter", "abe\u0301cd", 3, "abe\u0301"},
             Case {"within the limit", "aaağ", 5, "aaağ"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashReporter::cut(c.text, c.limit), c.kept);
    }

    defaults().set(CrashReporter::policyKey, std::string("always"));
    // Past the limit in bytes but not in characters: sent whole.
    const size_t header = std::string(R"({"app_name":"Irvo","bundleID":"app.irvo"})").size() + 1;
    // The header plus its newline, the filler and two two-byte letters come to maxReportBytes + 2
    // bytes, but exactly maxReportBytes characters.
    const std::string filler(CrashReporter::maxReportBytes - header - 2, 'b');
    write("Irvo-long.ips", 1h, filler + "çç");
    const auto sent = scan();
    ASSERT_EQ(sent.size(), 1u) << "posted, not skipped or sent empty";
    // Compared with == so that a failure does not print a text of this size.
    EXPECT_TRUE(sent[0] == filler + "çç") << "sent whole";
}

TEST_F(CrashReporterTest, NothingIsScannedWithoutAController)
{
    defaults().set(CrashReporter::policyKey, std::string("always"));
    write("Irvo-1.ips", 1h);
    // Without a controller no check is scheduled, so ten seconds pass with no scan date stored.
    reporter.checkAfterLaunch(false);
    mac->advance(base::seconds(10));
    mac->runUntilIdle();
    EXPECT_FALSE(defaults().has(CrashReporter::lastScanKey));

    // With a controller the scan starts eight seconds after this call: seven seconds pass without
    // it, and the eighth starts it.
    reporter.checkAfterLaunch(true);
    mac->advance(base::seconds(7));
    mac->runUntilIdle();
    EXPECT_FALSE(defaults().has(CrashReporter::lastScanKey)) << "8 s after the launch";
    mac->advance(base::seconds(1));
    // Pumps until the one post arrives, and then until the scan date is stored.
    EXPECT_TRUE(pump([&] { return service->requests(CrashReporter::endpointPath).size() == 1; }));
    EXPECT_TRUE(pump([&] { return defaults().has(CrashReporter::lastScanKey); }));
}

} // namespace irvo
