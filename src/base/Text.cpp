#include "base/Text.h"

#include <cmath>
#include <unicode/coll.h>
#include <unicode/decimfmt.h>
#include <unicode/normalizer2.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

namespace irvo::base {

namespace {
    const icu::Collator& standardCollator()
    {
        static const std::unique_ptr<icu::Collator> collator = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
            c->setStrength(icu::Collator::SECONDARY);
            c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            return c;
        }();
        return *collator;
    }

    // Lower-cased, diacritics removed, for containment tests.
    icu::UnicodeString folded(std::string_view text)
    {
        static const icu::Normalizer2* nfd = [] {
            UErrorCode status = U_ZERO_ERROR;
            return icu::Normalizer2::getNFDInstance(status);
        }();
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString source
            = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        icu::UnicodeString decomposed = nfd->normalize(source, status);
        icu::UnicodeString out;
        for (int32_t i = 0; i < decomposed.length();) {
            UChar32 c = decomposed.char32At(i);
            i += U16_LENGTH(c);
            if (u_charType(c) == U_NON_SPACING_MARK)
                continue;
            out.append(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        }
        return out;
    }

    template <class Map> std::string mapCodePoints(std::string_view text, Map map)
    {
        std::string out;
        out.reserve(text.size());
        int32_t i = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const int32_t length = static_cast<int32_t>(text.size());
        while (i < length) {
            UChar32 c;
            U8_NEXT(bytes, i, length, c);
            if (c < 0)
                c = 0xFFFD;
            c = map(c);
            char buffer[4];
            int32_t n = 0;
            UBool error = false;
            U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, c, error);
            if (error)
                continue;
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    std::string describe(const FormatArg& a)
    {
        if (auto s = std::get_if<std::string>(&a))
            return *s;
        if (auto i = std::get_if<int64_t>(&a))
            return std::to_string(*i);
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(a));
        return std::string(buffer, end);
    }

    int64_t asInteger(const FormatArg& a)
    {
        if (auto i = std::get_if<int64_t>(&a))
            return *i;
        if (auto d = std::get_if<double>(&a))
            return static_cast<int64_t>(*d);
        int64_t v = 0;
        const auto& s = std::get<std::string>(a);
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }

    double asDouble(const FormatArg& a)
    {
        if (auto d = std::get_if<double>(&a))
            return *d;
        if (auto i = std::get_if<int64_t>(&a))
            return double(*i);
        double v = 0;
        const auto& s = std::get<std::string>(a);
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    }
}

int localizedStandardCompare(std::string_view a, std::string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    auto result = standardCollator().compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool localizedStandardContains(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return false;
    return folded(haystack).indexOf(folded(needle)) >= 0;
}

std::u16string foldedForContains(std::string_view text)
{
    icu::UnicodeString f = folded(text);
    return std::u16string(reinterpret_cast<const char16_t*>(f.getBuffer()), static_cast<size_t>(f.length()));
}

bool foldedContains(std::u16string_view haystack, std::u16string_view needle)
{
    return !needle.empty() && haystack.find(needle) != std::u16string_view::npos;
}

std::string lowercased(std::string_view text)
{
    return mapCodePoints(text, [](UChar32 c) { return u_tolower(c); });
}

std::string uppercased(std::string_view text)
{
    return mapCodePoints(text, [](UChar32 c) { return u_toupper(c); });
}

// White space and newlines as Unicode counts them, the no-break and ideographic
// spaces included: texts from other apps pad with more than ASCII spaces.
std::string trimmed(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(std::min(text.size(), size_t(INT32_MAX)));
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = previous;
    }
    return std::string(text.substr(size_t(begin), size_t(end - begin)));
}

bool isValidUTF8(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = int32_t(std::min(text.size(), size_t(INT32_MAX)));
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return length == int32_t(text.size());
}

std::string validUTF8(std::string_view text)
{
    if (isValidUTF8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    // Long texts are walked in pieces that fit U8_NEXT's int32 indices.
    size_t base = 0;
    while (base < text.size()) {
        const int32_t length = int32_t(std::min(text.size() - base, size_t(1) << 30));
        int32_t i = 0;
        while (i < length) {
            const int32_t start = i;
            UChar32 c;
            U8_NEXT(s + base, i, length, c);
            if (c < 0)
                out += "\xEF\xBF\xBD";
            else
                out.append(text.substr(base + size_t(start), size_t(i - start)));
        }
        base += size_t(length);
    }
    return out;
}

std::string cappedText(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "… (" + std::to_string(text.size()) + " bytes)";
}

std::string prefixCharacters(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return std::string(text); // no more characters than bytes
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status))
        ubrk_setUText(breaks, utext, &status);
    size_t end = text.size();
    if (U_SUCCESS(status)) {
        int32_t at = ubrk_first(breaks);
        for (size_t count = 0; count < limit && at != UBRK_DONE; ++count)
            at = ubrk_next(breaks);
        if (at != UBRK_DONE)
            end = size_t(at);
    }
    if (breaks)
        ubrk_close(breaks);
    if (utext)
        utext_close(utext);
    return std::string(text.substr(0, end));
}

