/*
 * Carries a version switch from a support payload to a running swap script. target parses and
 * checks the payload into a Target. prepare downloads the image to a temporary file, then hands
 * stage to a serial background queue. There the image is moved into a work folder, checked for
 * size and signature, and attached with hdiutil; its app is copied out with ditto and checked by
 * verify, and the staged copy's path comes back. relaunch then starts the script from script with
 * that path and quits the app, or abandon removes the work folder when the copy will not be
 * installed. Switch errors travel as base::Error values coded "switch." plus the codes entry at
 * the enum's index, so error and switchError round-trip through that table.
 */
#include "support/VersionSwitcher.h"

#include "app/Localization.h"
#include "appkit/Alert.h"
#include "base/Json.h"
#include "base/Plist.h"
#include "base/SerialQueue.h"
#include "base/Text.h"
#include "net/HttpClient.h"
#include "platform/Application.h"
#include "platform/CodeSigning.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/SoftwareUpdate.h"
#include "platform/Workspace.h"

#include "base/Sodium.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace irvo {

namespace version_switcher_detail {

    namespace fs = std::filesystem;
    using SwitchError = VersionSwitcher::SwitchError;

    // File and folder names inside the work folder; appName is also what abandon requires of a
    // staged path before it deletes anything.
    constexpr const char* imageName = "Irvo.dmg";
    constexpr const char* appName = "Irvo.app";
    constexpr const char* mountName = "mount";
    constexpr const char* hdiutil = "/usr/bin/hdiutil";
    constexpr const char* ditto = "/usr/bin/ditto";
    // Largest accepted image length in bytes: target refuses anything above it, and lengthOf
    // checks unsigned values against it before converting, so a huge unsigned value cannot turn
    // negative in int64_t.
    constexpr int64_t maximumLength = 299'999'999;
    // A download of up to 300 MB may take a while; the transfer only ends early on an error.
    constexpr double downloadTimeout = 30 * 60;

    // error indexes this by SwitchError's underlying value and switchError maps a position back to
    // the enum, so its order must follow the enum's declaration case for case and its size the
    // case count.
    constexpr std::array<const char*, 12> codes {
        "invalid", "tooOld",    "same",  "notConfigured", "location", "download",
        "size",    "signature", "mount", "missingApp",    "wrongApp", "codeSignature",
    };

    // Strict standard base64 (padding required, nothing else allowed) of exactly N bytes.
    template <size_t N> std::optional<std::array<uint8_t, N>> decodeBase64(std::string_view text)
    {
        // Text whose length is not a multiple of four fails here, as does a missing libsodium.
        const auto* na = base::Sodium::get();
        if (text.size() % 4 != 0 || !na)
            return std::nullopt;
        // Room for the most bytes the text can encode: 88 characters give 66 bytes, so a 64-byte
        // signature fits.
        std::vector<uint8_t> bytes(text.size() / 4 * 3);
        size_t length = 0;
        const char* end = nullptr;
        // Fails unless libsodium consumed the whole text, with end reaching its last character,
        // and produced exactly N bytes.
        if (na->sodium_base642bin(
                bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                sodium_base64_VARIANT_ORIGINAL)
                != 0
            || end != text.data() + text.size() || length != N)
            return std::nullopt;
        std::array<uint8_t, N> out {};
        std::copy_n(bytes.begin(), N, out.begin());
        return out;
    }

