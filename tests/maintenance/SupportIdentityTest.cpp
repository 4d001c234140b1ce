/*
 * Tests three things against the simulated vendor service. First, how the install ID is kept or
 * replaced. Second, how a support ID is derived from any string. Third, how the update-lock poll
 * asks the service and reacts to its answer. Each poll test stores a pin under
 * SupportPin::pinnedVersionKey, calls pollLock and pumps the loop until polling() turns false. It
 * then checks the recorded requests, whether the pin is still stored, and how many times the
 * release callback ran. A callback set with setOnRelease captures a local counter, so each test
 * clears it before returning.
 */
#include "VendorFixture.h"

#include "app/InstallID.h"
#include "base/Defaults.h"
#include "support/SupportID.h"
#include "support/SupportPin.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>

#include <regex>

namespace irvo {

namespace {
    class SupportIdentityTest : public test::VendorFixture { };
}

TEST_F(SupportIdentityTest, InstallIDKeepsAnyStoredValueOfTheRightLength)
{
    // One row per stored value, or none, and whether getOrCreate must hand it back unchanged.
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool kept;
    };
    // Only the length decides: 31 and 33 characters are replaced, while any 32 characters are
    // kept, even ones that are not hexadecimal.
    for (const Case& c : {
             Case {"none", std::nullopt, false},
             Case {"31 characters", std::string(31, 'a'), false},
             Case {"33 characters", std::string(33, 'a'), false},
             Case {"32 hexadecimal digits", "0123456789abcdef0123456789abcdef", true},
             Case {"32 characters, not hexadecimal", "a&b#c/d?e=f0123456789abcdef01234", true},
         }) {
        SCOPED_TRACE(c.name);
        // Removing the key makes the "none" row go through the creation path.
        if (c.stored)
            defaults().set(InstallID::settingsKey, *c.stored);
        else
            defaults().remove(InstallID::settingsKey);
        const std::string id = InstallID::getOrCreate(defaults());
        if (c.kept) {
            EXPECT_EQ(id, *c.stored);
        } else {
            EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
            // For the "none" row this compares against the empty string, which a 32-digit ID can
            // never equal.
            EXPECT_NE(id, c.stored.value_or(""));
        }
        // The new or kept ID is written back, so the second getOrCreate call below reads it rather
        // than making another.
        EXPECT_EQ(defaults().string(InstallID::settingsKey), id);
        EXPECT_EQ(InstallID::getOrCreate(defaults()), id) << "made once, then kept";
    }
}

TEST(SupportID, KnownValuesAndShape)
{
    // Fixed inputs and outputs pin the derivation, so any change to it shows up here.
    EXPECT_EQ(SupportID::make("0123456789abcdef0123456789abcdef"), "UVL-PNK-4RZ");
    EXPECT_EQ(SupportID::make("ffffffffffffffffffffffffffffffff"), "A46-EB3-AZG");
    EXPECT_EQ(SupportID::make("a&b#c/d?e=f0123456789abcdef01234"), "65D-TPC-G7Y");
    // Inputs such as "0", "7919" and "15838" are short digit strings, never 32 characters long, so
    // make is shown to accept any string. Every result has the shape XXX-XXX-XXX, drawn from
    // alphabet.
    for (int i = 0; i < 300; ++i) {
        const std::string id = SupportID::make(std::to_string(i * 7919));
        ASSERT_EQ(id.size(), 11u) << id;
        for (size_t k = 0; k < id.size(); ++k) {
            if (k == 3 || k == 7)
                ASSERT_EQ(id[k], '-') << id;
            else
                ASSERT_NE(SupportID::alphabet.find(id[k]), std::string_view::npos) << id;
        }
    }
}

