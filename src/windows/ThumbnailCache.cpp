/*
 * Holds one picture per window in a map, plus a list ordered by capture, and evicts from the
 * list's tail on insert to bound the count and the unpacked pixel bytes. A registered cache sweep
 * calls `packUnusedBefore`, which run-packs the pixels of pictures not read since the sweep's
 * epoch. `find` unpacks on demand and stamps the entry as used. `m_pixelBytes` counts unpacked
 * sizes, so packing never changes eviction; `heldBytes` reports the packed footprint.
 */
#include "windows/ThumbnailCache.h"

#include "base/WordRuns.h"
#include "platform/ScreenCapture.h"

#include <memory>

namespace irvo {

ThumbnailCache::ThumbnailCache(size_t maxCount, size_t maxBytes)
    : m_maxCount(maxCount)
    , m_maxBytes(maxBytes)
{
}

void ThumbnailCache::insert(uint32_t windowNumber, const WindowImage& picture)
{
    // Erasing first removes a replaced picture's bytes from the total and its old place in the
    // list.
    erase(windowNumber);
    Entry entry;
    entry.picture = picture;
    // A picture without pixels weighs 0.
    entry.pixelBytes = picture.pixels ? picture.pixels->byteCount() : 0;
    // The new entry counts as used now, so a sweep with an older epoch does not pack it.
    entry.used = base::cacheEpoch();
    m_pixelBytes += entry.pixelBytes;
    m_entries.emplace(windowNumber, std::move(entry));
    m_order.push_front(windowNumber);
    // `size() > 1` keeps the newest entry even when it alone is over `maxBytes` or `maxCount` is
    // 0. With maxCount 3 and 3 held, a fourth insert evicts the oldest.
    while (m_order.size() > 1 && (m_order.size() > m_maxCount || m_pixelBytes > m_maxBytes))
        erase(m_order.back());
}

void ThumbnailCache::erase(uint32_t windowNumber)
{
    auto found = m_entries.find(windowNumber);
    if (found == m_entries.end())
        return;
    m_pixelBytes -= found->second.pixelBytes;
    m_entries.erase(found);
    m_order.remove(windowNumber);
}

void ThumbnailCache::keepOnly(const std::unordered_set<uint32_t>& listed)
{
    // Numbers are collected first because erasing while iterating `m_entries` would invalidate the
    // loop's iterator.
    std::vector<uint32_t> gone;
    for (const auto& [number, entry] : m_entries)
        if (!listed.contains(number))
            gone.push_back(number);
    for (uint32_t number : gone)
        erase(number);
}

std::optional<WindowImage> ThumbnailCache::find(uint32_t windowNumber)
{
    auto it = m_entries.find(windowNumber);
    // A failed unpack has already dropped the entry.
    if (it == m_entries.end() || !unpack(it))
        return std::nullopt;
    // Marking the entry used keeps the next sweep from packing it again.
    it->second.used = base::cacheEpoch();
    return it->second.picture;
}

std::map<uint32_t, WindowImage> ThumbnailCache::pictures(const std::vector<WindowInfo>& windows)
{
    std::map<uint32_t, WindowImage> out;
    for (const auto& w : windows)
        if (auto picture = find(w.id))
            out.emplace(w.id, std::move(*picture));
    return out;
}

size_t ThumbnailCache::heldBytes() const
{
    size_t bytes = 0;
    for (const auto& [number, entry] : m_entries)
        bytes += entry.picture.pixels ? entry.pixelBytes : entry.packed.size() * sizeof(uint32_t);
    return bytes;
}

size_t ThumbnailCache::packUnusedBefore(uint64_t epoch)
{
    size_t freed = 0;
    for (auto& [number, entry] : m_entries) {
        const auto& pixels = entry.picture.pixels;
        // Skips pictures read since `epoch`, ones already packed (null pixels), and buffers whose
        // length is not width times height, which `unpack` would expect.
        if (entry.used >= epoch || !pixels || pixels->pixels.size() != size_t(pixels->pixelWidth) * pixels->pixelHeight)
            continue;
        auto packed = base::packRuns(pixels->pixels);
        // A picture without runs (a photo) stays as it is.
        if (packed.size() >= pixels->pixels.size())
            continue;
        // Example: 4,000,000 pixel bytes packed to 20,000 words frees 3,920,000.
        freed += entry.pixelBytes - packed.size() * sizeof(uint32_t);
        // Width and height are kept on the entry because the image holding them is released below.
        entry.pixelWidth = pixels->pixelWidth;
        entry.pixelHeight = pixels->pixelHeight;
        entry.packed = std::move(packed);
        entry.picture.pixels.reset();
    }
    return freed;
}

bool ThumbnailCache::unpack(std::map<uint32_t, Entry>::iterator it)
{
    Entry& entry = it->second;
    // An entry that is unpacked, or that was inserted without pixels, needs nothing.
    if (entry.picture.pixels || entry.packed.empty())
        return true;
    auto words = base::unpackRuns(entry.packed, size_t(entry.pixelWidth) * size_t(entry.pixelHeight));
    if (!words) {
        // `it` is invalid after this, so the caller must return without using it, as `find` does.
        erase(it->first);
        return false;
    }
    auto image = std::make_shared<platform::CapturedImage>();
    image->pixelWidth = entry.pixelWidth;
    image->pixelHeight = entry.pixelHeight;
    image->pixels = std::move(*words);
    entry.picture.pixels = std::move(image);
    entry.packed = {};
    return true;
}

} // namespace irvo
