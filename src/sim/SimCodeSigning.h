#pragma once

#include "platform/CodeSigning.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace irvo::platform {
class Application;
}

namespace irvo::sim {

// Code signatures on the simulated Mac. A signed bundle holds, in
// "Contents/_CodeSignature", a manifest ("CodeResources": its identifier, the
// signer's Ed25519 public key and the SHA-256 of every other item of the
// bundle) and the signer's Ed25519 signature of it ("CodeSignature").
// A requirement reads `identifier "ID" and signed by key "BASE64"`. Nested
// code (bundles inside the bundle: .app, .framework, .xpc, .appex, .bundle,
// .plugin) must carry a valid signature by the same key. The running app's
// requirement comes from its bundle's own signature. Safe from any thread.
class SimCodeSigning final : public platform::CodeSigning {
public:
    explicit SimCodeSigning(const platform::Application& application)
        : m_application(application)
    {
    }
    base::Result<std::string> designatedRequirement() override;
    base::Result<void> validate(const std::filesystem::path& bundle, const std::string& requirement) override;

    // Drivers. Signs `bundle` as `identifier` with a libsodium Ed25519 secret
    // key; sign nested code first, since the outer manifest covers it.
    static base::Result<void>
    sign(const std::filesystem::path& bundle, const std::string& identifier, const std::array<uint8_t, 64>& secretKey);
    static std::string requirement(const std::string& identifier, const std::array<uint8_t, 32>& publicKey);

private:
    const platform::Application& m_application;
};

} // namespace irvo::sim
