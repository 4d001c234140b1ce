#pragma once

#include "base/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace irvo::support_reply {

// An integer of a reply or command within int64, else none (floats, text and
// unsigned values past int64 included).
inline std::optional<int64_t> integer(const base::Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<uint64_t>();
        if (value > uint64_t(INT64_MAX))
            return std::nullopt;
        return int64_t(value);
    }
    if (it->is_number_integer())
        return it->get<int64_t>();
    return std::nullopt;
}

inline std::optional<std::string> text(const base::Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace irvo::support_reply