    // "^\d+\.\d+(\.\d+)?$" with ASCII digits: the numbers, as digit strings.
    std::optional<std::vector<std::string_view>> versionParts(std::string_view text)
    {
        // Splits at each dot, and every part must be a non-empty run of ASCII digits: "1.4.4"
        // gives {"1","4","4"}, while "1.4.", ".4" and "1.a" fail.
        std::vector<std::string_view> parts;
        size_t start = 0;
        for (;;) {
            const size_t dot = text.find('.', start);
            const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
            if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return std::nullopt;
            parts.push_back(part);
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        if (parts.size() < 2 || parts.size() > 3)
            return std::nullopt;
        return parts;
    }

    // Digit strings compared as numbers of any length.
    int compareNumbers(std::string_view a, std::string_view b)
    {
        // Leading zeros are dropped so that length decides first: "010" against "9" compares "10"
        // with "9" and gives 1. An all-zero string becomes empty, so "000" equals "0".
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        // At equal length, the lexicographic order of the digits is their numeric order.
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }

    // Number by number, a missing one counting as 0.
    int compareVersions(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
    {
        // Runs over the longer list, so "1.4" against "1.4.0" gives 0 and "1.4" against "1.4.4"
        // gives -1.
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const int order = compareNumbers(i < a.size() ? a[i] : "0", i < b.size() ? b[i] : "0");
            if (order != 0)
                return order;
        }
        return 0;
    }

    std::optional<int64_t> lengthOf(const base::Json& value)
    {
        // Unsigned JSON numbers are checked against maximumLength while still uint64_t. Signed
        // ones pass through as they are, and target rejects those below 1.
        if (value.is_number_unsigned())
            return value.get<uint64_t>() > uint64_t(maximumLength) ? std::nullopt
                                                                   : std::optional<int64_t>(value.get<int64_t>());
        if (value.is_number_integer())
            return value.get<int64_t>();
        // Floats, strings and anything else give none.
        return std::nullopt;
    }

    std::optional<bool> booleanOf(const base::Json& value)
    {
        if (value.is_boolean())
            return value.get<bool>();
        // Accepts true, false, 0 and 1; any other integer or type gives none.
        if (value.is_number_integer() && (value.get<int64_t>() == 0 || value.get<int64_t>() == 1))
            return value.get<int64_t>() == 1;
        return std::nullopt;
    }

    // Puts the failing path in the message next to the system's text for the error code.
    base::Error fileError(const std::string& code, const fs::path& path, const std::error_code& error)
    {
        return base::Error {code, path.string() + ": " + error.message()};
    }

    // The work after the download, on a background thread. Every failure
    // removes the work folder; one after the attach detaches first.
    base::Result<std::string> stage(
        const VersionSwitcher::Context& context, const VersionSwitcher::Target& target,
        const std::array<uint8_t, 32>& key, const fs::path& download, const fs::path& bundle)
    {
        auto& platform = context.platform;
        std::error_code ignored;
        // The work folder is asked for with the bundle's path, so platform.files picks where
        // staging lives for that location.
        auto work = platform.files.itemReplacementDirectory(bundle);
        if (!work) {
            fs::remove(download, ignored); // nothing else would ever remove it
            return std::unexpected(work.error());
        }
        const fs::path folder = *work;
        // Every later failure goes through failed, which deletes the folder together with the
        // image, mount point and copy inside it.
        auto failed = [&](base::Error e) -> base::Result<std::string> {
            fs::remove_all(folder, ignored);
            return std::unexpected(std::move(e));
        };

        const fs::path image = folder / imageName;
        std::error_code error;
        // A rename keeps the downloaded bytes without a second copy on disk. After either branch
        // the download file is gone.
        fs::rename(download, image, error);
        if (error) {
            // Another volume: copy, then drop the original.
            error.clear();
            fs::copy_file(download, image, fs::copy_options::overwrite_existing, error);
            fs::remove(download, ignored);
            if (error)
                return failed(fileError("file.move", image, error));
        }
        // Size and signature are checked before hdiutil ever sees the image.
        if (auto checked = VersionSwitcher::checkImage(image, target.length, target.signature, key); !checked)
            return failed(checked.error());

        const fs::path mount = folder / mountName;
        fs::create_directory(mount, error);
        if (error)
            return failed(fileError("file.createFolder", mount, error));
        // The volume is attached read-only and hidden from browsing, at a mount point inside the
        // work folder.
        if (!VersionSwitcher::run(
                context, hdiutil,
                {"attach", image.string(), "-nobrowse", "-readonly", "-noautoopen", "-mountpoint", mount.string()}))
            return failed(VersionSwitcher::error(SwitchError::mount));
        // From here on every failure detaches first, so remove_all never runs into a mounted
        // volume.
        auto detached = [&](base::Error e) {
            (void)VersionSwitcher::run(context, hdiutil, {"detach", mount.string(), "-force"});
            return failed(std::move(e));
        };

        const fs::path inImage = mount / appName;
        if (!fs::exists(inImage, ignored))
            return detached(VersionSwitcher::error(SwitchError::missingApp));
        const fs::path copy = folder / appName;
        // ditto copies the bundle out of the read-only volume; a failed copy also counts as
        // missingApp.
        if (!VersionSwitcher::run(context, ditto, {inImage.string(), copy.string()}))
            return detached(VersionSwitcher::error(SwitchError::missingApp));
        if (auto verified = VersionSwitcher::verify(context, copy.string(), target.version); !verified)
            return detached(verified.error());

        // On success the work folder stays with the copy in it. Only the image is deleted, and the
        // volume is detached with the outcome ignored.
        fs::remove(image, ignored);
        (void)VersionSwitcher::run(context, hdiutil, {"detach", mount.string(), "-force"});
        return copy.string();
    }

    // The switch's background work runs here, one switch at a time.
    base::SerialQueue& queue()
    {
        // Created on first use; because the queue is serial, a second switch's stage waits for the
        // first to end.
        static base::SerialQueue q("app.irvo.versionSwitch", base::QualityOfService::userInitiated);
        return q;
    }

} // namespace version_switcher_detail

// Each case maps to one localized line through L. size and signature share a message, as do
// missingApp and wrongApp.
std::string VersionSwitcher::description(SwitchError e)
{
    switch (e) {
    case SwitchError::invalid:
        return L("Sürüm bilgisi geçersiz.");
    case SwitchError::tooOld:
        // The %@ is filled with minimumVersion.
        return base::format(L("%@ sürümünden eskiye geçilemez."), {base::arg(minimumVersion)});
    case SwitchError::same:
        return L("Bu sürüm zaten kurulu.");
    case SwitchError::notConfigured:
        return L("Bu Irvo kopyası sürüm değiştirmeyi desteklemiyor (geliştirme sürümü).");
    case SwitchError::location:
        return L("Irvo'nun bulunduğu klasöre yazılamıyor. Irvo'yu Uygulamalar klasörüne taşıyıp yeniden dene.");
    case SwitchError::download:
        return L("Sürüm indirilemedi.");
    case SwitchError::size:
    case SwitchError::signature:
        return L("İndirilen dosya doğrulanamadı; kurulmadı.");
    case SwitchError::mount:
        return L("Disk görüntüsü açılamadı.");
    case SwitchError::missingApp:
    case SwitchError::wrongApp:
        return L("Disk görüntüsünde beklenen Irvo sürümü yok.");
    case SwitchError::codeSignature:
        return L("Uygulamanın Apple imzası doğrulanamadı; kurulmadı.");
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

base::Error VersionSwitcher::error(SwitchError e)
{
    // For SwitchError::size the code is "switch.size".
    return base::Error {std::string("switch.") + version_switcher_detail::codes[size_t(e)], description(e)};
}

std::optional<VersionSwitcher::SwitchError> VersionSwitcher::switchError(const base::Error& e)
{
    const auto& codes = version_switcher_detail::codes;
    // A code naming no entry, such as "file.move", gives none.
    for (size_t i = 0; i < codes.size(); ++i)
        if (e.code == std::string("switch.") + codes[i])
            return SwitchError(i);
    return std::nullopt;
}

std::expected<VersionSwitcher::Target, VersionSwitcher::SwitchError>
VersionSwitcher::target(const base::Json& payload, const Context& context)
{
    using namespace version_switcher_detail;
    // The checks run in order, and the first failure is the error returned: a payload with both a
    // bad version and a bad URL reports the version.
    if (!payload.is_object())
        return std::unexpected(SwitchError::invalid);
    Target target;

    const auto version = payload.find("version");
    if (version == payload.end() || !version->is_string())
        return std::unexpected(SwitchError::invalid);
    target.version = version->get<std::string>();
    const auto parts = versionParts(target.version);
    if (!parts)
        return std::unexpected(SwitchError::invalid);
    // Versions older than minimumVersion are refused by number, not text: "1.4.3" gives tooOld,
    // and "1.4.10" passes.
    if (compareVersions(*parts, *versionParts(minimumVersion)) < 0)
        return std::unexpected(SwitchError::tooOld);
    // Compared as text with the running version, not by number.
    if (target.version == context.currentVersion)
        return std::unexpected(SwitchError::same);

    // Exactly the vendor's host on the default port, the version's own image,
    // nothing more (no port, user, query or fragment).
    const auto url = payload.find("url");
    if (url == payload.end() || !url->is_string()
        || url->get<std::string>() != "https://" + context.host + "/updates/Irvo-" + target.version + ".dmg")
        return std::unexpected(SwitchError::invalid);
    target.url = url->get<std::string>();

    const auto length = payload.find("length");
    const auto bytes = length == payload.end() ? std::nullopt : lengthOf(*length);
    // Only lengths from 1 to maximumLength are accepted.
    if (!bytes || *bytes < 1 || *bytes > maximumLength)
        return std::unexpected(SwitchError::invalid);
    target.length = *bytes;

    const auto signature = payload.find("signature");
    if (signature == payload.end() || !signature->is_string())
        return std::unexpected(SwitchError::invalid);
    // The signature must be strict base64 of exactly 64 bytes, the Ed25519 signature size.
    const auto decoded = decodeBase64<64>(signature->get<std::string>());
    if (!decoded)
        return std::unexpected(SwitchError::invalid);
    target.signature = *decoded;

    const auto pin = payload.find("pin");
    // pin is true when the entry is absent, or when its value is neither a boolean nor 0 or 1.
    target.pin = pin == payload.end() ? true : booleanOf(*pin).value_or(true);
    return target;
}

std::unique_ptr<ui::Alert> VersionSwitcher::consentAlert(const Target& target, const Context& context)
{
    auto alert = std::make_unique<ui::Alert>(context.platform);
    alert->messageText
        = base::format(L("Irvo Destek, Irvo'yu %@ sürümüne geçirmek istiyor"), {base::arg(target.version)});
    std::string informative = base::format(
        L("Şu an %@ kullanıyorsun. Onaylarsan Irvo %@ indirilip doğrulanır, "),
        {base::arg(context.currentVersion), base::arg(target.version)});
    informative += L("ardından Irvo kapanıp yeni sürümle yeniden açılır. Ayarların korunur.");
    // Only a pinned switch tells the user they stay on this version.
    if (target.pin)
        informative
            += L("\n\nBu sürümde kalırsın; Destek sayfasından istediğin zaman normal güncellemelere dönebilirsin.");
    alert->informativeText = informative;
    // Button order matters: confirm treats the first button added as consent.
    alert->addButton(L("Onayla"));
    alert->addButton(L("Vazgeç"));
    return alert;
}

bool VersionSwitcher::confirm(const Target& target, const Context& context)
{
    // Brings the app forward before the modal alert runs.
    context.platform.application.activate();
    return consentAlert(target, context)->runModal().isFirstButton();
}

std::optional<std::array<uint8_t, 32>> VersionSwitcher::publicKey(const platform::Application& application)
{
    // The key's text comes from the bundle's Info dictionary, under SoftwareUpdate's public-key
    // entry. A missing or non-string value gives none.
    const auto value = application.infoDictionaryValue(platform::SoftwareUpdate::publicKeyKey);
    const std::string* text = value ? value->as<std::string>() : nullptr;
    if (!text)
        return std::nullopt;
    auto key = version_switcher_detail::decodeBase64<32>(*text);
    // A key decoded means libsodium is there.
    if (!key || base::Sodium::get()->crypto_core_ed25519_is_valid_point(key->data()) != 1)
        return std::nullopt;
    return key;
}

base::Task<base::Result<std::string>> VersionSwitcher::prepare(Target target, Context context)
{
    using namespace version_switcher_detail;
    auto& platform = context.platform;
    // Without a usable key nothing could be verified, so the switch stops before any download.
    const auto key = publicKey(platform.application);
    if (!key)
        co_return std::unexpected(error(SwitchError::notConfigured));

    const fs::path bundle = platform.application.bundlePath();
    // The script later moves the bundle in and out of its folder, so a translocated path or an
    // unwritable bundle or parent folder stops the switch here.
    if (bundle.string().find("/AppTranslocation/") != std::string::npos || !platform.files.isWritable(bundle)
        || !platform.files.isWritable(bundle.parent_path()))
        co_return std::unexpected(error(SwitchError::location));

    // Never more than the announced length reaches the disk.
    const fs::path download
        = platform.files.folder(platform::Files::Folder::temporary) / ("Irvo-" + base::uuidString() + ".download");
    // The body streams into a temporary file with a fresh UUID in its name, capped at
    // target.length bytes.
    net::HttpRequest request;
    request.url = target.url;
    request.timeout = base::seconds(downloadTimeout);
    request.maxBodyBytes = size_t(target.length);
    request.bodyFile = download;
    auto response = co_await context.client.fetch(std::move(request));
    std::error_code ignored;
    // A failed transfer or a status other than 200 removes the partial file. An error coded
    // "tooLarge" maps to size, and every other failure to download.
    if (!response || response->status != 200) {
        fs::remove(download, ignored);
        const bool tooLong = !response && response.error().code == "tooLarge";
        co_return std::unexpected(error(tooLong ? SwitchError::size : SwitchError::download));
    }

    // Named, not a temporary inside co_await: g++ 12 would destroy that twice.
    std::function<void(std::function<void(base::Result<std::string>)>)> start
        = [context, target, key = *key, download, bundle](std::function<void(base::Result<std::string>)> done) {
              // The lambda captures copies of every input, and done receives stage's result on the
              // queue's thread.
              queue().async([=] { done(stage(context, target, key, download, bundle)); });
          };
    auto background = base::awaitCallback<base::Result<std::string>>(std::move(start));
    auto staged = co_await background;
    // A switch given up meanwhile leaves nothing behind.
    if (staged && co_await base::isCancelled()) {
        // abandon removes the whole work folder around the staged copy.
        abandon(*staged);
        co_return base::fail("cancelled", "the version switch was cancelled");
    }
    // Errors from stage, whether switch or file-system errors, pass through unchanged.
    co_return staged;
}

base::Result<void> VersionSwitcher::checkImage(
    const std::filesystem::path& image, int64_t length, const std::array<uint8_t, 64>& signature,
    const std::array<uint8_t, 32>& publicKey)
{
    // O_CLOEXEC keeps the descriptor out of any tool started while it is open.
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return base::fail("file.read", image.string() + ": " + std::strerror(errno));
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return base::fail("file.read", image.string() + ": " + std::strerror(code));
    }
    // A wrong size fails before any byte is read, so a mismatched file is never mapped.
    if (info.st_size != length) {
        ::close(fd);
        return std::unexpected(error(SwitchError::size));
    }
    const size_t size = size_t(info.st_size);
    // mmap refuses a length of 0, so an empty file skips mapping and is verified as an empty
    // message. The mapping stays usable after the close below.
    void* bytes = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED)
        return base::fail("file.read", image.string() + ": " + std::strerror(errno));
    const auto* na = base::Sodium::get();
    // Without libsodium, valid stays false and the result is a signature error.
    const bool valid = na
        && na->crypto_sign_verify_detached(
               signature.data(), static_cast<const unsigned char*>(bytes), size, publicKey.data())
            == 0;
    if (bytes)
        ::munmap(bytes, size);
    if (!valid)
        return std::unexpected(error(SwitchError::signature));
    return {};
}

base::Result<void> VersionSwitcher::verify(const Context& context, const std::string& copy, const std::string& version)
{
    auto& platform = context.platform;
    // Reads the copy's own Info.plist; if it is unreadable or not a dictionary, the result is
    // wrongApp.
    const auto info = base::readPlistFile(std::filesystem::path(copy) / "Contents" / "Info.plist");
    const base::Dictionary* dictionary = info ? info->as<base::Dictionary>() : nullptr;
    if (!dictionary)
        return std::unexpected(error(SwitchError::wrongApp));
    // text gives the string a value holds, or none for a missing or non-string value.
    auto text = [](const base::Value* value) -> std::optional<std::string> {
        const std::string* s = value ? value->as<std::string>() : nullptr;
        return s ? std::optional(*s) : std::nullopt;
    };
    auto valueIn = [&](const char* key) -> const base::Value* {
        auto it = dictionary->find(key);
        return it == dictionary->end() ? nullptr : &it->second;
    };
    const auto ownValue = platform.application.infoDictionaryValue("CFBundleIdentifier");
    // The copy must carry the same CFBundleIdentifier as the running app, and exactly the
    // requested short version string.
    if (text(valueIn("CFBundleIdentifier")) != text(ownValue ? &*ownValue : nullptr)
        || text(valueIn("CFBundleShortVersionString")) != version)
        return std::unexpected(error(SwitchError::wrongApp));

    // The copy must then satisfy the designated requirement from platform.codeSigning; no
    // requirement also gives codeSignature.
    const auto requirement = platform.codeSigning.designatedRequirement();
    if (!requirement || !platform.codeSigning.validate(copy, *requirement))
        return std::unexpected(error(SwitchError::codeSignature));
    return {};
}

bool VersionSwitcher::run(const Context& context, const std::string& path, const std::vector<std::string>& arguments)
{
    return context.platform.shell.runTool(path, arguments);
}

void VersionSwitcher::abandon(const std::string& staged)
{
    const std::filesystem::path copy = staged;
    // Only a path ending in Irvo.app whose parent is not the root qualifies: "/tmp/w/Irvo.app"
    // removes "/tmp/w" with everything in it, while "/Irvo.app" and "/tmp/w/Other.app" are left
    // alone.
    if (copy.filename() != version_switcher_detail::appName || !copy.has_parent_path()
        || copy.parent_path() == copy.root_path())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(copy.parent_path(), ignored);
}

std::string VersionSwitcher::regexEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // strchr also finds the terminating NUL, so c != '\0' keeps a NUL byte from being escaped.
        // For example, "Irvo (2).app" becomes "Irvo \(2\)\.app".
        if (std::strchr("\\^$.|?*+()[]{}", c) && c != '\0')
            out += '\\';
        out += c;
    }
    return out;
}

