#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace irvo::test {

// An Ed25519 key pair that signs code, as a developer team's would.
struct SigningKey {
    SigningKey();
    std::array<uint8_t, 64> secret {};
    std::array<uint8_t, 32> publicKey {};
};

// A small app bundle at `bundle`: "Contents/Info.plist" with the identifier
// and short version, an executable "Contents/MacOS/Irvo" and a helper
// framework as nested code, everything signed by `key` (none: unsigned).
void makeAppBundle(
    const std::filesystem::path& bundle, const std::string& identifier, const std::string& version,
    const SigningKey* key);

} // namespace irvo::test
