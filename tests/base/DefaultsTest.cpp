#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace irvo::base;
using irvo::test::readFile;
using irvo::test::TempHome;
using irvo::test::writeFile;

namespace {

struct DefaultsTest : ::testing::Test {
    TempHome home;
    ManualClock clock;
    RunLoop loop {clock};
    std::filesystem::path file = home.path() / "Library/Preferences/app.irvo.plist";
};

TEST_F(DefaultsTest, ValuesSurviveARoundTripThroughThePlistFile)
{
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
    for (int i = 0; i < 100; ++i)
        d.set("gain", double(i));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(loop.runUntilIdle(), 1u);
    EXPECT_NE(readFile(file).find("<real>99"), std::string::npos);
    d.set("gain", 5.0);
    d.flush();
    EXPECT_NE(readFile(file).find("<real>5"), std::string::npos);
}

TEST_F(DefaultsTest, ObserversHearEverySetOfTheirKey)
{
    Defaults d(loop, file, "app.irvo");
    int showMenuBar = 0;
    std::vector<std::string> any;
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
    for (std::string corrupt :
         {std::string("<?xml version=\"1.0\"?><plist><dict><key>x"), std::string("\x00\x01garbage", 9),
          std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")}) {
        SCOPED_TRACE(corrupt);
        writeFile(file, corrupt);
        Defaults d(loop, file, "app.irvo");
        EXPECT_FALSE(d.has("x"));
        ASSERT_TRUE(d.setAsidePath().has_value());
        EXPECT_EQ(readFile(*d.setAsidePath()), corrupt);
        d.set("fresh", true);
        d.flush();
        Defaults reread(loop, file, "app.irvo");
        EXPECT_TRUE(reread.boolValue("fresh"));
        std::filesystem::remove(*d.setAsidePath());
    }
}

TEST_F(DefaultsTest, ReloadPicksUpAnOutsideWriterAndNotifies)
{
    Defaults d(loop, file, "app.irvo");
    d.set("maxBoost", 1.5);
    d.flush();
    Defaults other(loop, file, "app.irvo");
    other.set("maxBoost", 2.0);
    other.flush();
    int heard = 0;
    auto sub = d.observe("maxBoost", [&] { ++heard; });
    d.reload();
    EXPECT_EQ(heard, 1);
    EXPECT_DOUBLE_EQ(d.doubleValue("maxBoost"), 2.0);
}

} // namespace
