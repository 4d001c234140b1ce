/*
 * Checks what SupportLog writes under a simulated home folder. It covers the line format with UTC
 * timestamps and bracketed tags, creating a missing logs folder, and keeping lines whole and in
 * order across threads. It also covers rotating Irvo.log into Irvo.1.log above a size threshold, a
 * 24-hour verbose window kept in defaults, and tail's joining of both files with the home path
 * shown as a tilde. The fixture's current() calls tail(1) before reading the file directly,
 * because the tests rely on tail waiting for lines still queued.
 */
#include "app/SupportLog.h"
#include "app/AppContext.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

using namespace irvo;

namespace {

struct SupportLogTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
    // The folder under the fixture's temporary home where the tests expect Irvo.log and its
    // rotated copy Irvo.1.log.
    std::filesystem::path folder = home.path() / "Library/Logs/Irvo";

    std::string current()
    {
        (void)SupportLog::tail(1); // waits for queued lines
        return test::readFile(folder / "Irvo.log");
    }
};

TEST_F(SupportLogTest, WritesTheExactLineFormat)
{
    SupportLog::log("ses", "Çıkış: Kulaklık");
    // Seven and a bit seconds later the second line is stamped 09:00:07, so fractions of a second
    // are dropped and never rounded up.
    advance(7.4);
    SupportLog::log("irvo", "a\nb");
    // A message containing a newline is written as it is, so "a\nb" ends up as two physical lines
    // after a single timestamp.
    EXPECT_EQ(current(), "2026-12-14T09:00:00Z [ses] Çıkış: Kulaklık\n2026-12-14T09:00:07Z [irvo] a\nb\n");
}

TEST_F(SupportLogTest, CreatesAMissingLogsFolder)
{
    // Removing the whole Logs parent means log must recreate more than one directory level before
    // it can write.
    std::filesystem::remove_all(home.path() / "Library/Logs");
    SupportLog::log("irvo", "Açıldı");
    EXPECT_NE(current().find("[irvo] Açıldı"), std::string::npos);
}

TEST_F(SupportLogTest, LinesFromManyThreadsNeverInterleaveAndKeepEachThreadsOrder)
{
    std::vector<std::thread> threads;
    // Four threads each log 200 lines, 800 in all. Each line is 50 copies of the thread's own
    // letter followed by its index.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                SupportLog::log("t" + std::to_string(t), std::string(50, char('a' + t)) + " " + std::to_string(i));
        });
    for (auto& t : threads)
        t.join();
    std::istringstream lines(current());
    std::string line;
    std::vector<int> last(4, -1);
    int count = 0;
    // Group 1 is the thread digit and group 3 the index. The backreference \2{49} requires the
    // same letter 50 times in a row, so a line spliced from two threads cannot match.
    const std::regex shape(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[t(\d)\] ([a-d])\2{49} (\d+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        int thread = std::stoi(m[1]), index = std::stoi(m[3]);
        // Each thread's indexes must rise by exactly one, which proves per-thread order. The order
        // between threads is free.
        EXPECT_EQ(index, last[thread] + 1);
        last[thread] = index;
        ++count;
    }
    EXPECT_EQ(count, 800);
}

TEST_F(SupportLogTest, RotatesOnlyAboveTheThreshold)
{
    struct Case {
        size_t size;
        bool rotates;
    };
    // The threshold is exclusive: a file of exactly 1,000,000 bytes is kept and one of 1,000,001
    // bytes is rotated before the next write.
    for (auto c : {Case {1'000'000, false}, Case {1'000'001, true}}) {
        SCOPED_TRACE(c.size);
        test::writeFile(folder / "Irvo.1.log", "older\n");
        // size-1 filler bytes plus a newline make the file exactly c.size bytes long.
        test::writeFile(folder / "Irvo.log", std::string(c.size - 1, 'x') + "\n");
        SupportLog::log("ses", "next");
        auto now = current();
        if (c.rotates) {
            // On rotation the old Irvo.log replaces the "older" Irvo.1.log whole, and the new line
            // starts an empty Irvo.log.
            EXPECT_EQ(now, "2026-12-14T09:00:00Z [ses] next\n");
            EXPECT_EQ(std::filesystem::file_size(folder / "Irvo.1.log"), c.size);
        } else {
            // 32 is the length of the appended line: a 20-character timestamp, a space, "[ses]"
            // (5), a space, "next" (4) and "\n".
            EXPECT_EQ(now.size(), c.size + 32);
            EXPECT_EQ(test::readFile(folder / "Irvo.1.log"), "older\n");
        }
    }
}

