#include "base/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace irvo::base;

namespace {

TEST(JsonTest, FloatsAreWrittenAsTheirShortestRoundTripDecimal)
{
    struct Case {
        float value;
        const char* text;
    };
    for (auto [value, text] :
         {Case {0.7f, "0.7"}, Case {1.0f, "1.0"}, Case {-12.0f, "-12.0"}, Case {0.1f, "0.1"},
          Case {3.3333333f, "3.3333333"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(*encodeJson(jsonFloat(value)), text);
    }
}

TEST(JsonTest, NonFiniteNumbersMakeEncodingFail)
{
    Json j = Json::object();
    j["gains"] = Json::array({jsonFloat(1.0f), jsonFloat(std::nanf(""))});
    auto encoded = encodeJson(j);
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error().code, "json.nonFinite");
}

TEST(JsonTest, KeysKeepDeclarationOrderAndAbsentOptionalsAreLeftOut)
{
    std::optional<std::string> outputUID;
    Json j = Json::object();
    j["volume"] = jsonFloat(0.7f);
    j["muted"] = false;
    if (outputUID)
        j["outputUID"] = *outputUID;
    j["boost"] = jsonFloat(1.5f);
    EXPECT_EQ(*encodeJson(j), R"({"volume":0.7,"muted":false,"boost":1.5})");
}

TEST(JsonTest, EnumerationCasesRoundTrip)
{
    EXPECT_EQ(*encodeJson(enumCase("preset", "x")), R"({"preset":{"_0":"x"}})");
    EXPECT_EQ(*encodeJson(enumCase("global")), R"({"global":{}})");
    auto decoded = decodeEnumCase(*parseJson(R"({"preset":{"_0":"x"}})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "preset");
    EXPECT_EQ(decoded->associated, Json("x"));
    auto plain = decodeEnumCase(*parseJson(R"({"off":{}})"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->associated);
    for (auto bad : {R"({})", R"({"a":{},"b":{}})", R"({"preset":"x"})", R"([1])"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(decodeEnumCase(*parseJson(bad)));
    }
}

TEST(JsonTest, StrictReaderNamesTheFailingKey)
{
    auto j = *parseJson(R"({"enabled":1,"gain":2.5,"count":3,"name":"x"})");
    JsonReader r(j, "equalizer");
    EXPECT_EQ(*r.required<double>("gain"), 2.5);
    EXPECT_EQ(*r.required<int64_t>("count"), 3);
    EXPECT_FALSE(r.required<int64_t>("gain"));
    auto wrongType = r.required<bool>("enabled");
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().message, "equalizer: key \"enabled\" is not a boolean");
    auto missing = r.required<std::string>("presetID");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "equalizer: missing key \"presetID\"");
    EXPECT_EQ(*r.optional<std::string>("presetID"), std::nullopt);
    EXPECT_FALSE(r.optional<std::string>("gain"));
}

TEST(JsonTest, ParseErrorsGiveLineAndColumn)
{
    EXPECT_FALSE(parseJson(R"({"gain":1e999})"));
    auto bad = parseJson("{\n  \"a\": 1,\n  \"b\": ]\n}");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message.rfind("line 3, column 8", 0), 0u) << bad.error().message;
}

} // namespace
