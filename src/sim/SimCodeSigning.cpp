/*
 * Signs and checks bundles with Ed25519 through libsodium. sign writes a text manifest into
 * Contents/_CodeSignature: the identifier, the base64 public key, and one sorted line per file or
 * link giving its SHA-256 or target, plus a detached signature of that text. validate parses a
 * requirement string, verifies the bundle's signature against the key named in its own manifest,
 * rebuilds the manifest to detect changes, and then checks every nested bundle the same way,
 * requiring the same key. designatedRequirement reads the running app's manifest head into the
 * same requirement form.
 */
#include "sim/SimCodeSigning.h"

#include "sim/SimBase64.h"

#include "platform/Application.h"

#include "base/Sodium.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>

namespace irvo::sim {

namespace code_signing_detail {

    namespace fs = std::filesystem;

    constexpr const char* manifestName = "CodeResources";
    constexpr const char* signatureName = "CodeSignature";

    // Holds both the manifest and the signature of a bundle.
    fs::path signatureFolder(const fs::path& bundle) { return bundle / "Contents" / "_CodeSignature"; }

    // Only directories whose extension is one of these six count as nested code.
    bool isNestedBundle(const fs::path& p)
    {
        static const std::array<std::string, 6> kinds {".app", ".framework", ".xpc", ".appex", ".bundle", ".plugin"};
        return std::find(kinds.begin(), kinds.end(), p.extension().string()) != kinds.end();
    }

    // The text must decode to exactly 32 bytes; base64Decoded rejects the whole text when any part
    // of it is invalid.
    std::optional<std::array<uint8_t, 32>> publicKeyFrom(const std::string& text)
    {
        const auto bytes = base64Decoded(text);
        std::array<uint8_t, 32> key {};
        if (!bytes || bytes->size() != key.size())
            return std::nullopt;
        std::copy(bytes->begin(), bytes->end(), key.begin());
        return key;
    }

