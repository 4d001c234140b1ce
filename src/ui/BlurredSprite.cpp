#include "ui/BlurredSprite.h"

#include "ui/Node.h"

#include <cairo.h>

#include <cmath>
#include <list>
#include <mutex>
#include <tuple>

namespace irvo::ui {

namespace blurred_sprite_detail {

    using Key = std::tuple<double, double, double, double, double, double, double, double>;

    // The few sprites of the drawings on screen; the oldest goes first.
    struct Cache {
        static constexpr size_t capacity = 16;
        std::mutex mutex;
        std::list<std::pair<Key, BlurredSprite>> entries;
    };

    Cache& cache()
    {
        static Cache shared;
        return shared;
    }

} // namespace blurred_sprite_detail

BlurredSprite BlurredSprite::ellipse(Size size, const Color& color, double radius, double scale)
{
    using namespace blurred_sprite_detail;
    const Key key {size.width, size.height, color.r, color.g, color.b, color.a, radius, scale};
    Cache& c = cache();
    {
        std::lock_guard lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->first == key) {
                c.entries.splice(c.entries.begin(), c.entries, it);
                return it->second;
            }
    }
    BlurredSprite sprite;
    sprite.m_shape = size;
    // Three box passes reach 1.5 × the radius; a little more keeps the edge clean.
    sprite.m_padding = std::ceil(std::max(0.0, radius) * 2);
    const double w = size.width + 2 * sprite.m_padding, h = size.height + 2 * sprite.m_padding;
    const int pw = int(std::ceil(w * scale)), ph = int(std::ceil(h * scale));
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192)
        return sprite;
    sprite.m_image = Bitmap::create(pw, ph, scale);
    cairo_t* cr = cairo_create(sprite.m_image.surface());
    cairo_scale(cr, scale, scale);
    cairo_save(cr);
    cairo_translate(cr, sprite.m_padding + size.width / 2, sprite.m_padding + size.height / 2);
    cairo_scale(cr, std::max(size.width, 1e-6) / 2, std::max(size.height, 1e-6) / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_fill(cr);
    cairo_destroy(cr);
    blurImageSurface(sprite.m_image.surface(), radius * scale);
    std::lock_guard lock(c.mutex);
    c.entries.emplace_front(key, sprite);
    if (c.entries.size() > Cache::capacity)
        c.entries.pop_back();
    return sprite;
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
    cairo_set_source_surface(cr, m_image.surface(), std::round(dx), std::round(dy));
    cairo_paint_with_alpha(cr, opacity * g.opacity());
    cairo_restore(cr);
}

} // namespace irvo::ui
