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

    // libplist builds a node for every value and walks nesting by recursion,
    // and a binary list may name one object from many places: a small file
    // can stand for a tree too deep for the stack or too large for memory.
    // The shape is bounded first, without recursion, and refused past the
    // limits.
    base::Result<void> tooLarge(size_t values)
    {
        return base::fail("backup.tooLarge", "more than " + std::to_string(values) + " values in the property list");
    }

    base::Result<void> tooDeep(size_t depth)
    {
        return base::fail(
            "backup.tooDeep", "the property list is nested deeper than " + std::to_string(depth) + " levels");
    }

    base::Result<void> malformed(std::string_view why)
    {
        return base::fail("backup.malformed", "the property list is malformed: " + std::string(why));
    }

    // XML: every value libplist builds starts at a "<" of the text, and
    // every array or dictionary at a "<array" or "<dict". Counting those
    // bounds the values and the nesting whatever markup stands around them
    // (quotes, comments, declarations), so no text that libplist reads
    // differently from a tokenizer here can slip a deeper tree past it.
    base::Result<void> checkXmlShape(std::string_view text, size_t maxContainers, size_t maxValues)
    {
        size_t values = 0;
        size_t containers = 0;
        for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
            if (++values > maxValues)
                return tooLarge(maxValues);
            const auto rest = text.substr(at + 1);
            if ((rest.starts_with("array") || rest.starts_with("dict")) && ++containers > maxContainers)
                return base::fail(
                    "backup.tooLarge",
                    "more than " + std::to_string(maxContainers) + " arrays and dictionaries in the property list");
        }
        return {};
    }

    // Levels below `value`; a parsed list is at most 257 levels deep.
    size_t depthOf(const base::Value& value)
    {
        size_t below = 0;
        if (const auto* array = value.as<base::Array>())
            for (const auto& item : *array)
                below = std::max(below, 1 + depthOf(item));
        else if (const auto* dictionary = value.as<base::Dictionary>())
            for (const auto& [key, item] : *dictionary)
                below = std::max(below, 1 + depthOf(item));
        return below;
    }

    uint64_t bigEndian(const unsigned char* p, size_t size)
    {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    // Binary: the objects that arrays, sets and dictionaries refer to are
    // walked from the top object with an explicit stack, counting the values
    // of the tree they stand for (each object once per reference) and its
    // depth; a reference back into the path is a cycle.
    base::Result<void> checkBinaryShape(std::string_view bytes, size_t maxDepth, size_t maxValues)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t size = bytes.size();
        if (size < 8 + 32)
            return malformed("too short");
        const unsigned char* trailer = b + size - 32;
        const size_t offsetSize = trailer[6];
        const size_t refSize = trailer[7];
        const uint64_t count = bigEndian(trailer + 8, 8);
        const uint64_t top = bigEndian(trailer + 16, 8);
        const uint64_t table = bigEndian(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || table < 8 || table > size - 32)
            return malformed("a bad trailer");
        if (count == 0 || count > (size - 32 - table) / offsetSize || top >= count)
            return malformed("a bad object table");
        if (count > maxValues)
            return tooLarge(maxValues);

        // An object's references: where they start and how many there are.
        struct Refs {
            uint64_t start = 0;
            uint64_t count = 0;
        };
        auto refsOf = [&](uint64_t object) -> std::optional<Refs> {
            const uint64_t at = bigEndian(b + table + object * offsetSize, offsetSize);
            if (at < 8 || at >= table)
                return std::nullopt;
            const unsigned kind = b[at] >> 4;
            if (kind != 0xA && kind != 0xC && kind != 0xD)
                return Refs {};
            uint64_t n = b[at] & 0xF;
            uint64_t start = at + 1;
            if (n == 0xF) {
                if (start >= table || (b[start] >> 4) != 0x1 || (b[start] & 0xF) > 3)
                    return std::nullopt;
                const size_t intSize = size_t(1) << (b[start] & 0xF);
                if (start + 1 + intSize > table)
                    return std::nullopt;
                n = bigEndian(b + start + 1, intSize);
                start += 1 + intSize;
            }
            if (kind == 0xD) {
                if (n > UINT64_MAX / 2)
                    return std::nullopt;
                n *= 2; // keys, then values
            }
            if (n > (table - start) / refSize)
                return std::nullopt;
            return Refs {start, n};
        };

        enum class State : uint8_t { unseen, open, done };
        std::vector<State> state(count, State::unseen);
        std::vector<uint32_t> values(count, 0); // of the tree under the object, itself included
        std::vector<uint16_t> height(count, 0); // levels under the object, itself included
        struct Frame {
            uint64_t object;
            Refs refs;
            uint64_t next = 0;
        };
        std::vector<Frame> path;
        auto enter = [&](uint64_t object) -> base::Result<void> {
            auto refs = refsOf(object);
            if (!refs)
                return malformed("a bad object");
            if (path.size() + 1 > maxDepth + 1)
                return tooDeep(maxDepth);
            state[object] = State::open;
            values[object] = 1;
            height[object] = 1;
            path.push_back({object, *refs});
            return {};
        };
        // Adds a finished child to its parent, the frame on top of the path.
        auto account = [&](uint64_t child) -> base::Result<void> {
            const uint64_t parent = path.back().object;
            values[parent] = uint32_t(std::min<uint64_t>(uint64_t(values[parent]) + values[child], maxValues + 1));
            if (values[parent] > maxValues)
                return tooLarge(maxValues);
            height[parent] = std::max<uint16_t>(height[parent], uint16_t(height[child] + 1));
            if (path.size() - 1 + height[parent] > maxDepth + 1)
                return tooDeep(maxDepth);
            return {};
        };
        if (auto entered = enter(top); !entered)
            return entered;
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.next == frame.refs.count) {
                const uint64_t object = frame.object;
                path.pop_back();
                state[object] = State::done;
                if (!path.empty())
                    if (auto added = account(object); !added)
                        return added;
                continue;
            }
            const uint64_t child = bigEndian(b + frame.refs.start + frame.next * refSize, refSize);
            ++frame.next;
            if (child >= count)
                return malformed("a reference to no object");
            if (state[child] == State::open)
                return malformed("a cycle of references");
            if (state[child] == State::done) {
                if (auto added = account(child); !added)
                    return added;
                continue;
            }
            if (auto entered = enter(child); !entered)
                return entered;
        }
        return {};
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

