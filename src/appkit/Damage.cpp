/*
 * Pixel-rectangle geometry, a bounded damage region, and a tracker that finds which pixels of a
 * picture changed between calls. DamageRegion gathers rectangles and drops any that another
 * already holds. Past maxRects it merges the pair whose bounding box wastes least, so it always
 * covers at least what was added. PictureTracker::update hashes each row in runs of `chunk` pixels
 * and compares them with the hashes from its previous call. It reports the bounding box of changed
 * runs in m_change and bumps m_version; a surface's material-record generation lets an unchanged
 * drawing skip hashing.
 */
#include "appkit/Damage.h"

#include "ui/Backdrop.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace irvo::ui {

// Rectangles that only touch give an empty result: {0,0,10,10} and {10,0,5,5} yield x0 = x1 = 10,
// so {}.
PixelRect intersection(const PixelRect& a, const PixelRect& b)
{
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// An empty side is ignored, so the union of {} and r is r rather than a box stretched to the
// origin.
PixelRect unionOf(const PixelRect& a, const PixelRect& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

bool intersects(const PixelRect& a, const PixelRect& b) { return !intersection(a, b).isEmpty(); }

// Empty rectangles neither contain nor are contained.
bool contains(const PixelRect& outer, const PixelRect& inner)
{
    return !outer.isEmpty() && !inner.isEmpty() && inner.x >= outer.x && inner.y >= outer.y
        && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

namespace {
    int64_t areaOf(const PixelRect& r) { return r.isEmpty() ? 0 : int64_t(r.width) * r.height; }
}

void DamageRegion::add(const PixelRect& r)
{
    // Input already covered changes nothing; any kept rectangle the new one contains is dropped,
    // so no rectangle holds another.
    if (r.isEmpty() || covers(r))
        return;
    std::erase_if(m_rects, [&](const PixelRect& e) { return contains(r, e); });
    m_rects.push_back(r);
    while (m_rects.size() > maxRects) {
        // The pair whose bounding box wastes the least.
        size_t bi = 0, bj = 1;
        int64_t best = std::numeric_limits<int64_t>::max();
        for (size_t i = 0; i < m_rects.size(); ++i)
            for (size_t j = i + 1; j < m_rects.size(); ++j) {
                // Overlap is subtracted twice, so overlapping pairs score negative and merge
                // first; {0,0,10,10} with {10,0,10,10} wastes 200 - 100 - 100 = 0.
                const int64_t waste = areaOf(unionOf(m_rects[i], m_rects[j])) - areaOf(m_rects[i]) - areaOf(m_rects[j]);
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        const PixelRect merged = unionOf(m_rects[bi], m_rects[bj]);
        // bj is greater than bi, so erasing bj first leaves bi's index valid.
        m_rects.erase(m_rects.begin() + std::ptrdiff_t(bj));
        m_rects.erase(m_rects.begin() + std::ptrdiff_t(bi));
        // The merged box may now hold other rectangles, which become redundant.
        std::erase_if(m_rects, [&](const PixelRect& e) { return contains(merged, e); });
        m_rects.push_back(merged);
    }
}

bool DamageRegion::intersects(const PixelRect& r) const
{
    return std::ranges::any_of(m_rects, [&](const PixelRect& e) { return ui::intersects(e, r); });
}

bool DamageRegion::covers(const PixelRect& r) const
{
    return std::ranges::any_of(m_rects, [&](const PixelRect& e) { return contains(e, r); });
}

// Every cell between consecutive edges lies wholly inside or outside each rectangle, so
// covers(cell) decides it; two 10×10 squares offset by 5 in x give 150, not 200.
int64_t DamageRegion::area() const
{
    // Overlaps counted once, on a grid of the rectangles' edges (they are few).
    std::vector<int> xs, ys;
    for (const auto& r : m_rects) {
        xs.insert(xs.end(), {r.x, r.maxX()});
        ys.insert(ys.end(), {r.y, r.maxY()});
    }
    std::ranges::sort(xs);
    std::ranges::sort(ys);
    int64_t total = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const PixelRect cell {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            if (!cell.isEmpty() && covers(cell))
                total += areaOf(cell);
        }
    return total;
}

namespace {
    // A hash of `count` pixels: four independent lanes of a multiply-rotate
    // mix, so a run costs about as much as reading it.
    inline uint64_t hashRun(const uint32_t* p, int count)
    {
        constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
        uint64_t lanes[4] = {k1, k2, k1 ^ k2, k1 + k2};
        auto mix = [](uint64_t h, uint64_t v) {
            h += v * k2;
            h = (h << 31) | (h >> 33);
            return h * k1;
        };
        int i = 0;
        // Eight pixels per step, two per lane read as one 64-bit word through memcpy so alignment
        // does not matter; leftover pixels are mixed one by one.
        for (; i + 8 <= count; i += 8)
            for (int l = 0; l < 4; ++l) {
                uint64_t v;
                std::memcpy(&v, p + i + 2 * l, 8);
                lanes[l] = mix(lanes[l], v);
            }
        uint64_t h = mix(mix(mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
        for (; i < count; ++i)
            h = mix(h, p[i]);
        // Mixing in the count separates runs that differ only in length.
        return mix(h, uint64_t(count));
    }
}

// True when m_change and m_version were set anew; false for a null surface, the same drawing, or
// no changed run.
bool PictureTracker::update(const Bitmap& picture, bool keepPixels)
{
    cairo_surface_t* surface = picture.surface();
    if (!surface)
        return false;
    const MaterialRecord* record = materialRecord(surface);
    const uint64_t generation = record ? record->generation : 0;
    const bool kept = !m_hashes.empty();
    // The same drawing as last time: a host that redraws starts a new record.
    if (record && surface == m_surface && generation == m_generation && (kept || !keepPixels))
        return false;
    m_surface = surface;
    m_generation = generation;
    const int w = picture.pixelWidth(), h = picture.pixelHeight();
    // Were chunk 4 and w 10, this gives 3 runs, the last of 2 pixels.
    const int runs = (w + chunk - 1) / chunk;
    // Pending cairo drawing must reach the pixel data before it is hashed.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const size_t stride = size_t(cairo_image_surface_get_stride(surface));
    const auto rowHashes = [&](int y, uint64_t* out, const auto& each) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int r = 0; r < runs; ++r)
            each(r, out[r], hashRun(row + r * chunk, std::min(chunk, w - r * chunk)));
    };
    // Without comparable hashes, or after a resize, the whole picture counts as changed.
    if (!keepPixels || !kept || m_width != w || m_height != h) {
        m_hashes.clear();
        m_hashes.shrink_to_fit();
        m_width = w;
        m_height = h;
        if (keepPixels && data) {
            m_hashes.resize(size_t(runs) * size_t(h));
            for (int y = 0; y < h; ++y)
                rowHashes(y, m_hashes.data() + size_t(y) * size_t(runs), [](int, uint64_t& to, uint64_t v) { to = v; });
        }
        m_change = {0, 0, w, h};
        ++m_version;
        return true;
    }
    // Bounds start inverted, so if no run differs y1 <= y0 and nothing is reported.
    int r0 = runs, r1 = 0, y0 = h, y1 = 0;
    for (int y = 0; y < h; ++y)
        rowHashes(y, m_hashes.data() + size_t(y) * size_t(runs), [&](int r, uint64_t& was, uint64_t now) {
            if (was == now)
                return;
            was = now;
            r0 = std::min(r0, r);
            r1 = std::max(r1, r + 1);
            y0 = std::min(y0, y);
            // Rows are visited in increasing y, so the latest changed row is the maximum.
            y1 = y + 1;
        });
    if (y1 <= y0)
        return false;
    // The last run may be short, so x1 is clamped to the width.
    const int x0 = r0 * chunk, x1 = std::min(w, r1 * chunk);
    m_change = {x0, y0, x1 - x0, y1 - y0};
    ++m_version;
    return true;
}

} // namespace irvo::ui
