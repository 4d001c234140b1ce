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

namespace irvo {

namespace settingsbackup_detail {

    constexpr const char* folderName = "Ayar Yedekleri";
    constexpr const char* fallbackDomain = "app.irvo.mac";

    // "^\d{8}-\d{6}$" with ASCII digits only.
    bool matchesIdPattern(std::string_view id)
    {
        if (id.size() != 15 || id[8] != '-')
            return false;
        for (size_t i = 0; i < id.size(); ++i)
            if (i != 8 && (id[i] < '0' || id[i] > '9'))
                return false;
        return true;
    }

    int number(std::string_view digits)
    {
        int value = 0;
        for (char c : digits)
            value = value * 10 + (c - '0');
        return value;
    }

    base::Date modificationTime(const std::filesystem::directory_entry& entry, base::Date fallback)
    {
        std::error_code error;
        const auto time = entry.last_write_time(error);
        if (error)
            return fallback;
        return std::chrono::time_point_cast<base::Date::duration>(std::chrono::file_clock::to_sys(time));
    }

} // namespace settingsbackup_detail

SettingsBackup::SettingsBackup(platform::Platform& platform)
    : m_platform(platform)
{
}

bool SettingsBackup::isSetting(std::string_view key)
{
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
    auto identifier = m_platform.application.infoDictionaryValue("CFBundleIdentifier");
    if (identifier)
        if (auto text = identifier->as<std::string>(); text && !text->empty())
            return *text;
    return settingsbackup_detail::fallbackDomain;
}

base::Dictionary SettingsBackup::storedDomain() const
{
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
    const std::time_t asUTC = timegm(&normalized);
    // A date that does not exist (month 13, 31 April, 25 o'clock) is no id.
    if (normalized.tm_year != parts.tm_year || normalized.tm_mon != parts.tm_mon || normalized.tm_mday != parts.tm_mday
        || normalized.tm_hour != parts.tm_hour || normalized.tm_min != parts.tm_min
        || normalized.tm_sec != parts.tm_sec)
        return std::nullopt;
    const auto wall = std::chrono::system_clock::from_time_t(asUTC);
    // The offset at the local time itself, found from a first guess.
    const auto guess = wall - std::chrono::seconds(m_platform.locale.secondsFromGMT(wall));
    return wall - std::chrono::seconds(m_platform.locale.secondsFromGMT(guess));
}

void SettingsBackup::daily()
{
    auto last = m_platform.defaults.object(lastBackupKey);
    // Absent or not a date: the distant past.
    const base::Date* date = last ? last->as<base::Date>() : nullptr;
    if (date && m_platform.clock.now() - *date <= base::seconds(dailyInterval))
        return;
    if (currentSettings().empty())
        return;
    (void)make(dailyReason);
}

std::optional<std::string> SettingsBackup::make(const std::string& reason)
{
    auto settings = currentSettings();
    settings[reasonKey] = reason;
    const auto now = m_platform.clock.now();
    const auto id = idFor(now);
    std::error_code ignored;
    std::filesystem::create_directories(folder(), ignored);
    const auto file = folder() / (id + ".plist");
    if (!base::writeFileAtomically(file, base::toXmlPlist(settings)))
        return std::nullopt;
    // Stamped with the clock the ids come from, which on a Mac is the file
    // system's own.
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(now), ignored);
    m_platform.defaults.set(lastBackupKey, now);
    auto items = list();
    for (size_t i = keptBackups; i < items.size(); ++i)
        std::filesystem::remove(folder() / (items[i].id + ".plist"), ignored);
    return id;
}

std::vector<SettingsBackup::Item> SettingsBackup::list() const
{
    struct Listed {
        Item item;
        base::Date modified;
    };
    std::vector<Listed> listed;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder(), error);
    if (error)
        return {};
    for (const auto& entry : entries) {
        const auto& path = entry.path();
        if (path.extension() != ".plist")
            continue;
        const auto id = path.stem().string();
        const auto date = dateOf(id);
        if (!date)
            continue;
        std::string reason = dailyReason;
        if (auto contents = base::readPlistFile(path))
            if (auto dictionary = contents->as<base::Dictionary>())
                if (auto it = dictionary->find(reasonKey); it != dictionary->end())
                    if (auto text = it->second.as<std::string>())
                        reason = *text;
        listed.push_back({{id, *date, L(reason)}, settingsbackup_detail::modificationTime(entry, *date)});
    }
    std::ranges::sort(listed, [](const Listed& a, const Listed& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.item.id > b.item.id;
    });
    std::vector<Item> items;
    items.reserve(listed.size());
    for (auto& entry : listed)
        items.push_back(std::move(entry.item));
    return items;
}

base::Result<void> SettingsBackup::stageRestore(const std::string& id)
{
    if (!settingsbackup_detail::matchesIdPattern(id))
        return base::fail(noSuchFile, "no backup " + id);
    auto contents = base::readPlistFile(folder() / (id + ".plist"));
    const auto* dictionary = contents ? contents->as<base::Dictionary>() : nullptr;
    if (!dictionary)
        return base::fail(noSuchFile, "no readable backup " + id);
    auto settings = *dictionary;
    settings.erase(reasonKey);
    // Without the safety backup the settings replaced now could never come back.
    if (!make(beforeRestoreReason))
        return base::fail(safetyBackupFailed, "the current settings could not be backed up");
    std::erase_if(settings, [](const auto& entry) { return !isSetting(entry.first); });
    return stageRelaunch(settings);
}

base::Result<void> SettingsBackup::stageRelaunch(const base::Dictionary& settings)
{
    auto merged = storedDomain();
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
    return stageRelaunch({});
}

void SettingsBackup::terminate() { m_platform.application.terminate(); }

base::Result<void> SettingsBackup::restoreAndRelaunch(const std::string& id)
{
    auto staged = stageRestore(id);
    if (staged)
        terminate();
    return staged;
}

base::Result<void> SettingsBackup::relaunch(const base::Dictionary& settings)
{
    auto staged = stageRelaunch(settings);
    if (staged)
        terminate();
    return staged;
}

} // namespace irvo