    std::string readAll(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The loop also hashes the final short chunk: read() fails on it, but gcount() is still above
    // 0. The hex buffer has room for 64 digits plus the terminator, which pop_back removes.
    std::optional<std::string> sha256Hex(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        const auto* na = base::Sodium::get();
        if (!in || !na)
            return std::nullopt;
        crypto_hash_sha256_state state;
        na->crypto_hash_sha256_init(&state);
        std::vector<char> buffer(1 << 16);
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            na->crypto_hash_sha256_update(&state, reinterpret_cast<const uint8_t*>(buffer.data()), size_t(in.gcount()));
        uint8_t digest[crypto_hash_sha256_BYTES];
        na->crypto_hash_sha256_final(&state, digest);
        std::string hex(crypto_hash_sha256_BYTES * 2 + 1, '\0');
        na->sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
        hex.pop_back();
        return hex;
    }

    // The manifest of what is in `bundle` now, under `identifier` and `key`.
    base::Result<std::string> manifestOf(const fs::path& bundle, const std::string& identifier, const std::string& key)
    {
        // Only this bundle's own signature folder is left out. Nested bundles, including their
        // signature folders, are hashed like any other files, so nested bundles must be signed
        // before the bundle that holds them.
        const fs::path own = signatureFolder(bundle);
        std::error_code error;
        std::vector<std::pair<std::string, std::string>> items;
        for (auto it = fs::recursive_directory_iterator(bundle, error); !error && it != fs::end(it);
             it.increment(error)) {
            const fs::path& p = it->path();
            if (p == own) {
                it.disable_recursion_pending();
                continue;
            }
            const std::string relative = p.lexically_relative(bundle).string();
            // The manifest is one item per line, so a newline in a name would break its format.
            if (relative.find('\n') != std::string::npos)
                return base::fail("codesign.invalid", "unsupported item name in " + bundle.string());
            // Symlinks are checked first because is_regular_file follows links; a link is recorded
            // by its target and is never followed. Directories add no line, so an empty folder is
            // not covered.
            if (it->is_symlink(error)) {
                items.emplace_back(relative, "link " + fs::read_symlink(p, error).string());
            } else if (it->is_regular_file(error)) {
                auto digest = sha256Hex(p);
                if (!digest)
                    return base::fail("codesign.invalid", "cannot read " + p.string());
                items.emplace_back(relative, "file " + *digest);
            } else if (!it->is_directory(error)) {
                return base::fail("codesign.invalid", "unsupported item " + p.string());
            }
        }
        if (error)
            return base::fail("codesign.invalid", bundle.string() + ": " + error.message());
        // Sorting by relative path makes the text independent of the order of directory iteration,
        // which lets sign and checkSignature produce identical manifests.
        std::sort(items.begin(), items.end());
        // Example line: "file <64 hex digits> Contents/Info.plist".
        std::string text = "identifier " + identifier + "\nkey " + key + "\n";
        for (const auto& [path, what] : items)
            text += what + " " + path + "\n";
        return text;
    }

    struct Signed {
        std::string identifier;
        std::string key; // base64
    };

    // The first two lines of a manifest: "identifier ID" and "key BASE64".
    std::optional<Signed> headOf(std::string_view manifest)
    {
        // Each call consumes one line from manifest, so the labels must appear in order:
        // identifier first, key second.
        auto line = [&](std::string_view label) -> std::optional<std::string> {
            if (!manifest.starts_with(label))
                return std::nullopt;
            const size_t end = manifest.find('\n');
            if (end == std::string_view::npos)
                return std::nullopt;
            std::string value(manifest.substr(label.size(), end - label.size()));
            manifest.remove_prefix(end + 1);
            return value;
        };
        auto identifier = line("identifier ");
        auto key = identifier ? line("key ") : std::nullopt;
        if (!key)
            return std::nullopt;
        return Signed {*identifier, *key};
    }

    // `identifier "ID" and signed by key "BASE64"`, the only form there is.
    std::optional<Signed> parseRequirement(std::string_view text)
    {
        // The identifier ends at the first occurrence of the middle text, and the key must decode
        // to 32 bytes.
        constexpr std::string_view head = "identifier \"", middle = "\" and signed by key \"";
        if (!text.starts_with(head) || !text.ends_with('"'))
            return std::nullopt;
        text.remove_prefix(head.size());
        text.remove_suffix(1);
        const size_t split = text.find(middle);
        if (split == std::string_view::npos)
            return std::nullopt;
        Signed who {std::string(text.substr(0, split)), std::string(text.substr(split + middle.size()))};
        if (who.identifier.find('"') != std::string::npos || !publicKeyFrom(who.key))
            return std::nullopt;
        return who;
    }

    // Checks `bundle`'s own signature and its nested code's; what it was signed as.
    base::Result<Signed> checkSignature(const fs::path& bundle)
    {
        const std::string manifest = readAll(signatureFolder(bundle) / manifestName);
        const std::string signature = readAll(signatureFolder(bundle) / signatureName);
        // A detached Ed25519 signature is exactly crypto_sign_BYTES (64) long; anything else
        // counts as unsigned.
        if (manifest.empty() || signature.size() != crypto_sign_BYTES)
            return base::fail("codesign.unsigned", bundle.string() + " is not signed");
        const auto head = headOf(manifest);
        if (!head)
            return base::fail("codesign.invalid", "unreadable signature in " + bundle.string());
        const Signed& who = *head;
        const auto key = publicKeyFrom(who.key);
        if (!key)
            return base::fail("codesign.invalid", "unreadable signing key in " + bundle.string());
        const auto* na = base::Sodium::get();
        if (!na)
            return std::unexpected(base::Sodium::load().error());
        // The key used here comes from the bundle itself. Only validate checks that key against
        // the requirement.
        if (na->crypto_sign_verify_detached(
                reinterpret_cast<const uint8_t*>(signature.data()), reinterpret_cast<const uint8_t*>(manifest.data()),
                manifest.size(), key->data())
            != 0)
            return base::fail("codesign.invalid", "the signature of " + bundle.string() + " does not match");
        auto now = manifestOf(bundle, who.identifier, who.key);
        if (!now)
            return std::unexpected(now.error());
        // Any added, removed, changed or relinked item changes the rebuilt text, so the check is a
        // plain string comparison.
        if (*now != manifest)
            return base::fail("codesign.modified", bundle.string() + " was modified after signing");

        std::error_code error;
        // Nested code is only looked for under Contents. Each nested bundle is checked fully by a
        // recursive call.
        for (auto it = fs::recursive_directory_iterator(bundle / "Contents", error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_directory(error) || it->is_symlink(error) || !isNestedBundle(it->path()))
                continue;
            it.disable_recursion_pending(); // its own check covers what it holds
            auto nested = checkSignature(it->path());
            if (!nested)
                return std::unexpected(nested.error());
            // Keys are compared as base64 text.
            if (nested->key != who.key)
                return base::fail("codesign.nested", it->path().string() + " is signed by another key");
        }
        return who;
    }

} // namespace code_signing_detail

std::string SimCodeSigning::requirement(const std::string& identifier, const std::array<uint8_t, 32>& publicKey)
{
    return "identifier \"" + identifier + "\" and signed by key \"" + base64Encoded(publicKey.data(), publicKey.size())
        + "\"";
}

base::Result<void> SimCodeSigning::sign(
    const std::filesystem::path& bundle, const std::string& identifier, const std::array<uint8_t, 64>& secretKey)
{
    using namespace code_signing_detail;
    const auto* na = base::Sodium::get();
    if (!na)
        return std::unexpected(base::Sodium::load().error());
    std::array<uint8_t, 32> publicKey {};
    // The Ed25519 secret key holds the public key, so it is derived here instead of being passed
    // in.
    na->crypto_sign_ed25519_sk_to_pk(publicKey.data(), secretKey.data());
    const std::string key = base64Encoded(publicKey.data(), publicKey.size());
    std::error_code error;
    // The old signature is removed before the manifest is built; a failure after this point leaves
    // the bundle unsigned.
    fs::remove_all(signatureFolder(bundle), error);
    auto manifest = manifestOf(bundle, identifier, key);
    if (!manifest)
        return std::unexpected(manifest.error());
    fs::create_directories(signatureFolder(bundle), error);
    std::array<uint8_t, crypto_sign_BYTES> signature {};
    na->crypto_sign_detached(
        signature.data(), nullptr, reinterpret_cast<const uint8_t*>(manifest->data()), manifest->size(),
        secretKey.data());
    std::ofstream(signatureFolder(bundle) / manifestName, std::ios::binary) << *manifest;
    std::ofstream(signatureFolder(bundle) / signatureName, std::ios::binary)
        .write(reinterpret_cast<const char*>(signature.data()), signature.size());
    // Only the manifest is read back to confirm the write; the signature file is not checked.
    if (readAll(signatureFolder(bundle) / manifestName) != *manifest)
        return base::fail("codesign.write", "cannot write the signature of " + bundle.string());
    return {};
}

base::Result<std::string> SimCodeSigning::designatedRequirement()
{
    using namespace code_signing_detail;
    // Only the manifest head is read; the signature is not verified here.
    const fs::path own = m_application.bundlePath();
    const std::string manifest = readAll(signatureFolder(own) / manifestName);
    const auto head = headOf(manifest);
    if (!head)
        return base::fail("codesign.unsigned", "the running app has no signature: " + own.string());
    return "identifier \"" + head->identifier + "\" and signed by key \"" + head->key + "\"";
}

// The requirement is parsed before any file is read, so an unsupported form fails without touching
// the bundle.
base::Result<void> SimCodeSigning::validate(const std::filesystem::path& bundle, const std::string& requirement)
{
    using namespace code_signing_detail;
    const auto wanted = parseRequirement(requirement);
    if (!wanted)
        return base::fail("codesign.requirement", "unsupported requirement: " + requirement);
    auto who = checkSignature(bundle);
    if (!who)
        return std::unexpected(who.error());
    // Both the identifier and the key must match exactly; a valid signature made with another key
    // still fails.
    if (who->identifier != wanted->identifier || who->key != wanted->key)
        return base::fail("codesign.requirement", bundle.string() + " does not satisfy " + requirement);
    return {};
}

} // namespace irvo::sim
