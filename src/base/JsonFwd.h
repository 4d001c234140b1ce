#pragma once

// The JSON value type without the JSON library's definitions, for headers that
// only pass values by reference or hold them behind a pointer. Units that
// build, read or encode JSON include base/Json.h.

#include <nlohmann/json_fwd.hpp>

namespace irvo::base {
using Json = nlohmann::ordered_json;
}
