/*
 * Checks the text built for the system version, the hardware model and the app's version, each
 * read from the simulated Mac, so every case sets its own inputs before reading.
 */
#include "app/AppContext.h"
#include "app/AppLanguage.h"
#include "base/Defaults.h"
#include "maintenance/SystemInfo.h"
#include "maintenance/Updater.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

using namespace irvo;

namespace {

// Holds an app installation built on the simulated platform for the length of each test.
struct VersionTextTest : test::MacFixture {
    AppContext::Installation installation {mac->platform()};
};

TEST_F(VersionTextTest, TheSystemVersionShowsItsPatchOnlyWhenThereIsOne)
{
    struct Case {
        platform::OperatingSystemVersion version;
        const char* text;
    };
    // A zero patch is dropped, so 15.4.0 reads "15.4" and 26.0.0 reads "26.0", while 15.4.1 keeps
    // all three parts.
    for (const auto& c : {Case {{15, 4, 0}, "15.4"}, Case {{15, 4, 1}, "15.4.1"}, Case {{26, 0, 0}, "26.0"}}) {
        SCOPED_TRACE(c.text);
        mac->operatingSystem().setVersion(c.version);
        EXPECT_EQ(SystemInfo::osVersion(mac->operatingSystem()), c.text);
    }
    EXPECT_EQ(SystemInfo::model(mac->operatingSystem()), "Mac15,6");
    // An empty hw.model value makes model() answer "?".
    mac->operatingSystem().setSystemControlString("hw.model", "");
    EXPECT_EQ(SystemInfo::model(mac->operatingSystem()), "?");
}

TEST_F(VersionTextTest, TheAppVersionFallsBackToTheDevelopmentWordAndBuildZero)
{
    auto& bundle = mac->application();
    struct Case {
        std::optional<base::Value> shortVersion;
        std::optional<base::Value> build;
        const char* language;
        const char* text;
    };
    // The language decides the fallback word: with no short version the development word in that
    // language appears, and a missing or non-text build gives 0, so nothing set under "tr" gives
    // "geliştirme (0)".
    for (const auto& c :
         {Case {base::Value("1.6"), base::Value("42"), "tr", "1.6 (42)"},
          Case {std::nullopt, std::nullopt, "tr", "geliştirme (0)"},
          Case {std::nullopt, base::Value("7"), "en", "development (7)"},
          // Values that are not text count as missing.
          Case {base::Value(int64_t(2)), base::Value(true), "es", "desarrollo (0)"}}) {
        SCOPED_TRACE(c.text);
        mac->defaults().set(AppLanguage::settingsKey, base::Value(c.language));
        bundle.setInfoDictionaryValue("CFBundleShortVersionString", c.shortVersion);
        bundle.setInfoDictionaryValue("CFBundleVersion", c.build);
        EXPECT_EQ(Updater::version(bundle), c.text);
    }
}

} // namespace
