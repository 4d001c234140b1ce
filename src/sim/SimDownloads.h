#pragma once

#include "base/Clock.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace irvo::sim {

class SimExtendedAttributes;
class SimFileEvents;

// Files arriving in the simulated Downloads folder the way browsers and
// AirDrop bring them, as real files: a browser keeps a partial entry while
// it downloads and renames it to the final name with a quarantine attribute
// naming itself; AirDrop writes the final name at once, quarantined by
// "sharingd", and lets it grow. Every change is followed by a drain of the
// file events, so a watcher hears of it without a reader thread. Sizes are
// made with sparse files. Main thread.
class SimDownloads {
public:
    // The partial entry: Safari's "NAME.download" bundle with its progress in
    // "Info.plist", Chrome's "NAME.crdownload", Firefox's "NAME.part".
    enum class Browser { safari, chrome, firefox };
    static constexpr const char* quarantineAttribute = "com.apple.quarantine";
    static constexpr const char* airDropAgent = "sharingd";

    SimDownloads(
        std::filesystem::path folder, SimExtendedAttributes& attributes, SimFileEvents& events, base::Clock& clock);

    const std::filesystem::path& folder() const { return m_folder; }
    std::filesystem::path partial(const std::string& name, Browser browser) const;
    static const char* agent(Browser browser);
    // A quarantine value: flags, time stamp, agent, identifier.
    std::string quarantine(const std::string& agent) const;

    // A browser starts downloading NAME of `total` bytes. False when NAME is
    // not a plain file name or the entry cannot be made.
    bool startDownload(const std::string& name, int64_t total, Browser browser = Browser::safari);
    // The bytes received so far (at most the total).
    bool progress(const std::string& name, int64_t bytes);
    // The same as a share of the total, 0 to 100.
    bool setPercent(const std::string& name, int percent);
    // The browser completes: the partial entry gives way to NAME, quarantined.
    bool finishDownload(const std::string& name);
    // The browser gives up: the partial entry goes, nothing arrives.
    bool cancelDownload(const std::string& name);
    // An AirDrop of NAME begins with `bytes` received.
    bool startAirDrop(const std::string& name, int64_t bytes);
    // `bytes` more of an AirDrop arrive.
    bool growAirDrop(const std::string& name, int64_t bytes);
    // Another app writes NAME: no quarantine.
    bool copyIn(const std::string& name, int64_t bytes);
    // NAME leaves the folder (with its attributes).
    bool remove(const std::string& name);
    // Writes Safari's progress list of a bundle as given, for hostile cases.
    bool writeProgressList(const std::string& name, const std::string& bytes);

    // A plain file name: not empty, no separator, not "." or "..".
    static bool isFileName(const std::string& name);

private:
    struct Download {
        Browser browser = Browser::safari;
        int64_t total = 0;
        int64_t done = 0;
    };
    bool writeProgress(const std::string& name, const Download& download);
    void changed();

    std::filesystem::path m_folder;
    SimExtendedAttributes& m_attributes;
    SimFileEvents& m_events;
    base::Clock& m_clock;
    std::map<std::string, Download> m_downloads;
};

} // namespace irvo::sim
