/*
 * Turns listings of the Downloads folder into a current in-progress item and reports of finished
 * files. The constructor records every visible name as known and starts a file-event stream whose
 * batches each call scan(). scan() compares the listing with m_known and m_growing, takes
 * partial-download names as the current item, and reports a quarantined new file once two scans in
 * a row see the same size above zero. keepRescanning() keeps a repeating timer only while an item
 * is active or a file is growing. After each callback the weak m_alive handle and m_stopped are
 * checked again, since a callback may end or stop the watcher.
 */
#include "island/DownloadsWatcher.h"

#include "base/FileURL.h"
#include "base/Plist.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileEvents.h"
#include "platform/Files.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace irvo {

namespace downloads_watcher_detail {
    // The partial-download extension of a name ("report.pdf.download" →
    // "download"), compared exactly; none for other names.
    std::optional<std::string> partialExtension(const std::filesystem::path& name)
    {
        const std::string extension = name.extension().string();
        // extension() keeps the dot, so ".download" is tested as "download"; a name with no
        // extension or only a dot gives none.
        if (extension.size() < 2)
            return std::nullopt;
        for (const char* partial : DownloadsWatcher::partialExtensions)
            if (extension.substr(1) == partial)
                return std::string(partial);
        return std::nullopt;
    }

    std::optional<double> number(const base::Value& value)
    {
        if (const auto* i = value.as<int64_t>())
            return double(*i);
        // Non-finite floating values give none, so an infinite or NaN count never reaches the
        // division.
        if (const auto* d = value.as<double>(); d && std::isfinite(*d))
            return *d;
        return std::nullopt;
    }

    // At most `limit` bytes of a regular file; none when it is larger or unreadable.
    std::optional<std::string> readSmall(const std::filesystem::path& file, std::uintmax_t limit)
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        // One byte past the limit tells a file that grew since it was looked at.
        std::string bytes(size_t(limit) + 1, '\0');
        in.read(bytes.data(), std::streamsize(bytes.size()));
        const auto got = size_t(in.gcount());
        // A count above the limit means the file holds more than limit bytes.
        if (got > limit || in.bad())
            return std::nullopt;
        bytes.resize(got);
        return bytes;
    }
}

DownloadsWatcher::DownloadsWatcher(platform::Platform& platform)
    : m_platform(platform)
    , m_folder(platform.files.folder(platform::Files::Folder::downloads))
{
    if (auto entries = list())
        for (const auto& entry : *entries)
            m_known.insert(entry.name);
    start();
}

DownloadsWatcher::~DownloadsWatcher() { stop(); }

void DownloadsWatcher::stop()
{
    // Set first so a callback already queued on the loop sees it and does nothing.
    m_stopped = true;
    m_timer.invalidate();
    if (m_stream)
        m_stream->stop();
    m_stream.reset();
}

void DownloadsWatcher::start()
{
    // Every batch means "look again", whatever it names.
    m_stream = m_platform.fileEvents.watch(
        m_folder, latency, [this, alive = std::weak_ptr<bool>(m_alive)](const std::vector<std::filesystem::path>&) {
            if (!alive.expired() && !m_stopped)
                scan();
        });
}

std::optional<std::vector<DownloadsWatcher::Entry>> DownloadsWatcher::list() const
{
    std::vector<Entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(m_folder, error);
    if (error)
        return std::nullopt;
    // increment(error) is used instead of ++ so a failure part way through is reported through
    // error rather than thrown.
    for (std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return std::nullopt;
        std::string name = it->path().filename().string();
        if (name.starts_with('.'))
            continue;
        std::error_code sizeError;
        // Entries that are not regular files, or whose size cannot be read, get size 0, which scan
        // never treats as finished.
        const auto size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        entries.push_back({std::move(name), it->path(), sizeError ? 0 : size});
    }
    if (error)
        return std::nullopt;
    // The same order every time: the last of several partial files wins.
    std::ranges::sort(entries, {}, &Entry::name);
    return entries;
}

