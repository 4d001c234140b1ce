#pragma once

#include "base/LruCache.h"
#include "ui/Canvas.h"

#include <cstddef>
#include <optional>
#include <string>

namespace irvo {

// A player's covers by lookup key, in memory only. It keeps the most recently
// used images, at most `capacity` of them and `maxBytes` of pixels: a cover
// is about 360 KB, and a long session plays thousands of tracks. Main thread only.
class ArtworkCache {
public:
    static constexpr size_t defaultCapacity = 64;
    static constexpr size_t defaultMaxBytes = size_t(8) << 20;

    explicit ArtworkCache(size_t capacity = defaultCapacity, size_t maxBytes = defaultMaxBytes);

    // The image under `key`, which becomes the most recently used.
    std::optional<ui::Bitmap> find(const std::string& key);
    bool contains(const std::string& key) const { return m_entries.peek(key) != nullptr; }
    // Stores (or replaces) `image`; the least recently used go while over a bound.
    void insert(const std::string& key, ui::Bitmap image);
    size_t size() const { return m_entries.size(); }
    size_t bytes() const { return m_entries.bytes(); }
    size_t capacity() const { return m_entries.maxCount(); }

private:
    base::LruCache<std::string, ui::Bitmap, std::hash<std::string>> m_entries;
    base::CacheSweepRegistration m_sweep {
        [this](uint64_t usedBefore) { return m_entries.dropUnusedBefore(usedBefore); }};
};

} // namespace irvo
