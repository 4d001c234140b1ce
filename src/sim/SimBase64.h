#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace irvo::sim {

// Standard base64 with padding, as the stand-ins write keys and signatures.
std::string base64Encoded(const uint8_t* bytes, size_t size);
// The bytes of `text`; none unless all of it is standard base64.
std::optional<std::string> base64Decoded(std::string_view text);

} // namespace irvo::sim
