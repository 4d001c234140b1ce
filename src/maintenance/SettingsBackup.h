#pragma once

#include "base/Clock.h"
#include "base/Error.h"
#include "base/Value.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

// Copies of the user's settings as property lists in "Ayar Yedekleri": one a
// day at launch, one before every restore or reset. Also puts a set of
// settings in place by handing it to a shell script that replaces the app's
// defaults domain once the app has quit, then opens the app again.
// "Settings" are the stored domain's entries, less four kept keys and keys
// with six reserved prefixes (the install ID, the support session's state,
// the update framework's and the system's entries). Main loop. Local storage
// failures are silent except where an operation reports an error.
class SettingsBackup {
public:
    struct Item {
        std::string id; // yyyyMMdd-HHmmss in the user's time zone; the file's name
        base::Date date; // the id read back
        std::string reason; // localized
    };

    static constexpr std::array<std::string_view, 4> keptKeys {
        "introTourSeen", "permissionsSnoozedUntil", "crashReportsLastScan", "systemCommandTabDisabled"};
    static constexpr std::array<std::string_view, 6> reservedPrefixes {"SU", "irvo",  "support",
                                                                       "NS", "Apple", "com.apple"};
    static constexpr const char* lastBackupKey = "supportLastBackup";
    static constexpr const char* reasonKey = "_reason";
    static constexpr const char* dailyReason = "Günlük yedek";
    static constexpr const char* beforeRestoreReason = "Yedeğe dönmeden önce";
    static constexpr const char* beforeResetReason = "Sıfırlamadan önce";
    // The ten newest are kept, and beside them always the newest backup made
    // before a reset and the newest made before a restore: the settings the
    // user had before support changed them stay restorable however many
    // daily backups follow.
    static constexpr size_t keptBackups = 10;
    static constexpr double dailyInterval = 72'000; // seconds
    // Waits for the app's process to end, then swaps the domain for the
    // hand-off file, opens the app and removes the hand-off folder.
    // $1 pid, $2 domain, $3 hand-off file, $4 app bundle, $5 hand-off folder.
    static constexpr std::string_view script = "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done\n"
                                               "/usr/bin/defaults delete \"$2\" >/dev/null 2>&1\n"
                                               "/usr/bin/defaults import \"$2\" \"$3\"\n"
                                               "/usr/bin/open \"$4\"\n"
                                               "/bin/rm -rf \"$5\"";

    // Error codes: no backup of that id; the hand-off could not be written;
    // the safety backup before a restore could not be written.
    static constexpr const char* noSuchFile = "file.noSuchFile";
    static constexpr const char* writeUnknown = "file.writeUnknown";
    static constexpr const char* safetyBackupFailed = "backup.safetyFailed";

    // What a backup file holds for a restore: its settings entries (keys
    // that are not settings left out) and its reason as stored.
    struct Contents {
        base::Dictionary settings;
        std::optional<std::string> reason;
    };
    // A backup file is the settings of one domain: anything larger or
    // nested deeper is refused, where it can be before it is parsed.
    static constexpr size_t maxBackupBytes = size_t(8) << 20;
    static constexpr size_t maxBackupDepth = 64;
    static constexpr size_t maxBackupValues = 100'000;
    static constexpr size_t maxBackupContainers = 4096; // arrays and dictionaries in an XML list
    // A listed reason longer than this is cut, with its length.
    static constexpr size_t maxReasonBytes = 256;

    explicit SettingsBackup(platform::Platform& platform);

    // A backup's bytes (an XML or binary property list) read as a restore
    // reads them; an error for anything that is not a dictionary within the
    // limits above. Never throws; any bytes may be passed.
    static base::Result<Contents> decode(std::string_view bytes);
    // The same for a file, which must be a regular file within the size limit.
    static base::Result<Contents> read(const std::filesystem::path& file);

    static bool isSetting(std::string_view key);
    std::filesystem::path folder() const;
    // The app's bundle identifier, or "app.irvo.mac" for a bundle without one.
    std::string domainName() const;

    // The settings entries of the app's stored domain (no registered defaults).
    base::Dictionary currentSettings() const;
    // A "Günlük yedek" when the last backup is more than 20 hours old and
    // there is anything to keep.
    void daily();
    // Writes a backup of the current settings; its id, or none when the file
    // could not be written (then nothing else changes). Keeps the ten newest.
    std::optional<std::string> make(const std::string& reason);
    // The backups, newest first: by the files' modification times, so that a
    // change of time zone or clocks falling back never makes a new backup look
    // old; the id breaks ties. Reasons are valid UTF-8 (a stored reason that
    // is not has U+FFFD in its place), so the list always encodes as JSON.
    std::vector<Item> list() const;

    // Backs up the current settings, then relaunches with the backup `id`'s.
    // Fails, with nothing changed, for an unknown id or when the safety
    // backup cannot be written.
    base::Result<void> restoreAndRelaunch(const std::string& id);
    // Relaunches with `settings` in place of the current ones; the entries
    // that are not settings stay as they are unless `settings` names them.
    base::Result<void> relaunch(const base::Dictionary& settings);

    // The same two in steps, for a caller that reports success before the app
    // quits: stage (hand-off written, script started), then `terminate`.
    base::Result<void> stageRestore(const std::string& id);
    base::Result<void> stageRelaunch(const base::Dictionary& settings);
    // The defaults in place of the current settings, after a "Sıfırlamadan
    // önce" backup; fails, with nothing changed, when that backup cannot be
    // written.
    base::Result<void> stageReset();
    void terminate();

    // The id for `date` in the user's current time zone; its date back, or
    // none when `id` is not one (ASCII digits only).
    std::string idFor(base::Date date) const;
    std::optional<base::Date> dateOf(std::string_view id) const;

private:
    struct Listed {
        Item item; // reason as stored
        base::Date modified;
    };
    std::vector<Listed> listed() const;
    // `make`, never pruning the backup `spared` (the one being restored).
    std::optional<std::string> make(const std::string& reason, std::string_view spared);
    void prune(const std::string& made, std::string_view spared);
    base::Dictionary storedDomain() const;

    platform::Platform& m_platform;
};

} // namespace irvo
