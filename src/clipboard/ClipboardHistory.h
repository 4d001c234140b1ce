#pragma once

#include "base/Clock.h"
#include "base/Error.h"
#include "base/Observation.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "platform/Pasteboard.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace irvo::platform {
struct Platform;
}

namespace irvo {

class ClipboardSearch;

// One record of the clipboard history. Two records are the same record only
// when their ids are equal.
struct ClipItem {
    enum class Kind { text, image, files };
    using Image = std::shared_ptr<const platform::PasteboardImage>;
    using Files = std::vector<std::filesystem::path>;
    // In this order: a text exactly as copied, an image (memory only), a file list.
    using Content = std::variant<std::string, Image, Files>;

    std::string id;
    Content content;
    base::Date date; // captured or last pasted back
    std::optional<std::string> sourceApp; // the app in front when it was noticed

    Kind kind() const { return Kind(content.index()); }
    const std::string* text() const { return std::get_if<std::string>(&content); }
    const Image* image() const { return std::get_if<Image>(&content); }
    const Files* files() const { return std::get_if<Files>(&content); }
    bool operator==(const ClipItem& other) const { return id == other.id; }
};

// The history's records, newest first: a copy goes in at the top without
// moving the others.
using ClipItems = std::deque<ClipItem>;

// The history of what the user copies in any app: polls the general
// pasteboard's change count, keeps texts, file lists and images newest first,
// stores texts and file lists in "clipboard.json" and pastes a record back
// with a synthetic Command-V. One instance, made by the app delegate; main
// thread only. Storage failures are silent: the records stay in memory.
// What the file holds is the user's: a record that cannot be read is moved
// to a side file "clipboard-unreadable-<time>.json" beside it and the others
// load; a file that is no list of records at all is renamed so.
// The file is written on a queue of its own, newest state first, each time
// whole under a temporary name and then renamed over the old one: a crash
// leaves the old file or the new one. Quitting waits for the last write.
class ClipboardHistory {
public:
    static constexpr int64_t defaultLimit = 50;
    static constexpr size_t maxImages = 15;
    static constexpr base::Duration pollInterval = base::seconds(0.4);
    static constexpr base::Duration pasteDelay = base::seconds(0.15);

    explicit ClipboardHistory(platform::Platform& platform);
    ~ClipboardHistory();
    ClipboardHistory(const ClipboardHistory&) = delete;
    ClipboardHistory& operator=(const ClipboardHistory&) = delete;

    // Newest first. Only the store changes it.
    const ClipItems& items() const { return m_items.get(); }
    const base::Observable& itemsObservable() const { return m_items; }
    // The records whose search text holds `query`, as the clipboard panel
    // finds them (see `ClipboardSearch`), at most `limit`; a tracked read of
    // `items`. What it keeps between calls goes with this store.
    std::vector<const ClipItem*> search(std::string_view query, const std::string& language, size_t limit = SIZE_MAX);

    bool isEnabled() const { return m_enabled.get(); }
    const base::Observable& enabledObservable() const { return m_enabled; }
    // Stores "clipboardHistory" (also when unchanged) and starts or stops polling.
    void setEnabled(bool enabled);

    int64_t limit() const { return m_limit.get(); }
    const base::Observable& limitObservable() const { return m_limit; }
    // Stores "clipboardLimit" and trims at once; the file follows at the next
    // save. A value below 1 is taken as 50, as at start.
    void setLimit(int64_t limit);

    // Called after each capture with a one-line summary.
    std::function<void(const std::string&)> onCopy;

    // Puts the record back on the pasteboard, moves it to the top and sends
    // Command-V to the frontmost app 0.15 s later. Close the panel first.
    void paste(const ClipItem& item);
    void remove(const ClipItem& item);
    void clear();

    // Whether the poll timer runs.
    bool isPolling() const { return m_timer.isValid(); }
    // One poll tick, as the timer runs it.
    void poll();
    // Where the records are stored.
    std::filesystem::path storeURL() const;
    // Waits until the file holds the records as they are now.
    void flushStore();

    // What the bytes of "clipboard.json" hold, read record by record: each
    // record that loads, in file order, and the bytes of each one that does
    // not (not JSON, not UTF-8, no date, a kind this store does not know),
    // as they stand in the file. Not readable: the bytes are no JSON array
    // at all. Never throws; any bytes may be passed.
    struct StoreContents {
        bool readable = true;
        std::vector<ClipItem> items;
        std::vector<std::string> unreadable;
    };
    static StoreContents decodeStore(std::string_view bytes);

    // The summary `onCopy` receives for a content.
    static std::string summary(const ClipItem::Content& content);
    // A file URL string ("file:///Users/a/b%20c.txt") and back; none for a
    // string that is not a file URL.
    static std::string fileURLString(const std::filesystem::path& path);
    static std::optional<std::filesystem::path> pathFromFileURL(std::string_view url);

private:
    class StoreWriter;
    // A record as the file holds it, encoded once when it comes: none for an
    // image (memory only), nor for a record that cannot be encoded, which
    // keeps the file as it is while it is in the history.
    struct Stored {
        std::shared_ptr<const std::string> bytes;
        bool unencodable = false;
    };

    void start();
    void add(ClipItem item);
    // Whether `trim` would drop anything.
    bool overLimits(const ClipItems& items) const;
    // Drops what is beyond the limit and the images beyond fifteen, from the
    // index and the file's records too.
    void trim(ClipItems& items);
    // Erases `items[index]` from the index and the file's records too.
    void drop(ClipItems& items, size_t index);
    // Keeps the record's content hash, so that a copy finds the record of the
    // same content without comparing with every record; returns its stored form.
    Stored indexItem(const ClipItem& item);
    void unindexItem(const ClipItem& item);
    void reindex();
    void save();
    void saveNow();
    void markStored(const std::filesystem::path& path);
    void load();
    // Keeps what `load` could not read: the records in a new side file, or
    // the whole file renamed. The name of what holds them, or an error.
    base::Result<std::string> setAside(const std::vector<std::string>& records);
    base::Result<std::string> setAsideWholeFile();
    std::filesystem::path sideFile(int attempt) const;

    platform::Platform& m_platform;
    base::Property<ClipItems> m_items;
    base::Property<bool> m_enabled {true};
    base::Property<int64_t> m_limit {defaultLimit};
    base::Timer m_timer;
    int64_t m_lastChangeCount = 0;
    std::unordered_map<std::string, std::optional<uint64_t>> m_contentHashes; // by id; none for an image
    std::unordered_multimap<uint64_t, std::string> m_byContent;
    size_t m_images = 0; // image records in the history
    std::unique_ptr<StoreWriter> m_writer;
    // Counts every change of `m_items`, so that the search knows its kept
    // texts still stand for them.
    uint64_t m_revision = 0;
    base::Subscription m_revisionCount;
    std::unique_ptr<ClipboardSearch> m_search;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
