#include "support/SupportID.h"

#include "base/Sodium.h"

#include <cstdint>

namespace irvo::SupportID {

namespace support_id_detail {
    // Fixed for every build: changing it changes every user's support ID.
    constexpr std::string_view prefix = "irvo-support-id:";
    static_assert(prefix.size() == 16);
}

std::string make(std::string_view installID)
{
    // Without libsodium there is no ID to show rather than a wrong one.
    const auto* na = base::Sodium::get();
    if (!na)
        return {};
    const std::string text = std::string(support_id_detail::prefix) + std::string(installID);
    unsigned char digest[crypto_hash_sha256_BYTES];
    na->crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    uint64_t top = 0;
    for (int i = 0; i < 6; ++i)
        top = (top << 8) | digest[i];
    std::string id;
    for (int group = 0; group < 9; ++group) {
        if (group > 0 && group % 3 == 0)
            id += '-';
        id += alphabet[(top >> (43 - 5 * group)) & 0x1F];
    }
    return id;
}

} // namespace irvo::SupportID
