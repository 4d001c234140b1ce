/*
 * Wraps a size-bounded least-recently-used cache of bitmaps, weighing each entry by its pixel
 * bytes and returning found images by value.
 */
#include "media/ArtworkCache.h"

#include "ui/BitmapPixels.h"

namespace irvo {

ArtworkCache::ArtworkCache(size_t capacity, size_t maxBytes)
    : m_entries(capacity, maxBytes, [](const ui::Bitmap& image) { return ui::pixelBytes(image); })
{
}

std::optional<ui::Bitmap> ArtworkCache::find(const std::string& key)
{
    if (const ui::Bitmap* image = m_entries.find(key))
        return *image;
    return std::nullopt;
}

void ArtworkCache::insert(const std::string& key, ui::Bitmap image) { m_entries.insert(key, std::move(image)); }

} // namespace irvo
