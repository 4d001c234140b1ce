/*
 * Keeps timestamped property-list snapshots of the app's own preferences domain in a folder under
 * Application Support, and can bring one back, or clear the settings, across a relaunch. A
 * backup's id is its local wall-clock time and also its file name; dateOf turns an id back into an
 * instant. listed reads every file to learn its reason and orders the files by modification time,
 * newest first. make writes a file, records the time and prunes. Restore and reset make a safety
 * backup first; stageRelaunch then writes the merged domain to a temporary folder and starts a
 * script, after which the app must terminate.
 */
#include "maintenance/SettingsBackup.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "base/Plist.h"
#include "base/Text.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"
#include "platform/Shell.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <set>

namespace irvo {

namespace settingsbackup_detail {

    constexpr const char* folderName = "Ayar Yedekleri";
    constexpr const char* fallbackDomain = "app.irvo.mac";

    // "^\d{8}-\d{6}$" with ASCII digits only.
    bool matchesIdPattern(std::string_view id)
    {
        // Only eight ASCII digits, a dash and six ASCII digits pass; a non-ASCII digit or a
        // trailing space fails.
        if (id.size() != 15 || id[8] != '-')
            return false;
        for (size_t i = 0; i < id.size(); ++i)
            if (i != 8 && (id[i] < '0' || id[i] > '9'))
                return false;
        return true;
    }

    int number(std::string_view digits)
    {
        // Called only on digit runs that matchesIdPattern has checked, at most four long, so
        // "0412" gives 412 and the int cannot overflow.
        int value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        return value;
    }

