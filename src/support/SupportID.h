#pragma once

#include <string>
#include <string_view>

namespace irvo {

// The short support ID that the user reads out to the support desk, derived
// from the install ID, and the characters a join code may hold.
namespace SupportID {
    // 32 symbols (2–9 and the capitals without I and O); a symbol's index is
    // its 5-bit value.
    inline constexpr std::string_view alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    inline constexpr std::string_view codeCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // Nine symbols from the top 45 bits of SHA-256 over a fixed prefix and
    // the install ID, in three groups of three joined by "-" ("7KQ-M2D-X9A").
    std::string make(std::string_view installID);
} // namespace SupportID

} // namespace irvo
