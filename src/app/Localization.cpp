#include "app/Localization.h"

namespace irvo {

// Turkish only until the translation tables land.
std::string L(std::string_view source) { return std::string(source); }
std::string Lc(std::string_view, std::string_view source) { return std::string(source); }

} // namespace irvo