// Waits while the pid still exists (kill -0), then moves the bundle to the backup and the staged
// copy into its place. If the second move fails, the backup goes back; if the first fails, nothing
// moves and open relaunches the old bundle. The backup is deleted only after a successful swap.
// pgrep is polled up to ten times, 0.3 s apart, for the killed processes to end before open. The
// work folder is removed last, in every case.
std::string VersionSwitcher::script()
{
    // $6 is the bundle path escaped for pkill and pgrep, which read a pattern:
    // "Irvo (2).app" must match itself, not a group.
    return "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done\n"
           "if /bin/mv \"$2\" \"$4\"; then\n"
           "  if /bin/mv \"$3\" \"$2\"; then /bin/rm -rf \"$4\"; else /bin/mv \"$4\" \"$2\"; fi\n"
           "fi\n"
           "# Bu arada eski kopya yeniden açıldıysa (ör. giriş öğesi) kapatılır; yoksa open yalnızca onu öne "
           "getirir.\n"
           "# (Taşınmadan önce başlamış süreç hâlâ eski yolla görünür; yeni sürüm henüz açılmadığı için yalnızca o "
           "eşleşir.)\n"
           "/usr/bin/pkill -f \"^$6/Contents/MacOS/\" 2>/dev/null\n"
           "for i in 1 2 3 4 5 6 7 8 9 10; do /usr/bin/pgrep -f \"^$6/Contents/MacOS/\" >/dev/null || break; "
           "/bin/sleep 0.3; done\n"
           "/usr/bin/open \"$2\"\n"
           "/bin/rm -rf \"$5\"";
}

// The work folder is the staged copy's parent, and the backup goes inside it, so the script's
// final removal of $5 also takes the backup.
base::Result<void> VersionSwitcher::startSwap(const Context& context, const std::string& staged)
{
    auto& platform = context.platform;
    const std::filesystem::path copy = staged;
    const std::filesystem::path work = copy.parent_path();
    const std::string bundle = platform.application.bundlePath();
    // The pid of the running app, which the script waits on.
    const auto pid = platform.workspace.currentApplication().processIdentifier;
    // scriptName comes first, ahead of the six numbered arguments.
    return platform.shell.startScript(
        script(),
        {scriptName, std::to_string(pid), bundle, copy.string(), (work / backupName).string(), work.string(),
         regexEscaped(bundle)});
}

base::Result<void> VersionSwitcher::relaunch(const Context& context, const std::string& staged)
{
    // The app terminates only once the script is running; on an error it keeps running and the
    // error is returned.
    auto started = startSwap(context, staged);
    if (started)
        context.platform.application.terminate();
    return started;
}

} // namespace irvo
