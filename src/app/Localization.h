#pragma once

#include <string>
#include <string_view>

namespace irvo {

// The text of `source` (a Turkish interface text) in the interface language.
// Callable from any thread; the language is read anew on every call.
std::string L(std::string_view source);
// The same with a context: "context|source" is looked up first.
std::string Lc(std::string_view context, std::string_view source);

} // namespace irvo
