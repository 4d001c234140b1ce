#include "ui/BlurredSprite.h"

#include "base/LruCache.h"
#include "ui/BitmapPixels.h"
#include "ui/Node.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace irvo::ui {

namespace blurred_sprite_detail {

    using Key = std::tuple<double, double, double, double, double, double, double, double>;

    // The few sprites of the drawings on screen, the least recently used
    // going first: the glows of one animated background are a few hundred
    // kilobytes together.
    struct Cache {
        static constexpr size_t maxCount = 16;
        static constexpr size_t maxBytes = size_t(4) << 20;
        std::mutex mutex;
        base::LruCache<Key, BlurredSprite> entries {
            maxCount, maxBytes, [](const BlurredSprite& s) { return pixelBytes(s.image()); }};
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

    // The blur runs three box passes of 2r + 1 pixels, r half the radius in
    // pixels, which spread a shape as a Gaussian of variance r (r + 1). A
    // blur wider than `keptHalfWidth` leaves nothing finer to keep: the sprite
    // is kept at the resolution where boxes of that half width spread it as
    // far, and stretched back when drawn.
    constexpr int keptHalfWidth = 8;

} // namespace blurred_sprite_detail

BlurredSprite BlurredSprite::ellipse(Size size, const Color& color, double radius, double scale)
{
    using namespace blurred_sprite_detail;
    const Key key {size.width, size.height, color.r, color.g, color.b, color.a, radius, scale};
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        if (const BlurredSprite* found = c.entries.find(key))
            return *found;
    }
    BlurredSprite sprite;
    sprite.m_shape = size;
    sprite.m_scale = scale;
    // Three box passes reach 1.5 × the radius; a little more keeps the edge clean.
    sprite.m_padding = std::ceil(std::max(0.0, radius) * 2);
    const double w = size.width + 2 * sprite.m_padding, h = size.height + 2 * sprite.m_padding;
    const double halfWidth = std::clamp(std::lround(radius * scale / 2), 1L, 4000L);
    const double kept = halfWidth > keptHalfWidth
        ? scale * std::sqrt(keptHalfWidth * (keptHalfWidth + 1.0) / (halfWidth * (halfWidth + 1)))
        : scale;
    const int pw = int(std::ceil(w * kept)), ph = int(std::ceil(h * kept));
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192)
        return sprite;
    sprite.m_image = Bitmap::create(pw, ph, kept);
    cairo_t* cr = cairo_create(sprite.m_image.surface());
    cairo_scale(cr, kept, kept);
    cairo_save(cr);
    cairo_translate(cr, sprite.m_padding + size.width / 2, sprite.m_padding + size.height / 2);
    cairo_scale(cr, std::max(size.width, 1e-6) / 2, std::max(size.height, 1e-6) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
    cairo_destroy(cr);
    blurImageSurface(sprite.m_image.surface(), kept == scale ? radius * scale : 2.0 * keptHalfWidth);
    std::lock_guard lock(c.mutex);
    c.entries.insert(key, sprite);
    return sprite;
}

size_t BlurredSprite::cacheBytes()
{
    using namespace blurred_sprite_detail;
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.entries.bytes();
}

void BlurredSprite::draw(GraphicsContext& g, Point centre, double opacity) const
{
    if (!m_image)
        return;
    cairo_t* cr = g.cairo();
    const double left = centre.x - m_shape.width / 2 - m_padding, top = centre.y - m_shape.height / 2 - m_padding;
    double dx = left, dy = top;
    cairo_user_to_device(cr, &dx, &dy);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    const double stretch = m_scale / m_image.scale();
    if (stretch == 1) {
        cairo_set_source_surface(cr, m_image.surface(), std::round(dx), std::round(dy));
    } else {
        cairo_translate(cr, dx, dy);
        cairo_scale(cr, stretch, stretch);
        cairo_set_source_surface(cr, m_image.surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    }
    cairo_paint_with_alpha(cr, opacity * g.opacity());
    cairo_restore(cr);
}

} // namespace irvo::ui
