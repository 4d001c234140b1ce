/*
 * Checks the plist-backed Defaults store against a temporary home: typed values round-trip through
 * the file, absent keys fall back to the caller's default and typed reads convert, writes are
 * coalesced onto the next run-loop turn or forced by flush(), and observers and reload() report
 * changes. Unreadable or hostile files are moved aside and logged rather than overwritten, and
 * when one cannot be moved nothing is saved over it. Each test owns a manual clock and run loop,
 * so the file changes only when a test runs the loop or flushes. patchedBinary crafts binary lists
 * holding characters the encoder would not write.
 */
#include "base/Defaults.h"
#include "base/Plist.h"
#include "base/RunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace irvo::base;
using irvo::test::readFile;
using irvo::test::TempHome;
using irvo::test::writeFile;
using namespace std::string_literals;

namespace {

// A binary list of `value` with the bytes of `marker` (a placeholder inside a
// string or key) replaced by `with`, to make texts the encoder cannot.
std::string patchedBinary(const Value& value, std::string_view marker, std::string_view with)
{
    // Encodes, then patches the first occurrence of the marker; the EXPECT flags a marker that is
    // absent, so a case is never left unpatched unnoticed.
    std::string bytes = toBinaryPlist(value);
    auto at = bytes.find(marker);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        bytes.replace(at, marker.size(), with);
    return bytes;
}

// Each test gets a fresh temporary home; the settings file lives under its Library/Preferences.
struct DefaultsTest : ::testing::Test {
    TempHome home;
    ManualClock clock;
    RunLoop loop {clock};
    std::filesystem::path file = home.path() / "Library/Preferences/app.irvo.plist";
};

TEST_F(DefaultsTest, ValuesSurviveARoundTripThroughThePlistFile)
{
    // A date 90 seconds past the manual clock's start, to check dates survive exactly.
    const Date when = ManualClock::defaultStart() + std::chrono::seconds(90);
    {
        Defaults d(loop, file, "app.irvo");
        d.set("showMenuBar", false);
        d.set("maxBoost", 2.0);
        d.set("count", int64_t(-7));
        d.set("appLanguage", "en");
        d.set("supportVerboseUntil", when);
        d.set("equalizer", toData(R"({"gains":[0.7]})"));
        d.set("volumeLimits", Dictionary {{"BuiltInSpeakerDevice", 0.8}});
        d.set("paths", Array {"a", "b"});
        // Running the loop performs the pending save; the first store is then destroyed before a
        // second one reads the file.
        loop.runUntilIdle();
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    Defaults again(loop, file, "app.irvo");
    EXPECT_FALSE(again.boolValue("showMenuBar", true));
    EXPECT_DOUBLE_EQ(again.doubleValue("maxBoost", 1.5), 2.0);
    EXPECT_EQ(again.integer("count"), -7);
    EXPECT_EQ(again.string("appLanguage"), "en");
    EXPECT_EQ(again.date("supportVerboseUntil"), when);
    EXPECT_EQ(toString(*again.data("equalizer")), R"({"gains":[0.7]})");
    EXPECT_EQ(again.dictionary("volumeLimits")->at("BuiltInSpeakerDevice"), Value(0.8));
    EXPECT_EQ(again.array("paths")->size(), 2u);
}

TEST_F(DefaultsTest, AbsentKeysUseTheCallersDefaultAndTypedReadsConvert)
{
    Defaults d(loop, file, "app.irvo");
    EXPECT_FALSE(d.has("islandEnabled"));
    EXPECT_TRUE(d.boolValue("islandEnabled", true));
    EXPECT_DOUBLE_EQ(d.doubleValue("maxBoost", 1.5), 1.5);
    // Reads convert: the integer 1 and the text "YES" read as true and the text "3" as 3, while a
    // text is never taken for a date.
    d.set("flag", 1);
    d.set("text", "YES");
    d.set("number", "3");
    EXPECT_TRUE(d.boolValue("flag"));
    EXPECT_TRUE(d.boolValue("text"));
    EXPECT_EQ(d.integer("number"), 3);
    EXPECT_FALSE(d.date("text").has_value());
    d.remove("flag");
    EXPECT_FALSE(d.has("flag"));
}

TEST_F(DefaultsTest, WritesAreCoalescedToTheNextTurnAndFlushedAtQuit)
{
    Defaults d(loop, file, "app.irvo");
    // A hundred sets schedule a single save: the file does not exist until the loop runs, which
    // executes exactly one task and writes the last value, 99.
    for (int i = 0; i < 100; ++i)
        d.set("gain", double(i));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(loop.runUntilIdle(), 1u);
    EXPECT_NE(readFile(file).find("<real>99"), std::string::npos);
    d.set("gain", 5.0);
    // flush() writes straight away, without waiting for the loop.
    d.flush();
    EXPECT_NE(readFile(file).find("<real>5"), std::string::npos);
}

TEST_F(DefaultsTest, ObserversHearEverySetOfTheirKey)
{
    Defaults d(loop, file, "app.irvo");
    int showMenuBar = 0;
    std::vector<std::string> any;
    // Setting the same value twice still notifies twice; the key observer hears only its key,
    // while observeAll hears every key in order.
    auto a = d.observe("showMenuBar", [&] { ++showMenuBar; });
    auto b = d.observeAll([&](const std::string& key) { any.push_back(key); });
    d.set("showMenuBar", true);
    d.set("showMenuBar", true);
    d.set("maxBoost", 2.0);
    EXPECT_EQ(showMenuBar, 2);
    EXPECT_EQ(any, (std::vector<std::string> {"showMenuBar", "showMenuBar", "maxBoost"}));
}

TEST_F(DefaultsTest, UnreadableFileIsSetAsideNotDeleted)
{
    using namespace std::string_view_literals;
    // Built with the s literal so the embedded U+0000 inside the key stays in the string.
    const std::string nulInXml
        = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a\0b</key><string>x</string></dict></plist>"s;
    // Each case is a truncated XML list, raw garbage, a list whose top level is an array, or a key
    // or string holding U+0000.
    for (std::string corrupt :
         {std::string("<?xml version=\"1.0\"?><plist><dict><key>x"), std::string("\x00\x01garbage", 9),
          std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"),
          // U+0000 inside a key or a string, in ASCII and in UTF-16 (libplist would abort on these)
          patchedBinary(Dictionary {{"a#b", "x"}}, "a#b", "a\0b"sv),
          patchedBinary(Dictionary {{"a#bç", "x"}}, "\0#"sv, "\0\0"sv),
          patchedBinary(Dictionary {{"k", "x#y"}}, "x#y", "x\0y"sv),
          patchedBinary(Dictionary {{"k", "x#yç"}}, "\0#"sv, "\0\0"sv), nulInXml}) {
        SCOPED_TRACE(testing::PrintToString(corrupt));
        writeFile(file, corrupt);
        Defaults d(loop, file, "app.irvo");
        EXPECT_FALSE(d.has("x"));
        // The unreadable file is moved aside byte for byte, and a fresh save then succeeds at the
        // original path.
        ASSERT_TRUE(d.setAsidePath().has_value());
        EXPECT_EQ(readFile(*d.setAsidePath()), corrupt);
        d.set("fresh", true);
        d.flush();
        Defaults reread(loop, file, "app.irvo");
        EXPECT_TRUE(reread.boolValue("fresh"));
        // Removed so each case starts without an earlier set-aside file.
        std::filesystem::remove(*d.setAsidePath());
    }
}

// A damaged settings file is read at every launch: one that used to take
// libplist's stack (deep nesting) or all memory (a binary list naming each
// array twice) is set aside like any other unreadable file.
TEST_F(DefaultsTest, AHostileShapeIsSetAsideWithoutCrashing)
{
    // EXPECT_EXIT runs the statement in a child process, so a crash or memory exhaustion fails the
    // check rather than the whole test run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 200,000 nested arrays under one key.
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>x</key>";
    for (int i = 0; i < 200'000; ++i)
        deep += "<array>";
    for (int i = 0; i < 200'000; ++i)
        deep += "</array>";
    deep += "</dict></plist>";
    // 40 arrays, each holding the next one twice: 2^40 values as a tree.
    std::string doubling = "bplist00";
    std::vector<size_t> offsets;
    // Each object's start is recorded in offsets; with an 8-byte header and 3 bytes per object,
    // the final empty array starts at 128 and the offset table at 129, so every offset fits in one
    // byte.
    for (int i = 0; i < 40; ++i) {
        offsets.push_back(doubling.size());
        doubling += char(0xA2);
        doubling += char(i + 1);
        doubling += char(i + 1);
    }
    offsets.push_back(doubling.size());
    doubling += char(0xA0);
    const size_t table = doubling.size();
    for (size_t at : offsets)
        doubling += char(at);
    std::string trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(offsets.size());
    trailer[31] = char(table);
    doubling += trailer;
    for (const std::string& corrupt : {deep, doubling}) {
        writeFile(file, corrupt);
        // The child exits with 0 only when the file was set aside and no value was read from it.
        EXPECT_EXIT(
            {
                Defaults d(loop, file, "app.irvo");
                std::exit(d.setAsidePath() && !d.has("x") ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(DefaultsTest, ReloadPicksUpAnOutsideWriterAndNotifies)
{
    Defaults d(loop, file, "app.irvo");
    d.set("maxBoost", 1.5);
    d.flush();
    // A second store writes the file from outside the first one's knowledge.
    Defaults other(loop, file, "app.irvo");
    other.set("maxBoost", 2.0);
    other.flush();
    int heard = 0;
    auto sub = d.observe("maxBoost", [&] { ++heard; });
    // reload() rereads the file and notifies the observer of the changed key once.
    d.reload();
    EXPECT_EQ(heard, 1);
    EXPECT_DOUBLE_EQ(d.doubleValue("maxBoost"), 2.0);
}

TEST_F(DefaultsTest, AnUnreadableFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    // A name so long that the set-aside name is too long for the file system,
    // while the temporary file of a save still fits.
    const auto stuck = home.path() / (std::string(225, 's') + ".plist");
    const std::string corrupt = "<?xml version=\"1.0\"?><plist><dict><key>x";
    writeFile(stuck, corrupt);
    // Captured so the logged explanation can be checked.
    testing::internal::CaptureStderr();
    {
        Defaults d(loop, stuck, "app.irvo");
        // The move fails, so no set-aside path is recorded, yet sets and flushes still run.
        EXPECT_FALSE(d.setAsidePath().has_value());
        d.set("fresh", true);
        loop.runUntilIdle();
        d.flush();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The unreadable file is left exactly as it was, and the log says it was neither moved nor
    // will be saved over.
    EXPECT_EQ(readFile(stuck), corrupt);
    EXPECT_NE(said.find("is unreadable (the property list could not be read"), std::string::npos) << said;
    EXPECT_NE(said.find("could not be moved aside"), std::string::npos) << said;
    EXPECT_NE(said.find("settings changed in this session will not be saved"), std::string::npos) << said;
    EXPECT_EQ(said.find("moved to"), std::string::npos) << said;
}

TEST_F(DefaultsTest, DatesFarFromTodayKeepTheirYearAndBinaryListsTheirFraction)
{
    using namespace std::chrono;
    auto date = [](int y, unsigned m, unsigned d) { return Date(sys_days {year {y} / month {m} / day {d}}); };
    // Dates before 1970, just before 2001 and far past 2038 all have to keep their exact value
    // through the XML file.
    const Date cases[]
        = {date(1900, 1, 1), date(1932, 6, 1), date(2001, 1, 1) - std::chrono::seconds(1), date(2070, 1, 1),
           date(2200, 12, 31) + hours(23)};
    {
        Defaults d(loop, file, "app.irvo");
        for (size_t i = 0; i < std::size(cases); ++i)
            d.set("date" + std::to_string(i), cases[i]);
        d.flush();
    }
    Defaults again(loop, file, "app.irvo");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.date("date" + std::to_string(i)), cases[i]);
    }
    EXPECT_NE(readFile(file).find("<date>1900-01-01T00:00:00Z</date>"), std::string::npos) << readFile(file);

    // Binary lists keep fractions of a second, before 2001 as after.
    for (Date when : {date(1950, 3, 4) + milliseconds(250), date(2100, 1, 1) + microseconds(1500)}) {
        // Each date goes through a binary list and back and must land within a microsecond of
        // where it started.
        auto back = parsePlist(toBinaryPlist(Value(when)));
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->is<Date>());
        EXPECT_LT(abs(*back->as<Date>() - when), microseconds(1));
    }
    // A date beyond what a Date holds (a "distant future" in year 4001) reads as the latest one.
    writeFile(
        file,
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>far</key><date>4001-01-01T00:00:00Z</date>"
        "<key>n</key><integer>1</integer></dict></plist>");
    Defaults far(loop, file, "app.irvo");
    ASSERT_TRUE(far.date("far"));
    // The year-4001 date is read as the latest representable one, checked only as later than 2262,
    // and the key after it still reads.
    EXPECT_GT(*far.date("far"), date(2262, 1, 1));
    EXPECT_EQ(far.integer("n"), 1);
}

TEST_F(DefaultsTest, IntegersStayExactAndWhatNoIntegerHoldsReadsAsZero)
{
    Defaults d(loop, file, "app.irvo");
    // INT64_MAX and 2^53 + 1 stay exact, whether stored as integers or texts, where a double would
    // round the latter; -2.7 truncates to -2; values beyond int64 (1e300, 9.3e18, "-1e300") read
    // as 0.
    const std::pair<Value, int64_t> cases[] = {
        {Value(INT64_MAX), INT64_MAX},
        {Value(int64_t(9007199254740993)), 9007199254740993},
        {Value("9007199254740993"), 9007199254740993},
        {Value(-2.7), -2},
        {Value(1e300), 0},
        {Value(9.3e18), 0},
        {Value("-1e300"), 0},
    };
    for (const auto& [stored, expected] : cases) {
        d.set("n", stored);
        EXPECT_EQ(d.integer("n"), expected);
    }
}

} // namespace
