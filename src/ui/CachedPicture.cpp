#include "ui/CachedPicture.h"

#include "base/LruCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace irvo::ui {

namespace cached_picture_detail {

    // The name, the bounds, the appearance, the scale and the linear part of
    // the device matrix (the turn the pixels show).
    using Key = std::tuple<std::string, double, double, double, double, int, double, double, double, double, double>;

    struct Picture {
        Bitmap pixels;
        // The bitmap's top left in device pixels, from the drawing's origin.
        int x = 0, y = 0;
        size_t bytes() const { return size_t(pixels.pixelWidth()) * size_t(pixels.pixelHeight()) * 4; }
    };

    // Enough for the pictures of a page or two (an onboarding page keeps a
    // few megabytes); the least recently used goes first when either bound is
    // passed, and what went unused goes at a sweep. A picture larger than
    // half of it is never kept.
    struct Cache {
        static constexpr size_t capacity = 32;
        static constexpr size_t byteBudget = size_t(16) << 20;
        std::mutex mutex;
        base::LruCache<Key, Picture> entries {capacity, byteBudget, [](const Picture& p) { return p.bytes(); }};
        uint64_t renders = 0;
        base::CacheSweepRegistration sweep {[this](uint64_t usedBefore) {
            const std::lock_guard lock(mutex);
            return entries.dropUnusedBefore(usedBefore);
        }};
    };

    Cache& cache()
    {
        static Cache shared;
        return shared;
    }

    // Maps points to device pixels at `scale`, turned or not, never resized
    // nor slanted.
    bool keepable(const cairo_matrix_t& m, double scale)
    {
        const double s2 = scale * scale;
        const double tolerance = 1e-9 * s2;
        return std::abs(m.xx * m.xx + m.yx * m.yx - s2) < tolerance
            && std::abs(m.xy * m.xy + m.yy * m.yy - s2) < tolerance && std::abs(m.xx * m.xy + m.yx * m.yy) < tolerance
            && m.xx * m.yy - m.xy * m.yx > 0;
    }

} // namespace cached_picture_detail

void CachedPicture::draw(
    GraphicsContext& g, ColorScheme scheme, const std::string& name, const Rect& bounds, const Body& body)
{
    using namespace cached_picture_detail;
    cairo_t* cr = g.cairo();
    const double scale = g.displayScale();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    auto straight = [&] {
        GraphicsContext direct(cr, scheme, scale);
        direct.setOpacity(g.opacity());
        cairo_save(cr);
        body(direct);
        cairo_restore(cr);
    };
    if (!keepable(m, scale) || bounds.width <= 0 || bounds.height <= 0) {
        straight();
        return;
    }
    Key key {name, bounds.x, bounds.y, bounds.width, bounds.height, int(scheme), scale, m.xx, m.yx, m.xy, m.yy};
    Cache& c = cache();
    // Held by value: pasting cannot outlive it even if the cache moves on.
    Picture picture;
    {
        std::lock_guard lock(c.mutex);
        if (const Picture* found = c.entries.find(key))
            picture = *found;
    }
    if (!picture.pixels) {
        // The device pixels the bounds cover once turned, with the origin at
        // a pixel's corner.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (Point p :
             {Point {bounds.x, bounds.y}, Point {bounds.maxX(), bounds.y}, Point {bounds.x, bounds.maxY()},
              Point {bounds.maxX(), bounds.maxY()}}) {
            cairo_matrix_transform_distance(&m, &p.x, &p.y);
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
        picture.x = int(std::floor(x0 + 1e-6));
        picture.y = int(std::floor(y0 + 1e-6));
        const int w = int(std::ceil(x1 - 1e-6)) - picture.x, h = int(std::ceil(y1 - 1e-6)) - picture.y;
        if (w <= 0 || h <= 0)
            return;
        if (w > 8192 || h > 8192 || size_t(w) * size_t(h) * 4 > Cache::byteBudget / 2) {
            straight();
            return;
        }
        picture.pixels = Bitmap::create(w, h, scale);
        cairo_t* pc = cairo_create(picture.pixels.surface());
        cairo_set_tolerance(pc, cairo_get_tolerance(cr));
        cairo_matrix_t device = m;
        device.x0 = -picture.x;
        device.y0 = -picture.y;
        cairo_set_matrix(pc, &device);
        GraphicsContext sub(pc, scheme, scale);
        body(sub);
        cairo_destroy(pc);
        std::lock_guard lock(c.mutex);
        ++c.renders;
        c.entries.insert(std::move(key), picture);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, picture.pixels.surface(), std::round(m.x0) + picture.x, std::round(m.y0) + picture.y);
    cairo_paint_with_alpha(cr, g.opacity());
    cairo_restore(cr);
}

bool CachedPicture::snapToPixels(GraphicsContext& g)
{
    cairo_t* cr = g.cairo();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!cached_picture_detail::keepable(m, g.displayScale()))
        return false;
    m.x0 = std::round(m.x0);
    m.y0 = std::round(m.y0);
    cairo_set_matrix(cr, &m);
    return true;
}

uint64_t CachedPicture::renders()
{
    auto& c = cached_picture_detail::cache();
    std::lock_guard lock(c.mutex);
    return c.renders;
}

} // namespace irvo::ui
