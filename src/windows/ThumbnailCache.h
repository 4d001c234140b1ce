#pragma once

#include "base/CacheSweep.h"
#include "windows/WindowInfo.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace irvo {

// The last thumbnail of each window, for the window catalog: the most recently
// captured first, at most `maxCount` of them and `maxBytes` of pixels. A
// picture unused since a cache sweep's mark is packed without loss (a window's
// face is mostly flat) and unpacked when next read, so a panel still shows it
// at once. Main thread only, sweeps included.
class ThumbnailCache {
public:
    ThumbnailCache(size_t maxCount, size_t maxBytes);
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // Keeps `picture` as the window's, the most recent one; the oldest go
    // while over a bound, the new one staying whatever it weighs.
    void insert(uint32_t windowNumber, const WindowImage& picture);
    void erase(uint32_t windowNumber);
    // Drops the pictures of the windows not in `listed`.
    void keepOnly(const std::unordered_set<uint32_t>& listed);

    // The window's picture; none when there is none.
    std::optional<WindowImage> find(uint32_t windowNumber);
    // The pictures of those of `windows` that have one.
    std::map<uint32_t, WindowImage> pictures(const std::vector<WindowInfo>& windows);

    bool contains(uint32_t windowNumber) const { return m_entries.contains(windowNumber); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The pictures' pixels as shown, which the bounds apply to.
    size_t pixelBytes() const { return m_pixelBytes; }
    // What the cache holds now, packed pictures at their packed size.
    size_t heldBytes() const;

    // Packs the pictures last used before `epoch`; returns the bytes let go.
    size_t packUnusedBefore(uint64_t epoch);

private:
    struct Entry {
        WindowImage picture; // its pixels are null while packed
        std::vector<uint32_t> packed;
        int pixelWidth = 0;
        int pixelHeight = 0;
        size_t pixelBytes = 0;
        uint64_t used = 0;
    };
    // Unpacks a packed entry; false (and the entry dropped) when that fails.
    bool unpack(std::map<uint32_t, Entry>::iterator it);

    size_t m_maxCount;
    size_t m_maxBytes;
    std::map<uint32_t, Entry> m_entries;
    std::list<uint32_t> m_order; // most recently captured first
    size_t m_pixelBytes = 0;
    base::CacheSweepRegistration m_sweep {[this](uint64_t usedBefore) { return packUnusedBefore(usedBefore); }};
};

} // namespace irvo
