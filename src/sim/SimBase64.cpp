#include "sim/SimBase64.h"

#include "base/Sodium.h"

namespace irvo::sim {

// Encoded here rather than by libsodium: the stand-ins encode their keys at
// launch, which should not load it.
std::string base64Encoded(const uint8_t* bytes, size_t size)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0)
            | (i + 2 < size ? uint32_t(bytes[i + 2]) : 0);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < size ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < size ? alphabet[n & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text)
{
    const auto* na = base::Sodium::get();
    if (!na)
        return std::nullopt;
    std::string out(text.size(), '\0');
    size_t length = 0;
    // Without an end pointer the whole text must decode.
    if (na->sodium_base642bin(
            reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &length,
            nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace irvo::sim
