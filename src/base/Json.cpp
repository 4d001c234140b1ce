/*
 * Wraps the JSON library for the app. Encoding rejects non-finite numbers and writes integral
 * doubles as integers. Parsing applies size and depth limits before the library sees the text, and
 * turns the library's exceptions into Error values. A scanner splits arrays into element texts,
 * and helpers build and read the one-key enumeration shape. Typed extractors serve JsonReader.
 * scanStructure is the shared pass behind both the depth check and splitJsonArray, and position
 * turns its byte offsets into line and column.
 */
#include "base/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace irvo::base {

Json jsonFloat(float value)
{
    // NaN and infinities skip the round trip, so prepareNumbers later sees them and the encoding
    // fails.
    if (!std::isfinite(value))
        return Json(double(value));
    char buffer[32];
    // to_chars on a float gives its shortest round-trip digits, and reading them back as a double
    // keeps that short form: 0.7f becomes "0.7", then the double 0.7.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    double shortest = 0;
    std::from_chars(buffer, end, shortest);
    return Json(shortest);
}

namespace {
    // Writes an integral number without its ".0", as the Mac's encoder does
    // (6, not 6.0); false when a number is not finite.
    bool prepareNumbers(Json& j)
    {
        if (j.is_number_float()) {
            const double d = j.get<double>();
            if (!std::isfinite(d))
                return false;
            // The range test keeps the cast defined, since -2^63 fits in int64_t and 2^63 does
            // not. Negative zero stays a float so its sign survives: 6.0 becomes 6, while 6.5 and
            // -0.0 stay as they are.
            if (std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63 && !(d == 0 && std::signbit(d)))
                j = static_cast<int64_t>(d);
            return true;
        }
        // Arrays and objects are rewritten element by element, and the first non-finite number
        // anywhere stops the whole pass.
        if (j.is_structured()) {
            for (auto& item : j)
                if (!prepareNumbers(item))
                    return false;
        }
        return true;
    }

    // One linear pass over JSON text that follows strings (with their
    // escapes) and nesting with a counter for a stack: `visit(offset, c,
    // depth)` gets each bracket and comma outside strings, with the depth
    // before it, and stops the pass by returning false.
    template <class Visit> void scanStructure(std::string_view text, size_t from, Visit visit)
    {
        size_t depth = 0;
        bool inString = false;
        for (size_t i = from; i < text.size(); ++i) {
            const char c = text[i];
            if (inString) {
                // A backslash skips the following byte, so an escaped quote \" does not end the
                // string.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{' || c == ']' || c == '}' || c == ',') {
                if (!visit(i, c, depth))
                    return;
                if (c == '[' || c == '{')
                    ++depth;
                else if ((c == ']' || c == '}') && depth > 0)
                    --depth;
            }
        }
    }

    // The byte offset of the bracket that opens one level too many, if any.
    // Deeper documents are refused before parsing: nesting costs stack.
    std::optional<size_t> tooDeepAt(std::string_view text, size_t maxDepth)
    {
        std::optional<size_t> at;
        scanStructure(text, 0, [&](size_t i, char c, size_t depth) {
            // The opener that would make the depth maxDepth + 1 is recorded. With 256, the 257th
            // nested '[' is reported and the scan stops there.
            if ((c == '[' || c == '{') && depth + 1 > maxDepth)
                at = i;
            return !at;
        });
        return at;
    }

    bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    std::string_view trimmedJson(std::string_view text)
    {
        while (!text.empty() && isJsonSpace(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && isJsonSpace(text.back()))
            text.remove_suffix(1);
        return text;
    }

    // "line 3, column 7" for the byte at `offset`.
    std::string position(std::string_view text, size_t offset)
    {
        size_t line = 1, column = 1;
        // Columns count bytes, not characters, and an offset past the end is clamped to the text's
        // length.
        for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }
}

Result<std::string> encodeJson(const Json& value)
{
    // The caller's value is left untouched; only the copy has its integral doubles rewritten.
    Json prepared = value;
    if (!prepareNumbers(prepared))
        return fail("json.nonFinite", "cannot encode a non-finite number");
    return jsonText(prepared);
}

Result<Data> encodeJsonData(const Json& value)
{
    auto text = encodeJson(value);
    if (!text)
        return std::unexpected(text.error());
    return toData(*text);
}

std::string jsonText(const Json& value, int indent)
{
    // The false argument leaves non-ASCII text unescaped, and the replace handler turns invalid
    // UTF-8 into U+FFFD instead of throwing.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Result<Json> parseJson(std::string_view text, JsonLimits limits)
{
    // The size check comes first, so oversized text is never scanned at all.
    if (text.size() > limits.maxBytes)
        return fail(
            "json.tooLarge",
            std::to_string(text.size()) + " bytes, more than " + std::to_string(limits.maxBytes) + " allowed");
    if (auto at = tooDeepAt(text, limits.maxDepth))
        return fail(
            "json.malformed",
            position(text, *at) + ": nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // Only the detail after the library's last ": " is kept, and the position is prefixed in
        // its place.
        if (auto colon = what.rfind(": "); colon != std::string::npos)
            what = what.substr(colon + 2);
        // The library counts bytes from 1, so one is subtracted to get an offset; 0 is kept at 0.
        return fail("json.malformed", position(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + what);
    } catch (const Json::exception& e) {
        // A number out of range ("1e999") and the like: bad input, not a crash.
        return fail("json.malformed", e.what());
    }
}

Result<Json> parseJsonData(const Data& data, JsonLimits limits)
{
    return parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), limits);
}

std::optional<std::vector<std::string_view>> splitJsonArray(std::string_view text)
{
    // A UTF-8 byte-order mark is dropped before trimming.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    text = trimmedJson(text);
    if (!text.starts_with('['))
        return std::nullopt;
    std::vector<std::string_view> pieces;
    size_t start = 1;
    auto piece = [&](size_t end) {
        if (auto p = trimmedJson(text.substr(start, end - start)); !p.empty())
            pieces.push_back(p);
    };
    bool closed = false;
    // Scanning starts past the '[', so top-level elements sit at depth 0, and every top-level ','
    // or ']' ends a piece. For [1, {"a":[2,3]}, "x"] the pieces are 1, {"a":[2,3]} and "x". For []
    // the only piece is empty and is skipped.
    scanStructure(text, 1, [&](size_t i, char c, size_t depth) {
        if (depth > 0 || c == '[' || c == '{' || c == '}')
            return true;
        piece(i);
        start = i + 1;
        closed = c == ']';
        return !closed;
    });
    // Text after the closing ']' becomes one more piece, and so does the unfinished element of a
    // text cut short. An empty remainder adds nothing.
    piece(text.size());
    return pieces;
}

std::optional<Json> parseJsonObject(std::string_view text, JsonLimits limits)
{
    auto parsed = parseJson(text, limits);
    // Valid JSON of another type (an array, a number) also yields none.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return std::move(*parsed);
}

Json enumCase(std::string_view name)
{
    Json j = Json::object();
    j[std::string(name)] = Json::object();
    return j;
}

Json enumCase(std::string_view name, Json associated)
{
    Json inner = Json::object();
    inner["_0"] = std::move(associated);
    Json j = Json::object();
    j[std::string(name)] = std::move(inner);
    return j;
}

Result<EnumCase> decodeEnumCase(const Json& value)
{
    if (!value.is_object() || value.size() != 1)
        return fail("json.enum", "expected an object with exactly one case key");
    auto it = value.begin();
    if (!it.value().is_object())
        return fail("json.enum", "case \"" + it.key() + "\" is not an object");
    EnumCase out {it.key(), std::nullopt};
    // A missing "_0" means no associated value, so {"global":{}} decodes to "global" with none.
    if (auto inner = it.value().find("_0"); inner != it.value().end())
        out.associated = *inner;
    return out;
}

JsonReader::JsonReader(const Json& object, std::string context)
    : m_object(object)
    , m_context(std::move(context))
{
}

Result<void> JsonReader::valid() const
{
    if (!m_object.is_object())
        return fail("json.type", (m_context.empty() ? "" : m_context + ": ") + "expected an object");
    return {};
}

Error JsonReader::error(std::string_view key, std::string_view expected) const
{
    return Error {
        "json.type",
        (m_context.empty() ? "" : m_context + ": ") + "key \"" + std::string(key) + "\" is not "
            + std::string(expected)};
}

namespace detail {
    std::optional<bool> JsonAs<bool>::get(const Json& j)
    {
        return j.is_boolean() ? std::optional(j.get<bool>()) : std::nullopt;
    }
    std::optional<double> JsonAs<double>::get(const Json& j)
    {
        return j.is_number() ? std::optional(j.get<double>()) : std::nullopt;
    }
    std::optional<float> JsonAs<float>::get(const Json& j)
    {
        if (!j.is_number())
            return std::nullopt;
        const double d = j.get<double>();
        // A finite double beyond the range of float is refused rather than becoming infinity,
        // while values within the range are narrowed.
        if (std::abs(d) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return static_cast<float>(d);
    }
    std::optional<int64_t> JsonAs<int64_t>::get(const Json& j)
    {
        if (j.is_number_unsigned()) {
            const auto u = j.get<uint64_t>();
            // Unsigned values above the largest int64_t are refused instead of wrapping negative.
            if (u > uint64_t(std::numeric_limits<int64_t>::max()))
                return std::nullopt;
            return static_cast<int64_t>(u);
        }
        if (j.is_number_integer())
            return j.get<int64_t>();
        if (j.is_number_float()) {
            double d = j.get<double>();
            // An integral float such as 3.0 counts as an integer, but 3.5 does not, and 2^63 is
            // excluded because it does not fit.
            if (std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63)
                return static_cast<int64_t>(d);
        }
        return std::nullopt;
    }
    std::optional<int> JsonAs<int>::get(const Json& j)
    {
        auto v = JsonAs<int64_t>::get(j);
        // The value is read as int64_t first, then accepted only within the 32-bit range.
        if (!v || *v < INT32_MIN || *v > INT32_MAX)
            return std::nullopt;
        return static_cast<int>(*v);
    }
    std::optional<std::string> JsonAs<std::string>::get(const Json& j)
    {
        return j.is_string() ? std::optional(j.get<std::string>()) : std::nullopt;
    }
    std::optional<Json> JsonAs<Json>::get(const Json& j) { return j; }
}

} // namespace irvo::base
