#pragma once

#include "base/Error.h"
#include "base/JsonFwd.h"
#include "base/Task.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::platform {
struct Platform;
class Application;
}
namespace irvo::net {
class HttpClient;
}
namespace irvo::ui {
class Alert;
}

namespace irvo {

// Installs another released version of the app at the support desk's request:
// checks the request, asks the user, downloads the signed disk image from the
// vendor's service, verifies size, Ed25519 signature, the app inside and its
// code signature, stages a copy, and hands the swap to a shell script that runs
// after the app has quit. Nothing outside the work folder changes before the
// hand-over.
class VersionSwitcher {
public:
    enum class SwitchError {
        invalid,
        tooOld,
        same,
        notConfigured,
        location,
        download,
        size,
        signature,
        mount,
        missingApp,
        wrongApp,
        codeSignature,
    };
    // The user-visible text, through the app's language.
    static std::string description(SwitchError error);
    // As a carried error: code "switch.<case>", the description as message.
    static base::Error error(SwitchError error);
    // The case a carried error stands for; none for other (file-system) errors.
    static std::optional<SwitchError> switchError(const base::Error& error);

    static constexpr const char* minimumVersion = "1.4.4";

    struct Target {
        std::string version;
        std::string url;
        int64_t length = 0;
        std::array<uint8_t, 64> signature {};
        bool pin = true;
    };

    // What the switcher needs of the running app.
    struct Context {
        platform::Platform& platform;
        net::HttpClient& client; // for the vendor's host
        std::string host; // the vendor's web-service host
        std::string currentVersion; // the running app's short version
    };

    // The payload check, in the order that decides the error.
    static std::expected<Target, SwitchError> target(const base::Json& payload, const Context& context);
    // The consent alert (modal, app activated); true for "Onayla".
    static bool confirm(const Target& target, const Context& context);
    // That alert, not yet shown.
    static std::unique_ptr<ui::Alert> consentAlert(const Target& target, const Context& context);
    // Downloads, checks and stages off the main thread; the staged copy's path.
    // Switch errors come as `error(…)`; file-system errors as they are.
    // Cancelling the task lets the work under way finish, then removes what
    // it staged (error "cancelled"); keep the task until it ends.
    static base::Task<base::Result<std::string>> prepare(Target target, Context context);
    // Throws `wrongApp` or `codeSignature` (as a carried error).
    static base::Result<void> verify(const Context& context, const std::string& copy, const std::string& version);
    // Runs a tool to its end, its output discarded; true for exit status 0.
    // Blocks the calling thread.
    static bool run(const Context& context, const std::string& path, const std::vector<std::string>& arguments);
    // Size, then Ed25519 under `publicKey`, over the image file read in place
    // (mapped, never copied): `size`, `signature`, or a file error.
    static base::Result<void> checkImage(
        const std::filesystem::path& image, int64_t length, const std::array<uint8_t, 64>& signature,
        const std::array<uint8_t, 32>& publicKey);
    // The update public key of the running app's bundle; none when missing or unusable.
    static std::optional<std::array<uint8_t, 32>> publicKey(const platform::Application& application);
    // Removes the work folder of a staged copy that will not be installed
    // (the session ended, the hand-over failed). Anything that is not a
    // staged copy is left alone.
    static void abandon(const std::string& staged);

    // The swap script ("irvo-switch"): $1 the app's pid, $2 the bundle, $3 the
    // staged copy, $4 the backup, $5 the work folder, $6 the bundle path
    // escaped for an extended regular expression.
    static std::string script();
    static std::string regexEscaped(std::string_view text);
    static constexpr const char* scriptName = "irvo-switch";
    static constexpr const char* backupName = "Irvo-eski.app";

    // Starts the swap script, which waits for the app to quit; an error when
    // it cannot be started (then nothing has changed). The caller reports and
    // then terminates, so success is only told once the swap is staged.
    static base::Result<void> startSwap(const Context& context, const std::string& staged);
    // `startSwap`, then terminates the app.
    static base::Result<void> relaunch(const Context& context, const std::string& staged);
};

} // namespace irvo