TEST_F(SupportLogTest, VerboseLinesOnlyInsideTheWindow)
{
    // This is logged as verbose before any window is open, so it is dropped.
    SupportLog::log("destek", "hidden", true);
    SupportLog::setVerbose(true);
    SupportLog::log("destek", "shown", true);
    // Advancing exactly 86,400 seconds lands on the window's end. "expired" is dropped there and
    // isVerbose is false, so the end is exclusive.
    advance(86'400);
    SupportLog::log("destek", "expired", true);
    auto text = current();
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    // setVerbose(true) writes its own announcement line, which is logged without the verbose flag.
    EXPECT_NE(text.find("[destek] Ayrıntılı günlük açıldı (24 saat)"), std::string::npos);
    EXPECT_NE(text.find("shown"), std::string::npos);
    EXPECT_EQ(text.find("expired"), std::string::npos);
    EXPECT_FALSE(SupportLog::isVerbose());

    // A stored end one second in the past and a stored value that is a string rather than a time
    // both read as not verbose.
    for (auto stored : {base::Value(mac->clock().now() - std::chrono::seconds(1)), base::Value("2099-01-01")}) {
        mac->defaults().set("supportVerboseUntil", stored);
        EXPECT_FALSE(SupportLog::isVerbose());
    }
    SupportLog::setVerbose(true);
    EXPECT_EQ(SupportLog::verboseUntil(), mac->clock().now() + std::chrono::hours(24));
    SupportLog::setVerbose(false);
    // Turning verbose off removes the defaults key rather than storing a past time, and it logs a
    // closing line.
    EXPECT_FALSE(mac->defaults().has("supportVerboseUntil"));
    EXPECT_NE(current().find("[destek] Ayrıntılı günlük kapatıldı"), std::string::npos);
}

TEST_F(SupportLogTest, TailJoinsBothFilesAndHidesTheHomePath)
{
    test::writeFile(folder / "Irvo.1.log", "x\nA\n");
    test::writeFile(folder / "Irvo.log", "B " + home.path().string() + "/Downloads\n\nC\n");
    // Lines are counted across Irvo.1.log and then Irvo.log. The blank line is skipped and not
    // counted, the home path becomes "~", and no trailing newline is returned.
    EXPECT_EQ(SupportLog::tail(3), "A\nB ~/Downloads\nC");
    // Asking for more lines than exist returns every non-empty line of both files.
    EXPECT_EQ(SupportLog::tail(10), "x\nA\nB ~/Downloads\nC");
    std::filesystem::remove_all(folder);
    // With no log folder at all, tail returns an empty string.
    EXPECT_EQ(SupportLog::tail(1500), "");
}

TEST(SupportLogHomeTest, AHomeGivenWithATrailingSlashStillLeavesTheSlashAfterTheTilde)
{
    test::TempHome home;
    // Both a trailing slash and a trailing "/./" are tried. tail must still replace the home so
    // that "~/Downloads" keeps its slash.
    for (auto given : {home.path() / "", home.path() / "." / ""}) {
        SCOPED_TRACE(given.string());
        sim::Mac mac({given, true, sim::Scenario::makeDefault()});
        AppContext::Installation installation(mac.platform());
        test::writeFile(home.path() / "Library/Logs/Irvo/Irvo.log", "B " + home.path().string() + "/Downloads\n");
        EXPECT_EQ(SupportLog::tail(1), "B ~/Downloads");
    }
}

} // namespace