TEST_F(SupportIdentityTest, PollLockAsksTheServiceOnceWithTheIDEncoded)
{
    VendorService vendor(mac->platform());
    int releases = 0;
    // The lambda captures releases by reference, so it is cleared before the test returns.
    SupportPin::setOnRelease([&] { ++releases; });
    // Holds &, #, /, ? and =, each of which must be percent-encoded inside a query value.
    const std::string odd = "a&b#c/d?e=f0123456789abcdef01234";
    defaults().set(InstallID::settingsKey, odd);

    SupportPin::pollLock(defaults());
    // pollLock sends nothing while no pin is stored.
    EXPECT_FALSE(SupportPin::polling()) << "no pin, no question";

    defaults().set(SupportPin::pinnedVersionKey, std::string("1.5"));
    SupportPin::pollLock(defaults());
    // A second call while the first request is in flight adds no request, as the size check below
    // confirms.
    SupportPin::pollLock(defaults());
    ASSERT_TRUE(pump([] { return !SupportPin::polling(); }));
    auto asked = service->requests("/update-lock.php");
    ASSERT_EQ(asked.size(), 1u) << "one request at a time";
    EXPECT_EQ(asked[0].method, "GET");
    // The raw query carries the encoded ID, and the decoded query gives back the exact stored
    // text.
    EXPECT_EQ(asked[0].rawQuery, "id=a%26b%23c%2Fd%3Fe%3Df0123456789abcdef01234");
    EXPECT_EQ(asked[0].query.count("id"), 1u);
    EXPECT_EQ(asked[0].query.find("id")->second, odd);
    EXPECT_EQ(asked[0].headers["Cache-Control"], "no-cache");
    EXPECT_EQ(defaults().string(InstallID::settingsKey), odd) << "the stored ID stays as it is";
    // The service's reply when nothing is scripted does not release the pin.
    EXPECT_TRUE(defaults().has(SupportPin::pinnedVersionKey)) << "the default answer keeps the pin";

    struct Case {
        const char* name;
        sim::SimVendorService::Reply reply;
        bool released;
    };
    // Only a JSON object whose "unlock" is the boolean true releases the pin. Text, numbers,
    // false, arrays and HTML keep it. So does a body padded with 100,000 extra characters, even
    // though it also says true.
    for (const Case& c : {
             Case {"not JSON", {200, "<html>", "text/html"}, false},
             Case {"not an object", {200, "[true]"}, false},
             Case {"unlock as text", {200, R"({"unlock":"true"})"}, false},
             Case {"unlock as 1", {200, R"({"unlock":1})"}, false},
             Case {"unlock false", {200, R"({"unlock":false})"}, false},
             Case {
                 "unlock true in a flood", {200, R"({"unlock":true,"x":")" + std::string(100'000, 'x') + "\"}"}, false},
             Case {"unlock true", {200, R"({"unlock":true})"}, true},
         }) {
        SCOPED_TRACE(c.name);
        // The pin is set again on every row, because a releasing row removes it.
        defaults().set(SupportPin::pinnedVersionKey, std::string("1.5"));
        service->script("/update-lock.php", c.reply);
        SupportPin::pollLock(defaults());
        ASSERT_TRUE(pump([] { return !SupportPin::polling(); }));
        EXPECT_EQ(defaults().has(SupportPin::pinnedVersionKey), !c.released);
        // The counter runs across all rows, so it stays 0 until the last row and then becomes 1.
        EXPECT_EQ(releases, c.released ? 1 : 0);
    }
    // Only the releasing row writes this log line.
    EXPECT_NE(log().find("[support] Güncelleme kilidi panelden açıldı"), std::string::npos) << log();
    SupportPin::setOnRelease(nullptr);
}

// Nesting this deep used to take the parser's stack with it.
TEST_F(SupportIdentityTest, ALockAnswerNestedDeeplyIsNoRelease)
{
    // A crash from deep recursion would kill the whole test binary. EXPECT_EXIT runs the check in
    // a child process instead, which exits with 0 only if releases returned false without
    // crashing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The value of "unlock" is 200,000 nested arrays.
    const std::string nested = R"({"unlock":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
    EXPECT_EXIT(std::exit(SupportPin::releases(nested) ? 1 : 0), ::testing::ExitedWithCode(0), "");
    // Whitespace around the object is still accepted as a release.
    EXPECT_TRUE(SupportPin::releases(R"( {"unlock": true} )"));
}

TEST_F(SupportIdentityTest, AFailedTransferKeepsThePin)
{
    // Nothing listens where the network sends the vendor's host.
    mac->network().setRoute(std::string(Site::host()), {"127.0.0.1", 1});
    VendorService vendor(mac->platform());
    int releases = 0;
    SupportPin::setOnRelease([&] { ++releases; });
    defaults().set(SupportPin::pinnedVersionKey, std::string("1.5"));
    SupportPin::pollLock(defaults());
    // The request is sent asynchronously, so polling is true right after the call.
    ASSERT_TRUE(SupportPin::polling());
    ASSERT_TRUE(pump([] { return !SupportPin::polling(); }));
    // A transfer that fails keeps the pin and never calls the release callback.
    EXPECT_TRUE(defaults().has(SupportPin::pinnedVersionKey));
    EXPECT_EQ(releases, 0);
    SupportPin::setOnRelease(nullptr);
}

} // namespace irvo
