#include "sim/SimBase64.h"

#include <sodium.h>

namespace irvo::sim {

std::string base64Encoded(const uint8_t* bytes, size_t size)
{
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating zero
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text)
{
    std::string out(text.size(), '\0');
    size_t length = 0;
    // Without an end pointer the whole text must decode.
    if (sodium_base642bin(
            reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &length,
            nullptr, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace irvo::sim