void DownloadsWatcher::scan()
{
    namespace detail = downloads_watcher_detail;
    // A callback may end the watcher's owner, and the watcher with it.
    const auto alive = std::weak_ptr<bool>(m_alive);
    auto entries = list();
    if (!entries) {
        // A listing that failed says nothing about the files: forgetting
        // them would report every old download again once it works.
        keepRescanning(true);
        return;
    }
    std::optional<Item> current;
    std::set<std::string> names;
    for (const auto& entry : *entries) {
        names.insert(entry.name);
        if (auto extension = detail::partialExtension(entry.name)) {
            const auto finalPath = m_folder / entry.path.stem();
            // Name and URL are those of the finished file, e.g. "report.pdf.download" gives
            // "report.pdf"; partial files never enter m_known or m_growing, only the names set.
            current
                = Item {entry.path.stem().string(), base::fileURLString(finalPath), false, safariFraction(entry.path)};
            continue;
        }
        if (m_known.contains(entry.name))
            continue;
        const auto agent = quarantineAgent(m_platform.extendedAttributes, entry.path);
        if (!agent) {
            m_known.insert(entry.name); // not from outside
            continue;
        }
        const bool airdrop = *agent == airDropAgent;
        const std::string url = base::fileURLString(entry.path);
        if (auto grown = m_growing.find(entry.name);
            grown != m_growing.end() && entry.size > 0 && entry.size == grown->second) {
            m_growing.erase(grown);
            m_known.insert(entry.name);
            if (onFinished)
                onFinished(url, airdrop);
            if (alive.expired() || m_stopped)
                return;
            continue;
        }
        // A new or still-changing file is remembered with its size; only airdrop arrivals become
        // the current item, and a later one in sorted order replaces an earlier one.
        m_growing[entry.name] = entry.size;
        if (airdrop)
            current = Item {entry.name, url, true, std::nullopt};
    }
    // Names no longer in the folder are forgotten, so a file that reappears under the same name is
    // judged afresh.
    std::erase_if(m_known, [&](const std::string& name) { return !names.contains(name); });
    std::erase_if(m_growing, [&](const auto& grown) { return !names.contains(grown.first); });

    if (current != m_active) {
        m_active = current;
        if (onActive)
            onActive(m_active);
        if (alive.expired() || m_stopped)
            return;
    }
    // Keeps rescanning while something is in progress, so growth is seen even between file events.
    keepRescanning(current || !m_growing.empty());
}

void DownloadsWatcher::keepRescanning(bool needed)
{
    if (!needed || m_stopped) {
        m_timer.invalidate();
        return;
    }
    // A running timer is kept rather than rescheduled, so each scan does not reset the 0.5 s
    // rhythm.
    if (m_timer.isValid())
        return;
    m_timer = base::Timer::schedule(
        m_platform.mainLoop, base::seconds(rescanInterval), true, [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (!alive.expired() && !m_stopped)
                scan();
        });
}

std::optional<double> DownloadsWatcher::safariFraction(const std::filesystem::path& entry)
{
    namespace detail = downloads_watcher_detail;
    if (entry.extension() != ".download")
        return std::nullopt;
    // The list is the browser's, read on every rescan: only a small one is parsed.
    auto bytes = detail::readSmall(entry / progressList, maxProgressList);
    if (!bytes)
        return std::nullopt;
    auto parsed = base::parsePlist(*bytes);
    if (!parsed)
        return std::nullopt;
    const auto* info = parsed->as<base::Dictionary>();
    if (!info)
        return std::nullopt;
    auto total = info->find(totalKey);
    auto done = info->find(bytesKey);
    if (total == info->end() || done == info->end())
        return std::nullopt;
    const auto totalBytes = detail::number(total->second);
    const auto doneBytes = detail::number(done->second);
    if (!totalBytes || !doneBytes || *totalBytes <= 0)
        return std::nullopt;
    // Clamped, so e.g. 600 bytes done of 500 gives 1.0.
    return std::clamp(*doneBytes / *totalBytes, 0.0, 1.0);
}

std::optional<std::string>
DownloadsWatcher::quarantineAgent(platform::ExtendedAttributes& attributes, const std::filesystem::path& file)
{
    const long size = attributes.size(file, quarantineAttribute);
    // A size of zero or below, meaning no attribute or a failed query, gives none.
    if (size <= 0)
        return std::nullopt;
    std::vector<std::byte> buffer(static_cast<size_t>(size));
    // A read that returns another length than the size just reported gives none.
    if (attributes.read(file, quarantineAttribute, buffer) != size)
        return std::nullopt;
    // flags;time stamp;agent;identifier, empty pieces dropped.
    const std::string value(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    std::vector<std::string> pieces;
    // The bound is inclusive so a last piece without a trailing semicolon is still taken; a
    // missing semicolon caps end at the string's size. Since empty pieces are dropped, "f;;t;a;id"
    // still gives the agent "a".
    for (size_t at = 0; at <= value.size();) {
        const size_t end = std::min(value.find(';', at), value.size());
        if (end > at)
            pieces.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    // Fewer than three pieces means there is no agent field.
    if (pieces.size() <= 2)
        return std::nullopt;
    return pieces[2];
}

} // namespace irvo
