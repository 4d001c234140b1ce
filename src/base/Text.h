#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace irvo::base {

// Finder-style order: case-insensitive, numbers by value ("App 2" < "App 10").
// Returns <0, 0 or >0. The collator is built once; safe from any thread.
int localizedStandardCompare(std::string_view a, std::string_view b);
inline bool localizedStandardLess(std::string_view a, std::string_view b) { return localizedStandardCompare(a, b) < 0; }

// Containment that ignores case and diacritics ("cafe" is in "Café Müzik").
bool localizedStandardContains(std::string_view haystack, std::string_view needle);
// The same test in two steps, for texts searched again and again: fold each
// text once, then test folded texts (an empty needle is in nothing).
std::u16string foldedForContains(std::string_view text);
bool foldedContains(std::u16string_view haystack, std::u16string_view needle);

// Unicode simple lower-casing, code point by code point, with no locale
// tailoring: "KULAKLIK" becomes "kulaklik", "İ" becomes "i̇".
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string trimmed(std::string_view text); // whitespace and newlines, both ends

// Text from outside may hold bytes that are not UTF-8 (a line cut inside a
// character, a file in another encoding). `validUTF8` keeps the text as it is
// when it is valid and otherwise replaces each bad sequence with U+FFFD, so
// that encoders (JSON, logs) never fail on it.
bool isValidUTF8(std::string_view text);
std::string validUTF8(std::string_view text);

// At most `maxBytes` of `text`, cut at a character boundary; a cut text ends
// in "… (N bytes)" with the full length, so a log or a list shows that more
// was there without holding all of it.
std::string cappedText(std::string_view text, size_t maxBytes);

// The first `limit` user-perceived characters of `text`: a cut never splits
// a letter from its accents, an emoji sequence or a UTF-8 sequence.
std::string prefixCharacters(std::string_view text, size_t limit);

// One argument of `format`: text, an integer or a floating-point number.
using FormatArg = std::variant<std::string, int64_t, double>;
inline FormatArg arg(std::string s) { return FormatArg(std::move(s)); }
inline FormatArg arg(const char* s) { return FormatArg(std::string(s)); }
inline FormatArg arg(std::string_view s) { return FormatArg(std::string(s)); }
inline FormatArg arg(int v) { return FormatArg(int64_t(v)); }
inline FormatArg arg(int64_t v) { return FormatArg(v); }
inline FormatArg arg(double v) { return FormatArg(v); }
inline FormatArg arg(float v) { return FormatArg(double(v)); }

// The printf subset the interface texts use: %@ %d %i %ld %lld %u %s %f with
// flags, width and precision (%+.1f, %02d, %.2f), positional %1$@, and %%.
// Numbers are formatted without locale. A missing argument formats as nothing.
std::string format(std::string_view fmt, std::initializer_list<FormatArg> args);

// A number in a locale's own digits and separators, with 0..maxFraction
// fraction digits ("88,2" in "tr_TR").
std::string formatNumber(double value, int minFraction, int maxFraction, const std::string& locale);
// A fraction as a whole percentage in a locale's own format ("%40" in "tr_TR", "40%" in "en_US").
std::string formatPercent(double fraction, const std::string& locale);

// How long ago (or ahead) `seconds` from now is, in words of the language
// ("3 saat önce", "yesterday"): the largest whole unit from seconds to years,
// named where the language has a name for it.
std::string relativeTime(double seconds, const std::string& locale);

// A fraction as a whole percentage in a locale's own form ("%91" in Turkish,
// "91%" in English, "91 %" in Spanish).
std::string formatPercent(double fraction, const std::string& locale);

// A random (version 4) UUID in upper-case text, as the Mac writes them.
std::string uuidString();

} // namespace irvo::base
