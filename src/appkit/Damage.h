#pragma once

// What the compositor keeps to paint only what changed: a short list of
// rectangles that cover every changed pixel, and each window picture's last
// pixels, to tell which of them a redraw really changed.

#include "appkit/Compositor.h"

#include <cstdint>
#include <vector>

namespace irvo::ui {

PixelRect intersection(const PixelRect& a, const PixelRect& b);
PixelRect unionOf(const PixelRect& a, const PixelRect& b);
bool intersects(const PixelRect& a, const PixelRect& b);
bool contains(const PixelRect& outer, const PixelRect& inner);

// Rectangles that together cover what changed. Kept short: past a few, the
// two whose bounding box adds the least area are merged, so a region may
// cover more than was added, never less.
class DamageRegion {
public:
    static constexpr size_t maxRects = 12;

    void add(const PixelRect& r);
    void add(const std::vector<PixelRect>& rs)
    {
        for (const auto& r : rs)
            add(r);
    }
    bool isEmpty() const { return m_rects.empty(); }
    bool intersects(const PixelRect& r) const;
    // Whether one of the rectangles holds all of `r`.
    bool covers(const PixelRect& r) const;
    const std::vector<PixelRect>& rects() const { return m_rects; }
    int64_t area() const;

private:
    std::vector<PixelRect> m_rects;
};

// What a window's picture last showed, to find the box a new drawing of it
// changed: not its pixels but a hash of each run of `chunk` pixels of each
// row, a sixteenth of their bytes, so the box is exact in rows and to the
// run in columns. `version` counts the changes seen.
class PictureTracker {
public:
    static constexpr int chunk = 32;

    // Takes the picture's current drawing: true when its pixels differ from
    // the last one's (or it is the first), with `change()` then the box (in
    // the picture's pixels) that holds every changed pixel. A drawing known
    // to be the same (same surface and material record generation) is not
    // compared again. `keepPixels` false: any new drawing counts as a whole change.
    bool update(const Bitmap& picture, bool keepPixels);
    uint64_t version() const { return m_version; }
    const PixelRect& change() const { return m_change; }
    // The bytes kept to compare the next drawing with.
    size_t keptBytes() const { return m_hashes.capacity() * sizeof(uint64_t); }

private:
    std::vector<uint64_t> m_hashes; // row by row, one per run
    int m_width = 0, m_height = 0;
    const void* m_surface = nullptr;
    uint64_t m_generation = 0;
    uint64_t m_version = 0;
    PixelRect m_change;
};

} // namespace irvo::ui
