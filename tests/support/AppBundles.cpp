/*
 * Test helpers that make a signing key pair through the app's libsodium loader and write a minimal
 * app bundle to disk. The bundle has an Info.plist with identifier, short version and name, an
 * executable whose bytes carry the version, and a helper framework with its own plist and binary.
 * When a key is given, the helper and then the bundle are signed through SimCodeSigning.
 */
#include "support/AppBundles.h"

#include "base/Plist.h"
#include "base/Sodium.h"
#include "base/Value.h"
#include "sim/SimCodeSigning.h"
#include "support/TempHome.h"

#include <stdexcept>

namespace irvo::test {

SigningKey::SigningKey()
{
    // Through the app's own loader: the test binaries link no libsodium, so
    // that a test can see the app load it only on first use.
    const auto* na = base::Sodium::get();
    if (!na)
        throw std::runtime_error(base::Sodium::load().error().message);
    na->crypto_sign_keypair(publicKey.data(), secret.data());
}

void makeAppBundle(
    const std::filesystem::path& bundle, const std::string& identifier, const std::string& version,
    const SigningKey* key)
{
    const auto helper = bundle / "Contents/Frameworks/Helper.framework";
    writeFile(
        helper / "Contents/Info.plist",
        base::toXmlPlist(base::Value(base::Dictionary {{"CFBundleIdentifier", base::Value(identifier + ".helper")}})));
    // The file contents include the version, so two versions of the bundle differ in their code
    // bytes.
    writeFile(helper / "Contents/MacOS/Helper", "helper code " + version);
    writeFile(
        bundle / "Contents/Info.plist",
        base::toXmlPlist(base::Value(base::Dictionary {
            {"CFBundleIdentifier", base::Value(identifier)},
            {"CFBundleShortVersionString", base::Value(version)},
            {"CFBundleName", base::Value(std::string("Irvo"))}})));
    writeFile(bundle / "Contents/MacOS/Irvo", "app code " + version);
    std::error_code ignored;
    // A failure to make the link, such as when it already exists, is ignored.
    std::filesystem::create_directory_symlink("Versions/Current", helper / "Current", ignored);
    if (!key)
        return;
    // The helper is signed first, under identifier + ".helper" to match its plist, and then the
    // outer bundle; if either fails, this throws.
    if (!sim::SimCodeSigning::sign(helper, identifier + ".helper", key->secret)
        || !sim::SimCodeSigning::sign(bundle, identifier, key->secret))
        throw std::runtime_error("cannot sign " + bundle.string());
}

} // namespace irvo::test
