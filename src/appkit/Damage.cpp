#include "appkit/Damage.h"

#include "ui/Backdrop.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace irvo::ui {

PixelRect intersection(const PixelRect& a, const PixelRect& b)
{
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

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
                const int64_t waste = areaOf(unionOf(m_rects[i], m_rects[j])) - areaOf(m_rects[i]) - areaOf(m_rects[j]);
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        const PixelRect merged = unionOf(m_rects[bi], m_rects[bj]);
        m_rects.erase(m_rects.begin() + std::ptrdiff_t(bj));
        m_rects.erase(m_rects.begin() + std::ptrdiff_t(bi));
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

bool PictureTracker::update(const Bitmap& picture, bool keepPixels)
{
    cairo_surface_t* surface = picture.surface();
    if (!surface)
        return false;
    const MaterialRecord* record = materialRecord(surface);
    const uint64_t generation = record ? record->generation : 0;
    // The same drawing as last time: a host that redraws starts a new record.
    if (record && surface == m_surface && generation == m_generation && (m_copy || !keepPixels))
        return false;
    m_surface = surface;
    m_generation = generation;
    const int w = picture.pixelWidth(), h = picture.pixelHeight();
    if (!keepPixels || !m_copy || m_copy.pixelWidth() != w || m_copy.pixelHeight() != h) {
        m_copy = {};
        if (keepPixels) {
            m_copy = Bitmap::create(w, h, picture.scale());
            cairo_surface_flush(surface);
            const auto* from = cairo_image_surface_get_data(surface);
            auto* to = cairo_image_surface_get_data(m_copy.surface());
            const size_t fs = size_t(cairo_image_surface_get_stride(surface));
            const size_t ts = size_t(cairo_image_surface_get_stride(m_copy.surface()));
            for (int y = 0; y < h; ++y)
                std::memcpy(to + y * ts, from + y * fs, size_t(w) * 4);
            cairo_surface_mark_dirty(m_copy.surface());
        }
        m_change = {0, 0, w, h};
        ++m_version;
        return true;
    }
    cairo_surface_flush(surface);
    const auto* from = cairo_image_surface_get_data(surface);
    auto* to = cairo_image_surface_get_data(m_copy.surface());
    const size_t fs = size_t(cairo_image_surface_get_stride(surface));
    const size_t ts = size_t(cairo_image_surface_get_stride(m_copy.surface()));
    const size_t rowBytes = size_t(w) * 4;
    int x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(from + y * fs);
        auto* b = reinterpret_cast<uint32_t*>(to + y * ts);
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        int first = 0, last = w - 1;
        while (a[first] == b[first])
            ++first;
        while (a[last] == b[last])
            --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
        std::memcpy(b + first, a + first, size_t(last + 1 - first) * 4);
    }
    if (y1 <= y0)
        return false;
    cairo_surface_mark_dirty(m_copy.surface());
    m_change = {x0, y0, x1 - x0, y1 - y0};
    ++m_version;
    return true;
}

} // namespace irvo::ui
