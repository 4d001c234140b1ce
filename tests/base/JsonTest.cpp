/*
 * Pins the behaviour of the JSON helpers: floats written as their shortest round-trip decimal and
 * whole numbers without a fraction, strict JsonReader lookups that refuse numbers or types a
 * target cannot hold and name the failing key, enum cases encoded as one-key objects, and the
 * depth and size limits parsing enforces. Encoding reports failure through an error value rather
 * than throwing, as shown for a NaN and for a text cut inside a character.
 */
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
    // 0.7f is written from the float, not its double expansion; 1e20 switches to exponent form,
    // and -0.0f keeps both sign and fraction.
    for (auto [value, text] :
         {Case {0.7f, "0.7"}, Case {1.0f, "1"}, Case {-12.0f, "-12"}, Case {0.1f, "0.1"},
          Case {3.3333333f, "3.3333333"}, Case {16777216.0f, "16777216"}, Case {1e20f, "1e+20"}, Case {3e38f, "3e+38"},
          Case {-0.0f, "-0.0"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(*encodeJson(jsonFloat(value)), text);
    }
}

TEST(JsonTest, IntegralNumbersAreWrittenWithoutAFractionAndReadEitherWay)
{
    Json j = Json::object();
    // A double 6.0 is written as 6.
    j["volume"] = 6.0;
    j["gains"] = Json::array({jsonFloat(2.0f), jsonFloat(-1.5f)});
    j["count"] = 3;
    EXPECT_EQ(*encodeJson(j), R"({"volume":6,"gains":[2,-1.5],"count":3})");
    // "6" and "6.0" read the same as double, float and int64.
    for (auto text : {R"({"v":6})", R"({"v":6.0})"}) {
        SCOPED_TRACE(text);
        auto parsed = *parseJson(text);
        JsonReader r(parsed);
        EXPECT_EQ(*r.required<double>("v"), 6.0);
        EXPECT_EQ(*r.required<float>("v"), 6.0f);
        EXPECT_EQ(*r.required<int64_t>("v"), 6);
    }
}

TEST(JsonTest, StrictReadersRefuseNumbersTheTypeCannotHold)
{
    // huge is 2^64 - 1, which must fail rather than wrap to -1; past is 2^63 written as a double,
    // one beyond INT64_MAX; int is 2^31, over int's range; wide exceeds the float maximum of about
    // 3.4e38; small underflows to 0 and is accepted.
    auto j = *parseJson(R"({"huge":18446744073709551615,"top":9223372036854775807,"low":-9223372036854775808,)"
                        R"("past":9223372036854775808.0,"wide":1e39,"int":2147483648,"small":1e-50})");
    JsonReader r(j);
    EXPECT_FALSE(r.required<int64_t>("huge")) << "not -1";
    EXPECT_EQ(*r.required<int64_t>("top"), INT64_MAX);
    EXPECT_EQ(*r.required<int64_t>("low"), INT64_MIN);
    EXPECT_FALSE(r.required<int64_t>("past"));
    EXPECT_FALSE(r.required<int>("int"));
    EXPECT_FALSE(r.required<float>("wide"));
    EXPECT_EQ(*r.required<float>("small"), 0.0f);
    EXPECT_EQ(*r.required<double>("huge"), 18446744073709551615.0);
}

TEST(JsonTest, NonFiniteNumbersMakeEncodingFail)
{
    Json j = Json::object();
    // One NaN anywhere makes the whole encoding fail with code "json.nonFinite".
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
    // An absent optional is simply not inserted; the remaining keys keep their insertion order.
    if (outputUID)
        j["outputUID"] = *outputUID;
    j["boost"] = jsonFloat(1.5f);
    EXPECT_EQ(*encodeJson(j), R"({"volume":0.7,"muted":false,"boost":1.5})");
}

TEST(JsonTest, EnumerationCasesRoundTrip)
{
    // An associated value goes under "_0"; a case without one encodes as an empty object.
    EXPECT_EQ(*encodeJson(enumCase("preset", "x")), R"({"preset":{"_0":"x"}})");
    EXPECT_EQ(*encodeJson(enumCase("global")), R"({"global":{}})");
    auto decoded = decodeEnumCase(*parseJson(R"({"preset":{"_0":"x"}})"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, "preset");
    EXPECT_EQ(decoded->associated, Json("x"));
    auto plain = decodeEnumCase(*parseJson(R"({"off":{}})"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->associated);
    // Refused: no case key, two case keys, a case whose payload is not an object, and an array.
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
    // 2.5 is not an integer, so it fails even though the key exists.
    EXPECT_FALSE(r.required<int64_t>("gain"));
    auto wrongType = r.required<bool>("enabled");
    ASSERT_FALSE(wrongType);
    EXPECT_EQ(wrongType.error().message, "equalizer: key \"enabled\" is not a boolean");
    auto missing = r.required<std::string>("presetID");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "equalizer: missing key \"presetID\"");
    // A missing key is a present-but-empty result for optional, while a wrong type is still an
    // error.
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

TEST(JsonTest, DocumentsNestedTooDeeplyAreRefusedNotParsed)
{
    auto nested = [](size_t depth, std::string_view open, std::string_view close) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (size_t i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    // Exactly 256 levels of either kind are accepted.
    EXPECT_TRUE(parseJson(nested(256, "[", "]")));
    EXPECT_TRUE(parseJson(nested(256, "{\"a\":", "}")));
    struct Case {
        std::string text;
        int column; // of the bracket one level too deep
    };
    for (const auto& c :
         {Case {nested(257, "[", "]"), 257}, Case {nested(1000000, "[", "]"), 257},
          Case {nested(1000000, "{\"a\":", "}"), 256 * 5 + 1}}) {
        SCOPED_TRACE(c.text.substr(0, 10));
        auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(
            parsed.error().message, "line 1, column " + std::to_string(c.column) + ": nested deeper than 256 levels");
    }
    // Brackets inside texts, escaped quotes included, do not count.
    EXPECT_TRUE(parseJson("[\"\\\"" + std::string(100000, '[') + "\"]"));
}

TEST(JsonTest, OutsideDocumentsHaveASizeLimitAndEncodingNeverThrows)
{
    // A 104-byte text against a 50-byte limit; a text exactly at the limit, 3 bytes, passes.
    auto big = parseJson("[\"" + std::string(100, 'x') + "\"]", {.maxBytes = 50});
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().code, "json.tooLarge");
    EXPECT_TRUE(parseJson("[1]", {.maxBytes = 3}));
    EXPECT_FALSE(parseJson("[[1]]", {.maxDepth = 1}));
    EXPECT_EQ(parseJsonObject(R"({"a":1})"), Json({{"a", 1}}));
    // parseJsonObject refuses any top level that is not an object, including an empty text.
    for (const char* other : {"[1]", "\"a\"", "nope", ""})
        EXPECT_FALSE(parseJsonObject(other)) << other;

    // A text cut inside a character (nlohmann throws on it by default).
    const Json value = {{"log", "Kulakl\xC4"}, {"n", 1}};
    EXPECT_EQ(jsonText(value), "{\"log\":\"Kulakl\xEF\xBF\xBD\",\"n\":1}");
    EXPECT_EQ(encodeJson(value).value(), jsonText(value));
}

} // namespace
