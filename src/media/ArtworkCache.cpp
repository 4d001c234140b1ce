#include "media/ArtworkCache.h"

namespace irvo {

std::optional<ui::Bitmap> ArtworkCache::find(const std::string& key)
{
    auto it = m_index.find(key);
    if (it == m_index.end())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->second;
}

void ArtworkCache::insert(const std::string& key, ui::Bitmap image)
{
    if (auto it = m_index.find(key); it != m_index.end()) {
        it->second->second = std::move(image);
        m_entries.splice(m_entries.begin(), m_entries, it->second);
        return;
    }
    m_entries.emplace_front(key, std::move(image));
    m_index[key] = m_entries.begin();
    while (m_index.size() > m_capacity) {
        m_index.erase(m_entries.back().first);
        m_entries.pop_back();
    }
}

} // namespace irvo
