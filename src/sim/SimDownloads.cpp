/*
 * Simulates browser downloads, AirDrop receipts and plain copies into a folder on disk. Each
 * download in progress is tracked by name with its browser, total size and bytes done, and its
 * partial file grows by resizing. A Safari download is a ".download" folder holding the data file
 * and an Info.plist of progress, and the other browsers use one suffixed file. Finishing sizes the
 * file to its total, sets the quarantine attribute and moves it to its final name. Each call that
 * reaches the disk then drains the file-event source.
 */
#include "sim/SimDownloads.h"

#include "base/Plist.h"
#include "base/Text.h"
#include "sim/SimExtendedAttributes.h"
#include "sim/SimFileEvents.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace irvo::sim {

namespace sim_downloads_detail {
    // Opening in append mode creates a missing file without emptying an existing one. resize_file
    // then sets its length, zero-filling when it grows; negative sizes become 0.
    bool sized(const std::filesystem::path& file, int64_t bytes)
    {
        {
            std::ofstream touch(file, std::ios::app);
            if (!touch)
                return false;
        }
        std::error_code error;
        std::filesystem::resize_file(file, uintmax_t(std::max<int64_t>(bytes, 0)), error);
        return !error;
    }

    int64_t sizeOf(const std::filesystem::path& file)
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        // A missing or unreadable file counts as 0 bytes.
        return error ? 0 : int64_t(size);
    }
}

SimDownloads::SimDownloads(
    std::filesystem::path folder, SimExtendedAttributes& attributes, SimFileEvents& events, base::Clock& clock)
    : m_folder(std::move(folder))
    , m_attributes(attributes)
    , m_events(events)
    , m_clock(clock)
{
}

