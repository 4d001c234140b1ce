#pragma once

#include "base/Error.h"
#include "base/JsonFwd.h"
#include "base/Value.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::base {

// Stored JSON keeps one exact shape: keys in the order they are written
// (Json is nlohmann::ordered_json, see base/JsonFwd.h).

// A 32-bit float as the shortest decimal that reads back as the same float
// (0.7f is written 0.7, not 0.699999988). Non-finite values stay non-finite so
// that encoding fails on them.
Json jsonFloat(float value);

// Compact text; fails on a non-finite number anywhere in the value, so that
// nothing is stored rather than a null where a number belongs.
Result<std::string> encodeJson(const Json& value);
Result<Data> encodeJsonData(const Json& value);

// What a document from outside (a reply, a file, the pasteboard) may cost
// before it is refused: bytes, and nesting, which costs stack in every
// recursive walk of the value.
struct JsonLimits {
    size_t maxBytes = size_t(64) << 20;
    size_t maxDepth = 256;
};

// Parse errors name the position ("line 3, column 7"). Every parse of text
// that is not the app's own goes through here; nothing throws.
Result<Json> parseJson(std::string_view text, JsonLimits limits = {});
Result<Json> parseJsonData(const Data& data, JsonLimits limits = {});
// A reply read as one JSON object; none for anything else (not JSON, too
// deep or too large, another type).
std::optional<Json> parseJsonObject(std::string_view text, JsonLimits limits = {});

// The top-level elements of a JSON array's text, found by scanning alone (one
// linear pass, strings and nesting followed), so that each can be parsed on
// its own and one damaged element does not hide the others. A text cut short
// ends with its last piece; anything after the array's end is one more piece.
// None when the text (after a byte-order mark and white space) is no array.
std::optional<std::vector<std::string_view>> splitJsonArray(std::string_view text);

// Compact (or indented) text of any value, for the wire and for logs: bytes
// that are not UTF-8 inside strings become U+FFFD instead of throwing. Use
// encodeJson where a non-finite number must fail.
std::string jsonText(const Json& value, int indent = -1);

// An enumeration case with or without one associated value:
// {"global":{}} and {"preset":{"_0":"id"}}.
Json enumCase(std::string_view name);
Json enumCase(std::string_view name, Json associated);
struct EnumCase {
    std::string name;
    std::optional<Json> associated; // the "_0" value, when present
};
// Exactly one key whose value is an object; fails otherwise.
Result<EnumCase> decodeEnumCase(const Json& value);

// Strict reading of one JSON object: a missing required key or a value of the
// wrong kind is an error naming the key. Unknown keys are ignored. Bools must
// be JSON booleans; integers must be integral numbers.
class JsonReader {
public:
    explicit JsonReader(const Json& object, std::string context = {});
    Result<void> valid() const; // the value is an object

    template <class T> Result<T> required(std::string_view key) const;
    template <class T> Result<std::optional<T>> optional(std::string_view key) const;

private:
    Error error(std::string_view key, std::string_view expected) const;
    const Json& m_object;
    std::string m_context;
};

namespace detail {
    template <class T> struct JsonAs;
#define IRVO_JSON_AS(T, KIND)                                                                                          \
    template <> struct JsonAs<T> {                                                                                     \
        static constexpr std::string_view kind = KIND;                                                                 \
        static std::optional<T> get(const Json& j);                                                                    \
    };
    IRVO_JSON_AS(bool, "a boolean")
    IRVO_JSON_AS(double, "a number")
    IRVO_JSON_AS(float, "a number")
    IRVO_JSON_AS(int64_t, "an integer")
    IRVO_JSON_AS(int, "an integer")
    IRVO_JSON_AS(std::string, "a string")
    IRVO_JSON_AS(Json, "a value")
#undef IRVO_JSON_AS
}

template <class T> Result<T> JsonReader::required(std::string_view key) const
{
    if (!m_object.is_object())
        return std::unexpected(error(key, "an object around it"));
    auto it = m_object.find(key);
    if (it == m_object.end())
        return std::unexpected(Error {
            "json.missing", (m_context.empty() ? "" : m_context + ": ") + "missing key \"" + std::string(key) + "\""});
    auto value = detail::JsonAs<T>::get(*it);
    if (!value)
        return std::unexpected(error(key, detail::JsonAs<T>::kind));
    return std::move(*value);
}

template <class T> Result<std::optional<T>> JsonReader::optional(std::string_view key) const
{
    if (!m_object.is_object())
        return std::unexpected(error(key, "an object around it"));
    auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return std::optional<T>();
    auto value = detail::JsonAs<T>::get(*it);
    if (!value)
        return std::unexpected(error(key, detail::JsonAs<T>::kind));
    return std::optional<T>(std::move(*value));
}

} // namespace irvo::base
