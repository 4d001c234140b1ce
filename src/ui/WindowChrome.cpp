/*
 * Draws window chrome with cairo: rounded outlines, the three round title-bar buttons, title-bar
 * and text colours per colour scheme, one-line labels and soft drop shadows. Most functions only
 * add to or stroke the current cairo path, so callers set up the context and clip first.
 * `roundedRect` builds the path that the outline and the shadow tile both use. For shadows,
 * `shadowTile` renders and blurs one small rounded rectangle per style and scale and caches it.
 * `drawShadow` then stretches that tile's corners and edges around a window of any size, leaving
 * the covered middle undrawn.
 */
#include "ui/WindowChrome.h"

#include "ui/Node.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <tuple>

namespace irvo::ui::chrome {

namespace {
    void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

    struct ButtonColors {
        Color fill, stroke, glyph;
    };
    // Index 0, 1 and 2 follow the order of the buttons in `drawTrafficLights`, and any index above
    // 1 gets the third set. A button that is not coloured, or is disabled, gets one grey set per
    // scheme whatever its index.
    ButtonColors buttonColors(int index, bool coloured, bool enabled, ColorScheme scheme)
    {
        if (!coloured || !enabled) {
            if (scheme == ColorScheme::dark)
                return { Color::white(0.32), Color::white(0.26), Color::white(0.1) };
            return { Color::white(0.80), Color::white(0.72), Color::white(0.4) };
        }
        switch (index) {
        case 0:
            return { Color::rgb8(255, 95, 87), Color::rgb8(226, 70, 63), Color::rgb8(77, 0, 0) };
        case 1:
            return { Color::rgb8(254, 188, 46), Color::rgb8(225, 161, 22), Color::rgb8(153, 87, 0) };
        default:
            return { Color::rgb8(40, 200, 64), Color::rgb8(18, 172, 40), Color::rgb8(0, 101, 0) };
        }
    }
}

// The radius is clamped to half the shorter side. For example, a radius of 20 on a 30 by 10
// rectangle becomes min(20, 15, 5) = 5. A radius of zero or less falls back to a plain rectangle.
void roundedRect(cairo_t* cr, const Rect& r, double radius)
{
    radius = std::min({ radius, r.width / 2, r.height / 2 });
    if (radius <= 0) {
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        return;
    }
    const double x0 = r.x, y0 = r.y, x1 = r.maxX(), y1 = r.maxY();
    // Starting a sub-path keeps the first arc from being joined by a line to whatever point the
    // path already ended at.
    cairo_new_sub_path(cr);
    // The four arcs run clockwise in cairo's y-down space, starting at the top-right corner, and
    // each one ends where the next edge begins.
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// `first` is the centre of the leftmost button, and each following button sits `buttonSpacing`
// further right on the same line. Every button is filled and outlined, and the glyphs are added
// only while hovering.
void drawTrafficLights(cairo_t* cr, Point first, const ButtonsLook& look, ColorScheme scheme)
{
    const double r = buttonDiameter / 2;
    const bool enabled[3] = { look.closeEnabled, look.miniaturizeEnabled, look.zoomEnabled };
    for (int i = 0; i < 3; ++i) {
        Point c { first.x + i * buttonSpacing, first.y };
        // Buttons show their colours when the window is active or when the pointer hovers over the
        // group, so an inactive window lights up under the pointer.
        auto colors = buttonColors(i, look.active || look.hover, enabled[i], scheme);
        cairo_new_path(cr);
        // The circle is drawn 0.25 inside the radius so that the 0.5-wide stroke centred on it
        // ends exactly at the button's edge.
        cairo_arc(cr, c.x, c.y, r - 0.25, 0, 2 * M_PI);
        Color fill = colors.fill;
        // `look.pressed` is compared with the button index, and only the pressed button's fill is
        // mixed 25% toward black.
        if (look.pressed == i)
            fill = fill.mix(Color::black(), 0.25).resolved(scheme);
        setColor(cr, fill);
        cairo_fill_preserve(cr);
        setColor(cr, colors.stroke);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        // Glyphs appear only while hovering, and never on a disabled button.
        if (!look.hover || !enabled[i])
            continue;
        setColor(cr, colors.glyph);
        cairo_set_line_width(cr, 1.1);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        if (i == 0) {
            // The cross spans 2.6 points each way from the centre, so each diagonal is about 7.4
            // points long.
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

// The outer line is inset by 0.25 so that its 0.5 width stays within `b`. In the dark scheme a
// second, light line sits 0.5 further in. Its radius is reduced by the same 0.5 so it runs
// parallel to the outer curve, and that radius is never allowed below zero.
void strokeWindowOutline(cairo_t* cr, const Rect& b, double radius, ColorScheme scheme)
{
    cairo_set_line_width(cr, 0.5);
    cairo_new_path(cr);
    roundedRect(cr, b.insetBy(0.25, 0.25), radius);
    setColor(cr, scheme == ColorScheme::dark ? Color(0, 0, 0, 0.85) : Color(0, 0, 0, 0.22));
    cairo_stroke(cr);
    if (scheme == ColorScheme::dark) {
        cairo_new_path(cr);
        roundedRect(cr, b.insetBy(0.75, 0.75), std::max(0.0, radius - 0.5));
        setColor(cr, Color(1, 1, 1, 0.16));
        cairo_stroke(cr);
    }
}

// Lays the text out on a single line no wider than `maxWidth`. It then centres the line vertically
// on `centreY`, and also horizontally on `x` when `centred` is set; otherwise `x` is the left
// edge. Empty text or a width of zero or less draws nothing.
void drawLabel(cairo_t* cr, const std::string& text, double x, double centreY, const Font& font, const Color& color, double maxWidth, bool centred,
    double)
{
    if (text.empty() || maxWidth <= 0)
        return;
    TextStyle style;
    style.font = font;
    style.lineLimit = 1;
    auto layout = TextLayout::make(text, style, maxWidth);
    Size s = layout->size();
    double left = centred ? x - s.width / 2 : x;
    layout->draw(cr, Point { left, centreY - s.height / 2 }, color);
}

// Measures the text as one unwrapped line, so the result can be wider than what `drawLabel` draws
// under a `maxWidth`.
double labelWidth(const std::string& text, const Font& font) { return measureLine(text, font).width; }

namespace {
    // The shadow of a small rounded rectangle: corners and edges are cut out of it.
    struct ShadowTile {
        Bitmap image;
        double extent = 0; // points the shadow reaches beyond the edge
        double core = 0; // points of the tile's rectangle from edge to the stretchable middle
    };

    // Tiles are cached by radius, corner radius, opacity and scale, and the map has no removal, so
    // each entry lasts as long as the process. The returned reference stays valid because
    // inserting into a `std::map` never moves existing elements.
    const ShadowTile& shadowTile(const ShadowStyle& s, double scale)
    {
        static std::map<std::tuple<double, double, double, double>, ShadowTile> cache;
        auto key = std::make_tuple(s.radius, s.cornerRadius, s.opacity, scale);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
        ShadowTile tile;
        // For example, radius 10 and corner radius 8 give an extent of ceil(15) = 15 and a core of
        // ceil(8 + 5) = 13. That makes an inner square of 28, a tile of 58 points, and 116 pixels
        // at scale 2.
        tile.extent = std::ceil(s.radius * 1.5);
        tile.core = std::ceil(s.cornerRadius + s.radius * 0.5);
        // The inner square is two cores plus 2 points, which leaves a thin uniform band between
        // the corners that can be stretched without distortion.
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
        // The blur radius is passed in pixels, hence the multiplication by the scale. Marking the
        // surface dirty afterwards tells cairo that its pixels changed outside cairo drawing.
        blurImageSurface(tile.image.surface(), s.radius * scale / 2);
        cairo_surface_mark_dirty(tile.image.surface());
        return cache.emplace(key, std::move(tile)).first->second;
    }

    // Draws the part `from` (tile points) of the tile into `to` (target points).
    void blitPart(cairo_t* cr, const ShadowTile& tile, const Rect& from, const Rect& to)
    {
        // Empty rectangles are skipped. Among other things, this keeps a zero `from` size out of
        // the scale divisions below.
        if (to.width <= 0 || to.height <= 0 || from.width <= 0 || from.height <= 0)
            return;
        cairo_save(cr);
        cairo_rectangle(cr, to.x, to.y, to.width, to.height);
        cairo_clip(cr);
        // Read bottom-up, the transforms map tile pixels to tile points, move `from`'s origin to
        // zero, stretch `from` to `to`'s size and place it at `to`. The clip keeps the stretched
        // source inside `to`.
        cairo_translate(cr, to.x, to.y);
        cairo_scale(cr, to.width / from.width, to.height / from.height);
        cairo_translate(cr, -from.x, -from.y);
        const double s = tile.image.scale();
        cairo_scale(cr, 1 / s, 1 / s);
        cairo_set_source_surface(cr, tile.image.surface(), 0, 0);
        // Pad extension repeats the edge pixels rather than fading to transparent, so bilinear
        // sampling at the part's border does not leave a dark or light seam between neighbouring
        // parts.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
}

// Lays the tile out as nine slices around `bounds`, moved down by `offsetY`, but draws only the
// four corners and four edges. `o` is the window rectangle grown by the shadow's extent on every
// side.
void drawShadow(cairo_t* cr, const Rect& bounds, const ShadowStyle& style, double scale)
{
    const ShadowTile& tile = shadowTile(style, scale);
    const double e = tile.extent, k = tile.core;
    const double size = 2 * k + 2 + 2 * e;
    const double c = e + k; // corner box in tile points
    Rect b = bounds.offsetBy(0, style.offsetY);
    Rect o(b.x - e, b.y - e, b.width + 2 * e, b.height + 2 * e);
    // When the grown rectangle is too small to hold two corner boxes in either direction, the
    // whole tile is stretched over it instead of being sliced.
    if (o.width < 2 * c || o.height < 2 * c) {
        blitPart(cr, tile, Rect(0, 0, size, size), o);
        return;
    }
    // With the example above, c = 28 and mid = 58 - 56 = 2. The edge slices are therefore 2-point
    // strips stretched along the window's sides.
    const double mid = size - 2 * c; // the stretchable middle of the tile
    // Corners.
    blitPart(cr, tile, Rect(0, 0, c, c), Rect(o.x, o.y, c, c));
    blitPart(cr, tile, Rect(size - c, 0, c, c), Rect(o.maxX() - c, o.y, c, c));
    blitPart(cr, tile, Rect(0, size - c, c, c), Rect(o.x, o.maxY() - c, c, c));
    blitPart(cr, tile, Rect(size - c, size - c, c, c), Rect(o.maxX() - c, o.maxY() - c, c, c));
    // Edges, stretched; the middle is left to the window that covers it.
    blitPart(cr, tile, Rect(c, 0, mid, c), Rect(o.x + c, o.y, o.width - 2 * c, c));
    blitPart(cr, tile, Rect(c, size - c, mid, c), Rect(o.x + c, o.maxY() - c, o.width - 2 * c, c));
    blitPart(cr, tile, Rect(0, c, c, mid), Rect(o.x, o.y + c, c, o.height - 2 * c));
    blitPart(cr, tile, Rect(size - c, c, c, mid), Rect(o.maxX() - c, o.y + c, c, o.height - 2 * c));
}

} // namespace irvo::ui::chrome