base::Result<SettingsBackup::Contents> SettingsBackup::decode(std::string_view bytes)
{
    using namespace settingsbackup_detail;
    if (bytes.size() > maxBackupBytes)
        return base::fail("backup.tooLarge", std::to_string(bytes.size()) + " bytes, more than a backup may hold");
    auto shape = bytes.starts_with("bplist") ? checkBinaryShape(bytes, maxBackupDepth, maxBackupValues)
                                             : checkXmlShape(bytes, maxBackupContainers, maxBackupValues);
    if (!shape)
        return std::unexpected(shape.error());
    auto value = base::parsePlist(bytes);
    if (!value)
        return std::unexpected(value.error());
    if (depthOf(*value) > maxBackupDepth)
        return std::unexpected(tooDeep(maxBackupDepth).error());
    if (!value->is<base::Dictionary>())
        return base::fail("backup.notDictionary", "the property list is not a dictionary");
    Contents contents;
    contents.settings = std::get<base::Dictionary>(std::move(value->v));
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
    bytes.resize(size_t(in.gcount()));
    if (bytes.size() != size)
        return base::fail("file.unreadable", file.string() + " changed while it was read");
    auto contents = decode(bytes);
    if (!contents)
        return base::fail(contents.error().code, contents.error().message + ": " + file.string());
    return contents;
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

std::optional<std::string> SettingsBackup::make(const std::string& reason) { return make(reason, {}); }

std::optional<std::string> SettingsBackup::make(const std::string& reason, std::string_view spared)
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
    prune(id, spared);
    return id;
}

void SettingsBackup::prune(const std::string& made, std::string_view spared)
{
    const auto all = listed();
    // The backup just made is the newest whatever its file's time says (the
    // clock may have been set back since the others were made).
    std::set<std::string, std::less<>> kept {made};
    for (size_t i = 0; i < all.size() && kept.size() < keptBackups; ++i)
        kept.insert(all[i].item.id);
    if (!spared.empty())
        kept.insert(std::string(spared));
    // The newest of each kind of safety backup: the list is newest first.
    for (const char* safety : {beforeResetReason, beforeRestoreReason}) {
        auto newest = std::ranges::find_if(all, [safety](const Listed& entry) { return entry.item.reason == safety; });
        if (newest != all.end())
            kept.insert(newest->item.id);
    }
    std::error_code ignored;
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
        if (path.extension() != ".plist")
            continue;
        const auto id = path.stem().string();
        const auto date = dateOf(id);
        if (!date)
            continue;
        std::string reason = dailyReason;
        if (auto contents = read(path); contents && contents->reason)
            reason = std::move(*contents->reason);
        listed.push_back({{id, *date, std::move(reason)}, settingsbackup_detail::modificationTime(entry, *date)});
    }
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
    if (!settingsbackup_detail::matchesIdPattern(id))
        return base::fail(noSuchFile, "no backup " + id);
    auto contents = read(folder() / (id + ".plist"));
    if (!contents)
        return base::fail(noSuchFile, "backup " + id + " cannot be restored: " + contents.error().message);
    // Without the safety backup the settings replaced now could never come
    // back; the backup being restored is not pruned to make room for it.
    if (!make(beforeRestoreReason, id))
        return base::fail(safetyBackupFailed, "the current settings could not be backed up");
    return stageRelaunch(contents->settings);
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