std::string format(std::string_view fmt, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(fmt.size() + 16);
    const FormatArg* argv = args.begin();
    const size_t argc = args.size();
    size_t nextArg = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        size_t j = i + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Optional position "N$".
        std::optional<size_t> position;
        size_t k = j;
        while (k < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[k])))
            ++k;
        if (k > j && k < fmt.size() && fmt[k] == '$') {
            position = std::stoul(std::string(fmt.substr(j, k - j))) - 1;
            j = k + 1;
        }
        std::string flags;
        while (j < fmt.size() && std::string_view("-+ 0#").find(fmt[j]) != std::string_view::npos)
            flags += fmt[j++];
        std::string width;
        while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j])))
            width += fmt[j++];
        std::string precision;
        if (j < fmt.size() && fmt[j] == '.') {
            precision = ".";
            ++j;
            while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j])))
                precision += fmt[j++];
        }
        while (j < fmt.size() && std::string_view("hlqzjL").find(fmt[j]) != std::string_view::npos)
            ++j;
        if (j >= fmt.size()) {
            out.append(fmt.substr(i));
            break;
        }
        const char conversion = fmt[j];
        const size_t start = i;
        i = j;
        size_t index = position ? *position : nextArg++;
        const FormatArg* a = index < argc ? argv + index : nullptr;
        std::string params = "%" + flags + width + precision;
        char buffer[128];
        switch (conversion) {
        case '@':
        case 's':
            if (a) {
                std::string text = describe(*a);
                if (!width.empty() && text.size() < std::stoul(width)) {
                    std::string pad(std::stoul(width) - text.size(), ' ');
                    text = flags.find('-') != std::string::npos ? text + pad : pad + text;
                }
                out += text;
            }
            break;
        case 'd':
        case 'i':
        case 'u':
            if (a) {
                std::snprintf(buffer, sizeof buffer, (params + "lld").c_str(), static_cast<long long>(asInteger(*a)));
                out += buffer;
            }
            break;
        case 'x':
        case 'X':
            if (a) {
                std::snprintf(
                    buffer, sizeof buffer, (params + "ll" + conversion).c_str(),
                    static_cast<unsigned long long>(asInteger(*a)));
                out += buffer;
            }
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'g':
            if (a) {
                std::snprintf(buffer, sizeof buffer, (params + conversion).c_str(), asDouble(*a));
                out += buffer;
            }
            break;
        default:
            out.append(fmt.substr(start, j - start + 1));
            break;
        }
    }
    return out;
}

std::string formatNumber(double value, int minFraction, int maxFraction, const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !formatter)
        return std::to_string(value);
    formatter->setMinimumFractionDigits(minFraction);
    formatter->setMaximumFractionDigits(maxFraction);
    icu::UnicodeString text;
    formatter->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string formatPercent(double fraction, const std::string& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createPercentInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !formatter)
        return std::to_string(int(std::lround(fraction * 100))) + "%";
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    formatter->format(fraction, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string uuidString()
{
    static std::mutex mutex;
    static std::mt19937_64 engine {std::random_device {}()};
    uint64_t hi, lo;
    {
        std::lock_guard lock(mutex);
        hi = engine();
        lo = engine();
    }
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buffer[40];
    std::snprintf(
        buffer, sizeof buffer, "%08llX-%04llX-%04llX-%04llX-%012llX", static_cast<unsigned long long>(hi >> 32),
        static_cast<unsigned long long>((hi >> 16) & 0xFFFF), static_cast<unsigned long long>(hi & 0xFFFF),
        static_cast<unsigned long long>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return buffer;
}

std::string relativeTime(double seconds, const std::string& locale)
{
    struct Unit {
        double length;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] {{365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
                                   {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                                   {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    double amount = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& u : units)
        if (std::fabs(seconds) >= u.length) {
            amount = std::trunc(seconds / u.length);
            unit = u.unit;
            break;
        }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(
        icu::Locale(locale.c_str()), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    formatter.format(amount, unit, text, status);
    if (U_FAILURE(status))
        return {};
    std::string out;
    return text.toUTF8String(out);
}

} // namespace irvo::base
