/*
 * Draws window chrome with cairo: title-bar buttons, surface colours, the window outline, one-line
 * labels, and a blurred rounded-rectangle shadow around a rectangle. The shadow goes through two
 * caches. A blurred tile is rendered once per style and scale. Four alpha-only strips (top,
 * bottom, left, right) are then cut from it once per window size and kept in a bounded LRU cache.
 * drawShadow snaps the rectangle to whole device pixels, fetches or cuts the ring, and masks black
 * through each strip. If the rectangle is too small to cut, it stretches the whole tile instead.
 */
#include "appkit/WindowChrome.h"

#include "base/LruCache.h"
#include "ui/BitmapPixels.h"
#include "ui/Node.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <tuple>

namespace irvo::ui::chrome {

namespace {
    // Passes all four channels, so a colour's own alpha is kept.
    void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

    struct ButtonColors {
        Color fill, stroke, glyph;
    };
    // Disabled buttons, and every button of a window that is neither active nor hovered, get the
    // grey set of the scheme. Otherwise index 0 and 1 pick their own set, and any other index gets
    // the third set.
    ButtonColors buttonColors(int index, bool coloured, bool enabled, ColorScheme scheme)
    {
        if (!coloured || !enabled) {
            if (scheme == ColorScheme::dark)
                return {Color::white(0.32), Color::white(0.26), Color::white(0.1)};
            return {Color::white(0.80), Color::white(0.72), Color::white(0.4)};
        }
        switch (index) {
        case 0:
            return {Color::rgb8(255, 95, 87), Color::rgb8(226, 70, 63), Color::rgb8(77, 0, 0)};
        case 1:
            return {Color::rgb8(254, 188, 46), Color::rgb8(225, 161, 22), Color::rgb8(153, 87, 0)};
        default:
            return {Color::rgb8(40, 200, 64), Color::rgb8(18, 172, 40), Color::rgb8(0, 101, 0)};
        }
    }
}

void roundedRect(cairo_t* cr, const Rect& r, double radius)
{
    // The radius is clamped to half the shorter side, so opposite arcs never cross. For example, a
    // 10×6 rectangle asked for radius 5 is drawn with radius 3.
    radius = std::min({radius, r.width / 2, r.height / 2});
    // A zero or negative radius, including one clamped from an empty side, gives a plain
    // rectangle.
    if (radius <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    const double x0 = r.x, y0 = r.y, x1 = r.maxX(), y1 = r.maxY();
    // A new sub-path keeps the first arc from being joined by a line to any current point. The
    // four quarter arcs then run clockwise from the top-right corner, and cairo adds the straight
    // edges between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRounded(cairo_t* cr, const Rect& r, double radius, const Color& c)
{
    // Clears any path left on the context, so only this shape is filled.
    cairo_new_path(cr);
    roundedRect(cr, r, radius);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill(cr);
}

void drawTrafficLights(cairo_t* cr, Point first, const ButtonsLook& look, ColorScheme scheme)
{
    // With diameter 12, r is 6. The circle is traced at 5.75, so the 0.5-wide stroke spans 5.5 to
    // 6 and the button stays within its 12-point diameter.
    const double r = buttonDiameter / 2;
    const bool enabled[3] = {look.closeEnabled, look.miniaturizeEnabled, look.zoomEnabled};
    for (int i = 0; i < 3; ++i) {
        // Centres are buttonSpacing apart on one row, so with spacing 20 they sit at first.x, +20
        // and +40.
        Point c {first.x + i * buttonSpacing, first.y};
        // Hovering colours the buttons even in an inactive window.
        auto colors = buttonColors(i, look.active || look.hover, enabled[i], scheme);
        cairo_new_path(cr);
        cairo_arc(cr, c.x, c.y, r - 0.25, 0, 2 * M_PI);
        Color fill = colors.fill;
        // Only the button whose index equals pressed is darkened: a quarter of the way to black,
        // resolved for the scheme. Any other value of pressed, such as -1, darkens none.
        if (look.pressed == i)
            fill = fill.mix(Color::black(), 0.25).resolved(scheme);
        setColor(cr, fill);
        cairo_fill_preserve(cr);
        setColor(cr, colors.stroke);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        // Glyphs are drawn only under hover and only on enabled buttons. Disabled ones keep the
        // plain circle.
        if (!look.hover || !enabled[i])
            continue;
        setColor(cr, colors.glyph);
        cairo_set_line_width(cr, 1.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // Index 0 gets a cross with arms 2.6 points out on each diagonal, index 1 a 7-point
        // horizontal bar, and the rest two filled triangles.
        if (i == 0) {
            const double d = 2.6;
            cairo_move_to(cr, c.x - d, c.y - d);
            cairo_line_to(cr, c.x + d, c.y + d);
            cairo_move_to(cr, c.x + d, c.y - d);
            cairo_line_to(cr, c.x - d, c.y + d);
            cairo_stroke(cr);
        } else if (i == 1) {
            cairo_move_to(cr, c.x - 3.5, c.y);
            cairo_line_to(cr, c.x + 3.5, c.y);
            cairo_stroke(cr);
        } else {
            // Two triangles pointing apart: full screen.
            cairo_move_to(cr, c.x - 3.2, c.y - 3.2);
            cairo_line_to(cr, c.x + 1.6, c.y - 3.2);
            cairo_line_to(cr, c.x - 3.2, c.y + 1.6);
            cairo_close_path(cr);
            cairo_move_to(cr, c.x + 3.2, c.y + 3.2);
            cairo_line_to(cr, c.x - 1.6, c.y + 3.2);
            cairo_line_to(cr, c.x + 3.2, c.y - 1.6);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
}

Color windowBackground(ColorScheme scheme) { return Color::windowBackground().resolved(scheme); }

// Each scheme has two fixed greys, one for the key window and one for the others.
Color titlebarBackground(ColorScheme scheme, bool active)
{
    if (scheme == ColorScheme::dark)
        return active ? Color::rgb8(56, 56, 58) : Color::rgb8(44, 44, 46);
    return active ? Color::rgb8(232, 232, 232) : Color::rgb8(246, 246, 246);
}

Color titleText(ColorScheme scheme, bool active)
{
    if (scheme == ColorScheme::dark)
        return active ? Color::white(0.86) : Color::white(0.45);
    return active ? Color::white(0.15) : Color::white(0.62);
}

Color separator(ColorScheme scheme) { return scheme == ColorScheme::dark ? Color(0, 0, 0, 0.6) : Color(0, 0, 0, 0.12); }

void strokeWindowOutline(cairo_t* cr, const Rect& b, double radius, ColorScheme scheme)
{
    cairo_set_line_width(cr, 0.5);
    cairo_new_path(cr);
    // Insetting by 0.25 lays the 0.5-wide stroke exactly inside the bounds, so it is not clipped
    // at the window's edge.
    roundedRect(cr, b.insetBy(0.25, 0.25), radius);
    setColor(cr, scheme == ColorScheme::dark ? Color(0, 0, 0, 0.85) : Color(0, 0, 0, 0.22));
    cairo_stroke(cr);
    if (scheme == ColorScheme::dark) {
        cairo_new_path(cr);
        // The inner light line sits 0.5 further in, with its radius reduced by the same amount and
        // held at 0 or more. This keeps it parallel to the dark one.
        roundedRect(cr, b.insetBy(0.75, 0.75), std::max(0.0, radius - 0.5));
        setColor(cr, Color(1, 1, 1, 0.16));
        cairo_stroke(cr);
    }
}

void drawLabel(
    cairo_t* cr, const std::string& text, double x, double centreY, const Font& font, const Color& color,
    double maxWidth, bool centred, double)
{
    // Empty text or no room draws nothing, so no layout is built.
    if (text.empty() || maxWidth <= 0)
        return;
    TextStyle style;
    style.font = font;
    style.lineLimit = 1;
    // A line limit of 1 with a width cap lets the text engine cut the text to maxWidth. The
    // measured size is then of the cut text.
    auto layout = TextLayout::make(text, style, maxWidth);
    Size s = layout->size();
    // The layout's measured height is centred on centreY. The left edge is either x, or x minus
    // half the measured width when centred.
    double left = centred ? x - s.width / 2 : x;
    layout->draw(cr, Point {left, centreY - s.height / 2}, color);
}

double labelWidth(const std::string& text, const Font& font) { return measureLine(text, font).width; }

namespace {
    // The shadow of a small rounded rectangle: corners and edges are cut out of it.
    struct ShadowTile {
        Bitmap image;
        double extent = 0; // points the shadow reaches beyond the edge
        double core = 0; // points of the tile's rectangle from edge to the stretchable middle
    };

    const ShadowTile& shadowTile(const ShadowStyle& s, double scale)
    {
        // Tiles are keyed by blur, corner radius, opacity and scale. The vertical offset is
        // applied only when drawing, so windows differing in offset share a tile.
        static std::map<std::tuple<double, double, double, double>, ShadowTile> cache;
        auto key = std::make_tuple(s.radius, s.cornerRadius, s.opacity, scale);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        ShadowTile tile;
        // The tile's geometry, worked for the default style (radius 24, corner 10): extent is
        // ceil(36) = 36 and core is ceil(10 + 12) = 22. The inner square is then 2·22 + 2 = 46
        // points, and the side is 46 + 72 = 118 points, or 236 pixels at scale 2.
        tile.extent = std::ceil(s.radius * 1.5);
        tile.core = std::ceil(s.cornerRadius + s.radius * 0.5);
        // The inner square is two cores plus 2 points. Those 2 points form the only middle the
        // strips may stretch.
        const double inner = 2 * tile.core + 2;
        const double size = inner + 2 * tile.extent;
        const int px = int(std::ceil(size * scale));
        tile.image = Bitmap::create(px, px, scale);
        cairo_t* cr = cairo_create(tile.image.surface());
        cairo_scale(cr, scale, scale);
        roundedRect(cr, Rect(tile.extent, tile.extent, inner, inner), s.cornerRadius);
        cairo_set_source_rgba(cr, 0, 0, 0, s.opacity);
        cairo_fill(cr);
        cairo_destroy(cr);
        // The blur radius is given in pixels: half the style's radius, times the scale.
        blurImageSurface(tile.image.surface(), s.radius * scale / 2);
        // Tells cairo the pixels were changed outside its drawing calls, so later reads see the
        // blurred image.
        cairo_surface_mark_dirty(tile.image.surface());
        return cache.emplace(key, std::move(tile)).first->second;
    }

    // The four strips around one size of rectangle, cut once from the tile:
    // top and bottom across the whole width, left and right between them.
    struct ShadowRing {
        Bitmap top, bottom, left, right;
        double extent = 0, core = 0;
    };

    Bitmap cut(const ShadowTile& tile, const Rect& from, Size to, double scale)
    {
        // Each side is rounded to whole pixels and is at least 1, so a surface is always created.
        const int w = std::max(1, int(std::lround(to.width * scale)));
        const int h = std::max(1, int(std::lround(to.height * scale)));
        // A shadow is black: its alpha is all a strip keeps, a quarter of the bytes.
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        Bitmap b(mask, scale);
        cairo_surface_destroy(mask);
        cairo_t* cr = cairo_create(b.surface());
        cairo_scale(cr, scale, scale);
        // Corners unscaled, the middle stretched along the strip.
        auto part = [&](const Rect& src, const Rect& dst) {
            // An empty source or destination part is skipped, since the scale factors below would
            // divide by zero.
            if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0)
                return;
            cairo_save(cr);
            cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
            cairo_clip(cr);
            cairo_translate(cr, dst.x, dst.y);
            // Maps the source rectangle onto the destination. The last scale converts the tile's
            // pixels to points, because its surface is painted at its pixel size.
            cairo_scale(cr, dst.width / src.width, dst.height / src.height);
            cairo_translate(cr, -src.x, -src.y);
            const double s = tile.image.scale();
            cairo_scale(cr, 1 / s, 1 / s);
            cairo_set_source_surface(cr, tile.image.surface(), 0, 0);
            // Padding repeats the edge pixels, so sampling at a part's border does not fade into
            // transparent pixels outside the tile.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
        };
        const double c = tile.extent + tile.core;
        // A strip wider than tall is cut in three. Its corner columns, c points wide, are copied
        // 1:1, and only the middle is stretched. With the defaults c is 58, so the 2-point middle
        // column of the 118-point tile is widened to the rest of the strip's width. Any other
        // strip is one stretched part.
        const bool horizontal = to.width > to.height;
        if (horizontal) {
            part(Rect(from.x, from.y, c, from.height), Rect(0, 0, c, to.height));
            part(Rect(from.x + c, from.y, from.width - 2 * c, from.height), Rect(c, 0, to.width - 2 * c, to.height));
            part(Rect(from.maxX() - c, from.y, c, from.height), Rect(to.width - c, 0, c, to.height));
        } else {
            part(from, Rect(0, 0, to.width, to.height));
        }
        cairo_destroy(cr);
        cairo_surface_flush(b.surface());
        return b;
    }

    // The rings of the windows on screen, by style and size, the least recently
    // used going first: sizes come and go as windows open, close and resize.
    // A large window's ring is about a megabyte at 2× (alpha only), and every
    // frame that shows the window draws it: the bound holds the rings of
    // several such windows, or each frame would cut them again.
    size_t ringBytes(const ShadowRing& r)
    {
        return pixelBytes(r.top) + pixelBytes(r.bottom) + pixelBytes(r.left) + pixelBytes(r.right);
    }
    using RingKey = std::tuple<double, double, double, double, double, double>;
    constexpr size_t maxShadowRings = 48;
    // The byte bound is 8 MiB. Whichever bound is reached first, the 48 rings or these bytes,
    // decides what is evicted.
    constexpr size_t maxShadowRingBytes = size_t(8) << 20;

    // Counts cache misses that cut a new ring; shadowRingsCut reports it.
    uint64_t ringsCut = 0;

    const ShadowRing& shadowRing(const ShadowStyle& s, Size size, double scale)
    {
        // Both statics are built on the first call. The registration lets an outside sweep drop
        // the rings not used since a given point, through this cache.
        static base::LruCache<RingKey, ShadowRing> cache(maxShadowRings, maxShadowRingBytes, ringBytes);
        static base::CacheSweepRegistration sweep(
            [](uint64_t usedBefore) { return cache.dropUnusedBefore(usedBefore); });
        // Size is part of the key, so each distinct window size cuts its own ring.
        const RingKey key {s.radius, s.cornerRadius, s.opacity, scale, size.width, size.height};
        if (const ShadowRing* found = cache.find(key))
            return *found;
        const ShadowTile& tile = shadowTile(s, scale);
        ++ringsCut;
        ShadowRing ring;
        ring.extent = tile.extent;
        ring.core = tile.core;
        // The tile is laid out as extent, core, 2 points, core, extent. So c is the depth of a
        // strip, and t is the tile's side.
        const double e = tile.extent, k = tile.core, c = e + k;
        const double t = 2 * k + 2 + 2 * e; // the tile's side
        const Size outer {size.width + 2 * e, size.height + 2 * e};
        // Left and right fill the outer height between the top and bottom strips. With the
        // defaults, an 800×600 window gives an outer size of 872×672 and midH of 672 − 116 = 556
        // points.
        const double midH = std::max(0.0, outer.height - 2 * c);
        // If the outer size is under two strip depths in either direction, the ring is left with
        // no strips. drawShadow reads the empty top strip as its signal to stretch the whole tile.
        if (outer.width >= 2 * c && outer.height >= 2 * c) {
            ring.top = cut(tile, Rect(0, 0, t, c), Size {outer.width, c}, scale);
            ring.bottom = cut(tile, Rect(0, t - c, t, c), Size {outer.width, c}, scale);
            if (midH > 0) {
                // Side strips come from the tile's middle band, t − 2c tall (2 points with the
                // defaults), and are stretched to midH. When midH is 0 they stay empty, and blit
                // skips them.
                ring.left = cut(tile, Rect(0, c, c, t - 2 * c), Size {c, midH}, scale);
                ring.right = cut(tile, Rect(t - c, c, c, t - 2 * c), Size {c, midH}, scale);
            }
        }
        // One ring over the bounds is drawn this once and not kept.
        static ShadowRing unkept;
        // insert returns null when the ring is not kept. It is then held in the static unkept,
        // which the next unkept ring replaces, so callers must use the reference before cutting
        // again.
        if (const ShadowRing* kept = cache.insert(key, ring))
            return *kept;
        unkept = std::move(ring);
        return unkept;
    }

    void blit(cairo_t* cr, const Bitmap& b, double x, double y, double alpha)
    {
        // An empty strip, such as a side strip of a ring with no middle, draws nothing.
        if (!b)
            return;
        cairo_save(cr);
        // At the nearest whole device pixel, where the strip is copied as it is
        // (a soft shadow shows no half-pixel shift; resampling it costs more).
        double dx = x, dy = y;
        cairo_user_to_device(cr, &dx, &dy);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        const double s = b.scale();
        // When the transform is a pure scale equal to the strip's scale, one strip pixel is one
        // device pixel. The transform is then reset, and the strip is placed at the rounded device
        // position, copied without resampling. Any rotation, skew or other scale falls back to
        // mapping pixels to points.
        if (m.xy == 0 && m.yx == 0 && std::abs(m.xx - s) < 1e-9 && std::abs(m.yy - s) < 1e-9) {
            cairo_identity_matrix(cr);
            cairo_translate(cr, std::round(dx), std::round(dy));
        } else {
            cairo_translate(cr, x, y);
            cairo_scale(cr, 1 / s, 1 / s);
        }
        // Black through the strip's alpha.
        cairo_set_source_rgba(cr, 0, 0, 0, std::min(alpha, 1.0));
        cairo_pattern_t* strip = cairo_pattern_create_for_surface(b.surface());
        cairo_pattern_set_filter(strip, CAIRO_FILTER_FAST);
        cairo_mask(cr, strip);
        cairo_pattern_destroy(strip);
        cairo_restore(cr);
    }
}

uint64_t shadowRingsCut() { return ringsCut; }

void drawShadow(cairo_t* cr, const Rect& bounds, const ShadowStyle& style, double scale, double alpha)
{
    // Nothing is drawn for a zero or negative alpha, or for an empty rectangle.
    if (alpha <= 0 || bounds.width <= 0 || bounds.height <= 0)
        return;
    // Whole pixels, so the cached strips go on without resampling.
    Rect b(
        std::round(bounds.x * scale) / scale, std::round((bounds.y + style.offsetY) * scale) / scale,
        std::round(bounds.width * scale) / scale, std::round(bounds.height * scale) / scale);
    // Every edge has been rounded to whole device pixels. At scale 2, for example, an x of 10.3
    // becomes round(20.6) / 2 = 10.5. The offset is added to y before rounding, so the shadow
    // falls below the window.
    const ShadowRing& ring = shadowRing(style, b.size(), scale);
    const double e = ring.extent, c = ring.extent + ring.core;
    if (!ring.top) {
        // Too small to cut: the whole tile, stretched.
        const ShadowTile& tile = shadowTile(style, scale);
        cairo_save(cr);
        cairo_translate(cr, b.x - e, b.y - e);
        // Scales the tile's point size to the outer size, bounds plus the extent on every side.
        // The next scale turns the tile's pixels into points.
        cairo_scale(
            cr, (b.width + 2 * e) / (tile.image.pixelWidth() / tile.image.scale()),
            (b.height + 2 * e) / (tile.image.pixelHeight() / tile.image.scale()));
        cairo_scale(cr, 1 / tile.image.scale(), 1 / tile.image.scale());
        cairo_set_source_surface(cr, tile.image.surface(), 0, 0);
        // Unlike the strip path, this paints the whole blurred rectangle, middle included.
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        return;
    }
    // Top and bottom cover the full outer width, each c deep, at the outer top and at the outer
    // bottom minus c. Left and right start c below the outer top and fill the height between them.
    blit(cr, ring.top, b.x - e, b.y - e, alpha);
    blit(cr, ring.bottom, b.x - e, b.maxY() + e - c, alpha);
    blit(cr, ring.left, b.x - e, b.y - e + c, alpha);
    blit(cr, ring.right, b.maxX() + e - c, b.y - e + c, alpha);
}

} // namespace irvo::ui::chrome
