/*
 * Tests the text helpers: natural ordering, case- and accent-insensitive containment, lowercasing
 * without Turkish rules, Unicode-aware trimming, printf-style formatting with positional
 * arguments, locale-aware numbers, UUID strings, UTF-8 validation with replacement characters, and
 * byte-capped text. Every case compares a helper's output with a literal expectation.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

using namespace irvo::base;

namespace {

TEST(TextTest, StandardCompareSortsNumbersByValueIgnoringCase)
{
    // Digits compare by value, so App 1, app 2 and App 10 sort in that order whatever their case,
    // and the accented ábc comes before all the App names.
    std::vector<std::string> names {"App 10", "app 2", "Zoom", "App 1", "ábc"};
    std::sort(names.begin(), names.end(), localizedStandardLess);
    EXPECT_EQ(names, (std::vector<std::string> {"ábc", "App 1", "app 2", "App 10", "Zoom"}));
    EXPECT_EQ(localizedStandardCompare("Safari", "safari"), 0);
}

TEST(TextTest, ContainmentIgnoresCaseAndDiacritics)
{
    struct Case {
        const char* haystack;
        const char* needle;
        bool expected;
    };
    // Case and accents are ignored, so cafe finds Café, but dotless ı stays apart from i, so cikis
    // misses Çıkışı while çıkış finds it; an empty needle never matches.
    for (auto c :
         {Case {"Café Müzik", "cafe", true}, Case {"Café Müzik", "MUZIK", true}, Case {"Kulaklık", "KULAK", true},
          Case {"Ses Çıkışı", "cikis", false}, Case {"Ses Çıkışı", "çıkış", true}, Case {"Safari", "", false},
          Case {"Music", "sic", true}, Case {"Music", "Musik", false}}) {
        SCOPED_TRACE(std::string(c.haystack) + " / " + c.needle);
        EXPECT_EQ(localizedStandardContains(c.haystack, c.needle), c.expected);
        // Folding each side once and comparing the folded forms must give the same answer as the
        // direct call.
        EXPECT_EQ(foldedContains(foldedForContains(c.haystack), foldedForContains(c.needle)), c.expected);
    }
}

TEST(TextTest, LowercasingUsesSimpleMappingWithoutTurkishTailoring)
{
    EXPECT_EQ(lowercased("KULAKLIK"), "kulaklik");
    EXPECT_EQ(lowercased("Kulaklık"), "kulaklık");
    EXPECT_EQ(lowercased("AirPods Pro"), "airpods pro");
    EXPECT_EQ(uppercased("ıi"), "II");
    EXPECT_EQ(trimmed("  \n hello \t"), "hello");
    // No-break space, ideographic space and line separator count as white space at either end, yet
    // a no-break space between letters is kept.
    EXPECT_EQ(trimmed("\u00A0\u3000Ankara \u00A0\u2028"), "Ankara");
    EXPECT_EQ(trimmed("\u00A0"), "");
    EXPECT_EQ(trimmed("a\u00A0b"), "a\u00A0b");
}

TEST(TextTest, FormatFillsTheSubsetAfterLookup)
{
    struct Case {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* expected;
    };
    // The cases cover the %% escape, flags, width and precision, %@ for strings, %lld beyond 32
    // bits, positional %2$@, a missing second argument printed as nothing and a lone trailing %
    // kept as it is.
    std::vector<Case> cases {
        {"%%%d", {arg(50)}, "%50"},
        {"%d uygulama ses çalıyor", {arg(3)}, "3 uygulama ses çalıyor"},
        {"%@ · aygıt profili", {arg("AirPods")}, "AirPods · aygıt profili"},
        {"%+.1f dB", {arg(3.25f)}, "+3.2 dB"},
        {"%+.1f dB", {arg(-0.05)}, "-0.1 dB"},
        {"%lld bayt", {arg(int64_t(5000000000))}, "5000000000 bayt"},
        {"%d sa %d dk", {arg(1), arg(5)}, "1 sa 5 dk"},
        {"%d:%02d", {arg(3), arg(7)}, "3:07"},
        {"%2$@ – %1$@", {arg("a"), arg("b")}, "b – a"},
        {"%@ and %@", {arg("only")}, "only and "},
        {"100%", {}, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fmt);
        std::string out;
        // format takes a braced list, so the switch builds one of fixed size from the case's
        // arguments; no case has more than two.
        switch (c.args.size()) {
        case 0:
            out = format(c.fmt, {});
            break;
        case 1:
            out = format(c.fmt, {c.args[0]});
            break;
        default:
            out = format(c.fmt, {c.args[0], c.args[1]});
            break;
        }
        EXPECT_EQ(out, c.expected);
    }
}

TEST(TextTest, NumbersFollowTheLocale)
{
    // The same number and digit bounds give a decimal comma for tr_TR and a point for en_US, and
    // 48.0 is printed with no fraction.
    EXPECT_EQ(formatNumber(88.2, 0, 1, "tr_TR"), "88,2");
    EXPECT_EQ(formatNumber(88.2, 0, 1, "en_US"), "88.2");
    EXPECT_EQ(formatNumber(48.0, 0, 1, "en_US"), "48");
}

TEST(TextTest, UuidsAreVersionFourInUpperCase)
{
    // The pattern requires the version digit 4, a variant digit of 8, 9, A or B, and upper-case
    // hex; two calls must differ.
    auto a = uuidString();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << a;
    EXPECT_NE(a, uuidString());
}

TEST(TextTest, InvalidUTF8IsReplacedCharacterByCharacter)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Each rejected byte becomes one U+FFFD: a cut-off lead byte gives one, an overlong pair two
    // and an encoded surrogate three, while an embedded NUL is valid and kept.
    for (const Case& c : {
             Case {"Kulaklık ğ 🎧", "Kulaklık ğ 🎧"},
             Case {"cut \xC4", "cut " + fffd},
             Case {"\xFF\xFE", fffd + fffd},
             Case {"overlong \xC0\xAF", "overlong " + fffd + fffd},
             Case {"surrogate \xED\xA0\x80.", "surrogate " + fffd + fffd + fffd + "."},
             Case {std::string("nul \0 kept", 10), std::string("nul \0 kept", 10)},
         }) {
        // isValidUTF8 holds exactly when validUTF8 returns its input unchanged.
        EXPECT_EQ(isValidUTF8(c.in), c.in == c.out) << c.in;
        EXPECT_EQ(validUTF8(c.in), c.out) << c.in;
    }
}

TEST(TextTest, CappedTextKeepsAPrefixAndTheLength)
{
    EXPECT_EQ(cappedText("short", 5), "short");
    // A capped text gains an ellipsis and the full byte count: abcdef capped at 3 keeps abc and
    // reports 6 bytes.
    EXPECT_EQ(cappedText("abcdef", 3), "abc\u2026 (6 bytes)");
    // Never cut inside a character: "ğ" is two bytes.
    EXPECT_EQ(cappedText("aağ", 3), "aa\u2026 (4 bytes)");
}

} // namespace
