#pragma once

#include "ui/Canvas.h"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace irvo {

// A player's covers by lookup key, in memory only. It keeps the most recently
// used `capacity` images: a cover is about 360 KB, and a long session plays
// thousands of tracks. Main thread only.
class ArtworkCache {
public:
    static constexpr size_t defaultCapacity = 64;

    explicit ArtworkCache(size_t capacity = defaultCapacity)
        : m_capacity(capacity)
    {
    }

    // The image under `key`, which becomes the most recently used.
    std::optional<ui::Bitmap> find(const std::string& key);
    bool contains(const std::string& key) const { return m_index.contains(key); }
    // Stores (or replaces) `image`; the least recently used goes when full.
    void insert(const std::string& key, ui::Bitmap image);
    size_t size() const { return m_index.size(); }
    size_t capacity() const { return m_capacity; }

private:
    using Entry = std::pair<std::string, ui::Bitmap>;
    size_t m_capacity;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

} // namespace irvo