bool SimDownloads::isFileName(const std::string& name)
{
    // Only a single entry inside the folder is allowed: no empty name, "." or "..", slash or NUL.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::filesystem::path SimDownloads::partial(const std::string& name, Browser browser) const
{
    switch (browser) {
    case Browser::safari:
        return m_folder / (name + ".download");
    case Browser::chrome:
        return m_folder / (name + ".crdownload");
    case Browser::firefox:
        return m_folder / (name + ".part");
    }
    return m_folder / name;
}

const char* SimDownloads::agent(Browser browser)
{
    switch (browser) {
    case Browser::safari:
        return "Safari";
    case Browser::chrome:
        return "Chrome";
    case Browser::firefox:
        return "Firefox";
    }
    return "Safari";
}

std::string SimDownloads::quarantine(const std::string& agent) const
{
    char stamp[32];
    // The current time in whole seconds as at least eight lower-case hex digits: 255 seconds gives
    // "000000ff".
    std::snprintf(
        stamp, sizeof stamp, "%08llx",
        static_cast<unsigned long long>(base::toSeconds(m_clock.now().time_since_epoch())));
    // A fresh UUID ends the value, so no two receipts match.
    return std::string("0083;") + stamp + ";" + agent + ";" + base::uuidString();
}

void SimDownloads::changed() { m_events.drain(); }

// The plist is always written in the Safari bundle, so this suits only Safari downloads.
bool SimDownloads::writeProgress(const std::string& name, const Download& download)
{
    base::Dictionary info {
        {"DownloadEntryProgressTotalToLoad", base::Value(download.total)},
        {"DownloadEntryProgressBytesSoFar", base::Value(download.done)},
        {"DownloadEntryURL", base::Value("https://example.com/" + name)},
    };
    return base::writeFileAtomically(partial(name, Browser::safari) / "Info.plist", base::toXmlPlist(base::Value(info)))
        .has_value();
}

bool SimDownloads::writeProgressList(const std::string& name, const std::string& bytes)
{
    if (!isFileName(name))
        return false;
    // The caller's bytes are written as they are, whether or not a download with that name is
    // tracked. Events are drained even when the write fails.
    const bool ok = base::writeFileAtomically(partial(name, Browser::safari) / "Info.plist", bytes).has_value();
    changed();
    return ok;
}

bool SimDownloads::startDownload(const std::string& name, int64_t total, Browser browser)
{
    // A negative total is rejected. Only a successful start is tracked, and restarting a name
    // replaces its record and resizes its partial file to 0.
    if (!isFileName(name) || total < 0)
        return false;
    Download download {browser, total, 0};
    bool ok = false;
    if (browser == Browser::safari) {
        std::error_code error;
        std::filesystem::create_directories(partial(name, browser), error);
        ok = !error && sim_downloads_detail::sized(partial(name, browser) / name, 0) && writeProgress(name, download);
    } else {
        ok = sim_downloads_detail::sized(partial(name, browser), 0);
    }
    if (ok)
        m_downloads[name] = download;
    changed();
    return ok;
}

bool SimDownloads::progress(const std::string& name, int64_t bytes)
{
    auto it = m_downloads.find(name);
    if (it == m_downloads.end())
        return false;
    auto& download = it->second;
    // Bytes are clamped into 0…total: 150 of a 100-byte download gives 100.
    download.done = std::clamp<int64_t>(bytes, 0, download.total);
    bool ok = false;
    if (download.browser == Browser::safari)
        ok = sim_downloads_detail::sized(partial(name, download.browser) / name, download.done)
            && writeProgress(name, download);
    else
        ok = sim_downloads_detail::sized(partial(name, download.browser), download.done);
    changed();
    return ok;
}

bool SimDownloads::setPercent(const std::string& name, int percent)
{
    auto it = m_downloads.find(name);
    // Integer arithmetic truncates: a total of 1000 at 33 percent gives 330 bytes.
    return it != m_downloads.end() && progress(name, it->second.total * std::clamp(percent, 0, 100) / 100);
}

bool SimDownloads::finishDownload(const std::string& name)
{
    auto it = m_downloads.find(name);
    if (it == m_downloads.end())
        return false;
    // The record is copied and erased before any file work, so a failed finish still forgets the
    // download.
    const Download download = it->second;
    m_downloads.erase(it);
    const auto from = download.browser == Browser::safari ? partial(name, download.browser) / name
                                                          : partial(name, download.browser);
    // The steps short-circuit: a failed resize skips the attribute and the move.
    bool ok = sim_downloads_detail::sized(from, download.total)
        && m_attributes.set(from, quarantineAttribute, quarantine(agent(download.browser)))
        && m_attributes.move(from, m_folder / name);
    // The emptied Safari bundle, with its Info.plist, goes after the move.
    if (download.browser == Browser::safari)
        m_attributes.remove(partial(name, download.browser));
    changed();
    return ok;
}

bool SimDownloads::cancelDownload(const std::string& name)
{
    auto it = m_downloads.find(name);
    if (it == m_downloads.end())
        return false;
    // Removes the whole partial: Safari's bundle or the other browsers' file.
    m_attributes.remove(partial(name, it->second.browser));
    m_downloads.erase(it);
    changed();
    return true;
}

bool SimDownloads::startAirDrop(const std::string& name, int64_t bytes)
{
    if (!isFileName(name))
        return false;
    const auto file = m_folder / name;
    // An AirDrop file appears at its final name, full size and quarantined at once, and is never
    // tracked as a download.
    const bool ok = sim_downloads_detail::sized(file, bytes)
        && m_attributes.set(file, quarantineAttribute, quarantine(airDropAgent));
    changed();
    return ok;
}

bool SimDownloads::growAirDrop(const std::string& name, int64_t bytes)
{
    const auto file = m_folder / name;
    std::error_code error;
    if (!isFileName(name) || !std::filesystem::is_regular_file(file, error))
        return false;
    // The file grows by `bytes` (negatives add nothing); it must already be a regular file.
    const bool ok = sim_downloads_detail::sized(file, sim_downloads_detail::sizeOf(file) + std::max<int64_t>(bytes, 0));
    changed();
    return ok;
}

bool SimDownloads::copyIn(const std::string& name, int64_t bytes)
{
    if (!isFileName(name))
        return false;
    // A plain copy gets no quarantine attribute.
    const bool ok = sim_downloads_detail::sized(m_folder / name, bytes);
    changed();
    return ok;
}

bool SimDownloads::remove(const std::string& name)
{
    if (!isFileName(name))
        return false;
    std::error_code error;
    // The result is whether the entry existed before removal, not whether removal worked.
    const bool existed = std::filesystem::exists(m_folder / name, error);
    m_attributes.remove(m_folder / name);
    changed();
    return existed;
}

} // namespace irvo::sim
