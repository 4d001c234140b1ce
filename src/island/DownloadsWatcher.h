#pragma once

#include "base/RunLoop.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace irvo::platform {
struct Platform;
class ExtendedAttributes;
class FileEventStream;
}

namespace irvo {

// Watches the user's Downloads folder for the island: which file is arriving
// right now (a browser's partial download, or an AirDrop still growing) and
// when a file from outside has finished arriving. A file comes from outside
// when it carries a quarantine attribute; it is finished when two scans in a
// row see the same size above zero. File contents are never read, except the
// small progress list inside Safari's download bundles.
//
// Scans run on the folder's file events and, only while something is in
// progress or growing, every 0.5 s. A folder that cannot be listed changes
// nothing: the scan is tried again 0.5 s later. Main thread only; the
// callbacks are called from a scan.
class DownloadsWatcher {
public:
    // The file in progress.
    struct Item {
        std::string name; // without the partial-download extension
        std::string url; // file URL of where the finished file will be
        bool airdrop = false;
        std::optional<double> fraction; // Safari's bundles only; at most 1
        bool operator==(const Item&) const = default;
    };

    static constexpr std::array<const char*, 3> partialExtensions {"download", "crdownload", "part"};
    static constexpr const char* quarantineAttribute = "com.apple.quarantine";
    static constexpr const char* airDropAgent = "sharingd";
    static constexpr const char* progressList = "Info.plist";
    static constexpr const char* totalKey = "DownloadEntryProgressTotalToLoad";
    static constexpr const char* bytesKey = "DownloadEntryProgressBytesSoFar";
    // A progress list larger than this is not read.
    static constexpr std::uintmax_t maxProgressList = 1 << 20;
    static constexpr double latency = 0.25;
    static constexpr double rescanInterval = 0.5;

    std::function<void(const std::optional<Item>&)> onActive;
    std::function<void(const std::string& url, bool airdrop)> onFinished;

    // Lists the folder (what is there is known and never reported) and
    // starts its event stream; creating does not scan.
    explicit DownloadsWatcher(platform::Platform& platform);
    ~DownloadsWatcher();
    DownloadsWatcher(const DownloadsWatcher&) = delete;
    DownloadsWatcher& operator=(const DownloadsWatcher&) = delete;

    // Ends the rescans and the event stream for good.
    void stop();

    const std::filesystem::path& folder() const { return m_folder; }
    const std::optional<Item>& active() const { return m_active; }
    bool isStreaming() const { return m_stream != nullptr; }
    bool isRescanning() const { return m_timer.isValid(); }

    // Progress of a Safari download bundle; none for anything else or a
    // progress list that is missing, too large or malformed.
    static std::optional<double> safariFraction(const std::filesystem::path& entry);
    // The agent named by a file's quarantine attribute; none without one.
    static std::optional<std::string>
    quarantineAgent(platform::ExtendedAttributes& attributes, const std::filesystem::path& file);

private:
    struct Entry {
        std::string name;
        std::filesystem::path path;
        std::uintmax_t size = 0;
    };
    // The folder's visible entries in listing order; none when it cannot be listed.
    std::optional<std::vector<Entry>> list() const;
    void start();
    void scan();
    void keepRescanning(bool needed);

    platform::Platform& m_platform;
    std::filesystem::path m_folder;
    std::unique_ptr<platform::FileEventStream> m_stream;
    std::set<std::string> m_known;
    std::map<std::string, std::uintmax_t> m_growing;
    std::optional<Item> m_active;
    base::Timer m_timer;
    bool m_stopped = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