    base::Date modificationTime(const std::filesystem::directory_entry& entry, base::Date fallback)
    {
        std::error_code error;
        const auto time = entry.last_write_time(error);
        // When the time cannot be read, the fallback stands in; listed passes the date taken from
        // the id.
        if (error)
            return fallback;
        return std::chrono::time_point_cast<base::Date::duration>(std::chrono::file_clock::to_sys(time));
    }

} // namespace settingsbackup_detail

SettingsBackup::SettingsBackup(platform::Platform& platform)
    : m_platform(platform)
{
}

base::Result<SettingsBackup::Contents> SettingsBackup::decode(std::string_view bytes)
{
    using namespace settingsbackup_detail;
    // The size limit is checked before parsing, so an oversized input is never parsed. The parser
    // options then bound nesting depth, value count and XML containers.
    if (bytes.size() > maxBackupBytes)
        return base::fail("backup.tooLarge", std::to_string(bytes.size()) + " bytes, more than a backup may hold");
    auto value = base::parsePlist(
        bytes, {.maxDepth = maxBackupDepth, .maxValues = maxBackupValues, .maxXmlContainers = maxBackupContainers});
    if (!value)
        return std::unexpected(value.error());
    if (!value->is<base::Dictionary>())
        return base::fail("backup.notDictionary", "the property list is not a dictionary");
    Contents contents;
    contents.settings = std::get<base::Dictionary>(std::move(value->v));
    // reasonKey is removed whether or not it held a string, so a non-string reason is dropped
    // rather than restored as a setting. Keys that are not settings go next.
    if (auto it = contents.settings.find(reasonKey); it != contents.settings.end())
        if (auto* text = it->second.as<std::string>())
            contents.reason = *text;
    contents.settings.erase(reasonKey);
    std::erase_if(contents.settings, [](const auto& entry) { return !isSetting(entry.first); });
    return contents;
}

base::Result<SettingsBackup::Contents> SettingsBackup::read(const std::filesystem::path& file)
{
    std::error_code error;
    // Not a FIFO or a device, which could block the read or never end.
    if (!std::filesystem::is_regular_file(file, error))
        return base::fail("file.unreadable", file.string() + " is not a file");
    // file_size runs only after the regular-file check. An error from either step becomes a
    // file.unreadable failure that names the path.
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return base::fail("file.unreadable", file.string() + ": " + error.message());
    if (size > maxBackupBytes)
        return base::fail("backup.tooLarge", file.string() + ": " + std::to_string(size) + " bytes");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::fail("file.unreadable", "cannot open " + file.string());
    // One byte more than its size, to notice a file that grew meanwhile.
    std::string bytes(size_t(size) + 1, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // gcount is the number of bytes that arrived. A 100-byte file that grew reads 101 bytes, one
    // that shrank to 90 reads 90, and either mismatch with 100 fails.
    bytes.resize(size_t(in.gcount()));
    if (bytes.size() != size)
        return base::fail("file.unreadable", file.string() + " changed while it was read");
    auto contents = decode(bytes);
    // The decode error keeps its code and gains the file path, so a caller can tell a too-large or
    // malformed backup from an unreadable file.
    if (!contents)
        return base::fail(contents.error().code, contents.error().message + ": " + file.string());
    return contents;
}

bool SettingsBackup::isSetting(std::string_view key)
{
    // A key listed in keptKeys, or starting with any reserved prefix, is not a setting. It is
    // never backed up, and a restore or reset leaves its stored value in place.
    if (std::ranges::find(keptKeys, key) != keptKeys.end())
        return false;
    return std::ranges::none_of(reservedPrefixes, [key](std::string_view prefix) { return key.starts_with(prefix); });
}

std::filesystem::path SettingsBackup::folder() const
{
    return m_platform.files.folder(platform::Files::Folder::applicationSupport) / settingsbackup_detail::folderName;
}

std::string SettingsBackup::domainName() const
{
    // A missing, non-string or empty bundle identifier falls back to the fixed domain name.
    auto identifier = m_platform.application.infoDictionaryValue("CFBundleIdentifier");
    if (identifier)
        if (auto text = identifier->as<std::string>(); text && !text->empty())
            return *text;
    return settingsbackup_detail::fallbackDomain;
}

base::Dictionary SettingsBackup::storedDomain() const
{
    // Returns the whole domain, kept and reserved keys included. currentSettings filters those
    // keys out, while stageRelaunch needs them to carry over.
    return m_platform.preferences.domain(domainName()).dictionaryRepresentation();
}

base::Dictionary SettingsBackup::currentSettings() const
{
    auto all = storedDomain();
    std::erase_if(all, [](const auto& entry) { return !isSetting(entry.first); });
    return all;
}

std::string SettingsBackup::idFor(base::Date date) const
{
    // Adding the local offset before gmtime_r yields local wall-clock parts: with an offset of
    // 10,800 s, a moment at 11:00:00 UTC gets the time part 140000. Two backups made within the
    // same second get the same id and file name, so the later one replaces the earlier.
    const auto shifted = date + std::chrono::seconds(m_platform.locale.secondsFromGMT(date));
    const std::time_t t = std::chrono::system_clock::to_time_t(shifted);
    std::tm parts {};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

std::optional<base::Date> SettingsBackup::dateOf(std::string_view id) const
{
    using namespace settingsbackup_detail;
    if (!matchesIdPattern(id))
        return std::nullopt;
    std::tm parts {};
    parts.tm_year = number(id.substr(0, 4)) - 1900;
    parts.tm_mon = number(id.substr(4, 2)) - 1;
    parts.tm_mday = number(id.substr(6, 2));
    parts.tm_hour = number(id.substr(9, 2));
    parts.tm_min = number(id.substr(11, 2));
    parts.tm_sec = number(id.substr(13, 2));
    std::tm normalized = parts;
    // timegm normalises the copy in place, so any field it had to roll over, such as second 60
    // becoming the next minute, shows up as a difference from parts.
    const std::time_t asUTC = timegm(&normalized);
    // A date that does not exist (month 13, 31 April, 25 o'clock) is no id.
    if (normalized.tm_year != parts.tm_year || normalized.tm_mon != parts.tm_mon || normalized.tm_mday != parts.tm_mday
        || normalized.tm_hour != parts.tm_hour || normalized.tm_min != parts.tm_min
        || normalized.tm_sec != parts.tm_sec)
        return std::nullopt;
    const auto wall = std::chrono::system_clock::from_time_t(asUTC);
    // The offset at the local time itself, found from a first guess.
    const auto guess = wall - std::chrono::seconds(m_platform.locale.secondsFromGMT(wall));
    // The wall time, read as UTC, is moved back by the local offset. Taking that offset at the
    // guess places it on the side of a daylight-saving change where the real instant lies. With
    // +10,800 s, the guess is three hours earlier, and its offset gives the result.
    return wall - std::chrono::seconds(m_platform.locale.secondsFromGMT(guess));
}

void SettingsBackup::daily()
{
    auto last = m_platform.defaults.object(lastBackupKey);
    // Absent or not a date: the distant past.
    const base::Date* date = last ? last->as<base::Date>() : nullptr;
    // A last backup exactly dailyInterval seconds ago or more recent means nothing is done. A
    // missing stamp, or one that is not a date, always lets a backup through.
    if (date && m_platform.clock.now() - *date <= base::seconds(dailyInterval))
        return;
    // An empty set of settings is never backed up. A failed make is ignored, and because the stamp
    // is set only on success, the next call tries again.
    if (currentSettings().empty())
        return;
    (void)make(dailyReason);
}

std::optional<std::string> SettingsBackup::make(const std::string& reason) { return make(reason, {}); }

std::optional<std::string> SettingsBackup::make(const std::string& reason, std::string_view spared)
{
    auto settings = currentSettings();
    settings[reasonKey] = reason;
    const auto now = m_platform.clock.now();
    const auto id = idFor(now);
    std::error_code ignored;
    // A failure to create the folder is ignored here, because the atomic write then fails and make
    // returns none.
    std::filesystem::create_directories(folder(), ignored);
    const auto file = folder() / (id + ".plist");
    if (!base::writeFileAtomically(file, base::toXmlPlist(settings)))
        return std::nullopt;
    // Stamped with the clock the ids come from, which on a Mac is the file
    // system's own.
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(now), ignored);
    // The stamp and the pruning follow only a successful write.
    m_platform.defaults.set(lastBackupKey, now);
    prune(id, spared);
    return id;
}

void SettingsBackup::prune(const std::string& made, std::string_view spared)
{
    const auto all = listed();
    // The backup just made is the newest whatever its file's time says (the
    // clock may have been set back since the others were made).
    std::set<std::string, std::less<>> kept {made};
    // The new id already counts toward keptBackups, and meeting it again in the list inserts
    // nothing. The loop therefore stops at keptBackups distinct ids whenever enough files exist.
    for (size_t i = 0; i < all.size() && kept.size() < keptBackups; ++i)
        kept.insert(all[i].item.id);
    // The spared id and the two safety backups are added beyond that limit, so up to three files
    // more than keptBackups can remain.
    if (!spared.empty())
        kept.insert(std::string(spared));
    // The newest of each kind of safety backup: the list is newest first.
    for (const char* safety : {beforeResetReason, beforeRestoreReason}) {
        auto newest = std::ranges::find_if(all, [safety](const Listed& entry) { return entry.item.reason == safety; });
        if (newest != all.end())
            kept.insert(newest->item.id);
    }
    std::error_code ignored;
    // Removal errors are ignored; a file that could not be deleted is simply met again by the next
    // prune.
    for (const auto& entry : all)
        if (!kept.contains(entry.item.id))
            std::filesystem::remove(folder() / (entry.item.id + ".plist"), ignored);
}

std::vector<SettingsBackup::Listed> SettingsBackup::listed() const
{
    std::vector<Listed> listed;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder(), error);
    if (error)
        return {};
    for (const auto& entry : entries) {
        const auto& path = entry.path();
        // Only .plist files whose stem is an id with a real date are listed. Anything else in the
        // folder is ignored and therefore never pruned.
        if (path.extension() != ".plist")
            continue;
        const auto id = path.stem().string();
        const auto date = dateOf(id);
        if (!date)
            continue;
        std::string reason = dailyReason;
        // Each file is read in full to learn its reason. An unreadable file, or one without a
        // string reason, is listed with the daily reason.
        if (auto contents = read(path); contents && contents->reason)
            reason = std::move(*contents->reason);
        listed.push_back({{id, *date, std::move(reason)}, settingsbackup_detail::modificationTime(entry, *date)});
    }
    // Newest modification time comes first, so a file whose time was changed sorts by that time
    // rather than by its id. Equal times fall back to the id, larger first.
    std::ranges::sort(listed, [](const Listed& a, const Listed& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.item.id > b.item.id;
    });
    return listed;
}

std::vector<SettingsBackup::Item> SettingsBackup::list() const
{
    std::vector<Item> items;
    for (auto& entry : listed()) {
        // The reason comes from a file: the support snapshot and the
        // diagnostics package encode it as JSON, which takes UTF-8 only.
        entry.item.reason = base::cappedText(L(base::validUTF8(entry.item.reason)), maxReasonBytes);
        items.push_back(std::move(entry.item));
    }
    return items;
}

base::Result<void> SettingsBackup::stageRestore(const std::string& id)
{
    // An id must have the backup form before any path is built from it, so a name containing
    // slashes never reaches the file system.
    if (!settingsbackup_detail::matchesIdPattern(id))
        return base::fail(noSuchFile, "no backup " + id);
    auto contents = read(folder() / (id + ".plist"));
    if (!contents)
        return base::fail(noSuchFile, "backup " + id + " cannot be restored: " + contents.error().message);
    // Without the safety backup the settings replaced now could never come
    // back; the backup being restored is not pruned to make room for it.
    if (!make(beforeRestoreReason, id))
        return base::fail(safetyBackupFailed, "the current settings could not be backed up");
    // If the safety backup succeeds and staging then fails, the safety file stays in the folder.
    return stageRelaunch(contents->settings);
}

base::Result<void> SettingsBackup::stageRelaunch(const base::Dictionary& settings)
{
    auto merged = storedDomain();
    // Every stored setting is dropped first and the given ones are laid over the rest. Settings
    // absent from the dictionary therefore lose their values, while kept and reserved keys
    // survive.
    std::erase_if(merged, [](const auto& entry) { return isSetting(entry.first); });
    for (const auto& [key, value] : settings)
        merged[key] = value;

    const auto handOff
        = m_platform.files.folder(platform::Files::Folder::temporary) / ("irvo-settings-" + base::uuidString());
    std::error_code error;
    std::filesystem::create_directories(handOff, error);
    if (error)
        return base::fail("file.createFolder", handOff.string() + ": " + error.message());
    const auto file = handOff / "settings.plist";
    if (!base::writeFileAtomically(file, base::toXmlPlist(merged)))
        return base::fail(writeUnknown, "cannot write " + file.string());

    // The script receives its tag, this process's id, the domain, the staged file, the bundle path
    // and the staging folder. Starting it does not stop the app; callers do that through
    // terminate.
    const auto pid = m_platform.workspace.currentApplication().processIdentifier;
    return m_platform.shell.startScript(
        std::string(script),
        {"irvo-settings", std::to_string(pid), domainName(), file.string(), m_platform.application.bundlePath(),
         handOff.string()});
}

base::Result<void> SettingsBackup::stageReset()
{
    // Without the backup the settings reset now could never come back.
    if (!make(beforeResetReason))
        return base::fail(safetyBackupFailed, "the current settings could not be backed up");
    // Passing an empty dictionary leaves the merged domain with only non-setting keys, which is
    // what clears every setting.
    return stageRelaunch({});
}

void SettingsBackup::terminate() { m_platform.application.terminate(); }

base::Result<void> SettingsBackup::restoreAndRelaunch(const std::string& id)
{
    auto staged = stageRestore(id);
    // The app quits only when staging succeeded. On failure the error is returned and the app
    // keeps running.
    if (staged)
        terminate();
    return staged;
}

base::Result<void> SettingsBackup::relaunch(const base::Dictionary& settings)
{
    // Unlike stageRestore and stageReset, this makes no safety backup before staging.
    auto staged = stageRelaunch(settings);
    if (staged)
        terminate();
    return staged;
}

} // namespace irvo
