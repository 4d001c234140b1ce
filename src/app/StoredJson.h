#pragma once

#include "base/Json.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// What reading one stored value kept and what it left out. Decoders take each
// part on its own: a part that does not decode is noted with `drop` and its
// default stands in, and the rest is kept. `report` names what was left out in
// the log, in one line. Paths read like "output.order[1].transport".
class Salvage {
public:
    explicit Salvage(std::string key);

    void drop(std::string_view where, std::string_view why);
    bool complete() const { return m_dropped.empty(); }
    // One log line (category `category`) naming the parts left out; nothing when complete.
    void report(std::string_view category) const;

    static std::string path(std::string_view where, std::string_view key);
    static std::string path(std::string_view where, size_t index);

    // Whether `value` is an object; a value that is not is dropped.
    bool isObject(const base::Json& value, std::string_view where);
    // A member of `object` of the kind T, else `fallback` (a missing or
    // mistyped member is dropped).
    template <class T> T member(const base::Json& object, std::string_view where, std::string_view key, T fallback);
    // A member that may be absent (or null); one of the wrong kind is dropped.
    template <class T>
    std::optional<T> optionalMember(const base::Json& object, std::string_view where, std::string_view key);
    // A member that must be an array or an object; none (and dropped) otherwise.
    const base::Json* arrayMember(const base::Json& object, std::string_view where, std::string_view key)
    {
        return structuredMember(object, where, key, true);
    }
    const base::Json* objectMember(const base::Json& object, std::string_view where, std::string_view key)
    {
        return structuredMember(object, where, key, false);
    }

    // Each element that decodes, in order. `decode(value, path)` returns an
    // optional T and drops what it refuses.
    template <class T, class Decode>
    std::vector<T> elements(const base::Json& array, std::string_view where, Decode decode);
    // Each element that is a string.
    std::vector<std::string> strings(const base::Json& array, std::string_view where);
    // Each member that decodes, by name.
    template <class T, class Decode>
    std::map<std::string, T> members(const base::Json& object, std::string_view where, Decode decode);

private:
    const base::Json*
    structuredMember(const base::Json& object, std::string_view where, std::string_view key, bool array);

    std::string m_key;
    std::vector<std::string> m_dropped;
};

// A structured setting stored as JSON data under one key of the user defaults,
// treated as the user's: a value that cannot be read at all stays on disk as it
// is; a value that partly decodes keeps every part that does. In both cases the
// model's own writes (learning, repairs) are held back, and the value is
// written again only when the user changes that setting. Main loop only.
class StoredJson {
public:
    enum class Writer { user, automatic };

    StoredJson(base::Defaults& defaults, std::string key, std::string logCategory);

    // Decodes the stored value with `decode(json, salvage)`, which returns T.
    // None when nothing is stored or the value is not readable JSON data.
    template <class Decode>
    std::optional<std::invoke_result_t<Decode&, const base::Json&, Salvage&>> load(Decode decode)
    {
        auto json = read();
        if (!json)
            return std::nullopt;
        Salvage salvage(m_key);
        auto value = decode(*json, salvage);
        finish(salvage);
        return value;
    }

    // Stores the encoding of `value`; an encoding failure stores nothing. An
    // automatic write is skipped while the stored value holds what the model
    // could not read; the user's write ends that.
    void save(const base::Json& value, Writer writer = Writer::user);
    // Whether automatic writes are held back: right after `load`, whether the
    // value was read only in part.
    bool isHeld() const { return m_held; }

private:
    std::optional<base::Json> read();
    void finish(const Salvage& salvage);

    base::Defaults& m_defaults;
    std::string m_key;
    std::string m_category;
    bool m_held = false;
};

template <class T> T Salvage::member(const base::Json& object, std::string_view where, std::string_view key, T fallback)
{
    auto value = base::JsonReader(object).required<T>(key);
    if (!value) {
        drop(path(where, key), value.error().message);
        return fallback;
    }
    return std::move(*value);
}

template <class T>
std::optional<T> Salvage::optionalMember(const base::Json& object, std::string_view where, std::string_view key)
{
    auto value = base::JsonReader(object).optional<T>(key);
    if (!value) {
        drop(path(where, key), value.error().message);
        return std::nullopt;
    }
    return std::move(*value);
}

template <class T, class Decode>
std::vector<T> Salvage::elements(const base::Json& array, std::string_view where, Decode decode)
{
    std::vector<T> out;
    for (size_t i = 0; i < array.size(); ++i) {
        if (std::optional<T> element = decode(array[i], path(where, i)))
            out.push_back(std::move(*element));
    }
    return out;
}

template <class T, class Decode>
std::map<std::string, T> Salvage::members(const base::Json& object, std::string_view where, Decode decode)
{
    std::map<std::string, T> out;
    for (const auto& [name, value] : object.items()) {
        if (std::optional<T> member = decode(value, path(where, name)))
            out[name] = std::move(*member);
    }
    return out;
}

} // namespace irvo
